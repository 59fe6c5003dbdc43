// Screen-door cross-fades between the near and far forms of what is drawn at a distance switch.
#include "render/DistanceFade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/Gl.h"

namespace {
// An ordered 4 x 4 dither: every level adds one pixel to each 4 x 4 block, spread evenly.
constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct FadeState {
    bool on = false;
    int low = 0, high = kFadeLevels; // the set pattern: pixels whose dither value lies in [low, high)
};
FadeState s_fade;
} // namespace

float FadeBandWidth(float switchDistance) {
    return std::max(2.0f, switchDistance * 0.125f);
}

float FarShare(float d, float switchDistance) {
    const float width = FadeBandWidth(switchDistance);
    return std::clamp((d - (switchDistance - width)) / width, 0.0f, 1.0f);
}

int FadeLevel(float farShare) {
    return std::clamp(int(std::lround(farShare * kFadeLevels)), 0, kFadeLevels);
}

// The stipple of the pixels whose dither value lies in [low, high).
void MakeRangeStipple(int low, int high, uint8_t pattern[128]) {
    std::memset(pattern, 0, 128);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int v = kBayer[y % 4][x % 4];
            if (v >= low && v < high) pattern[y * 4 + x / 8] |= uint8_t(0x80u >> (x % 8));
        }
}

void SetRange(int low, int high) {
    uint8_t pattern[128];
    MakeRangeStipple(low, high, pattern);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPolygonStipple(pattern);
}

void MakeFadeStipple(int level, bool farForm, uint8_t pattern[128]) {
    if (farForm)
        MakeRangeStipple(0, level, pattern);
    else
        MakeRangeStipple(level, kFadeLevels, pattern);
}

bool FadeOn(float farShare, bool farForm) {
    const int level = FadeLevel(farShare);
    if (s_fade.on || level == (farForm ? kFadeLevels : 0)) return false;
    s_fade.low = farForm ? 0 : level;
    s_fade.high = farForm ? level : kFadeLevels;
    SetRange(s_fade.low, s_fade.high);
    glEnable(GL_POLYGON_STIPPLE);
    s_fade.on = true;
    return true;
}

void FadePart(float share, bool first) {
    if (!s_fade.on) return;
    const int split =
        s_fade.low + int(std::lround(std::clamp(share, 0.0f, 1.0f) * float(s_fade.high - s_fade.low)));
    if (first)
        SetRange(s_fade.low, split);
    else
        SetRange(split, s_fade.high);
}

void FadeWhole() {
    if (s_fade.on) SetRange(s_fade.low, s_fade.high);
}

bool FadeActive() {
    return s_fade.on;
}

void FadeOff() {
    glDisable(GL_POLYGON_STIPPLE);
    s_fade.on = false;
}
