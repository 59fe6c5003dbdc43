// Animation lists of the creature kinds and the two-channel animation rules.
#include "characters/AnimList.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "textures/FileBytes.h"

namespace {

constexpr long long kMaxListBytes = 1 << 20;

// The match is case-sensitive and may sit anywhere in the name: "RunLoop" repeats, "Runloop" plays
// once.
bool IsLoop(const AnimRecord& r) {
    return std::strstr(r.name, "Loop") != nullptr;
}

// Of two records with the same name the earlier one is found.
int FindRecord(const list<AnimRecord>& anims, const char* name) {
    for (int i = 0; i < anims.Count(); ++i)
        if (std::strcmp(anims[i].name, name) == 0) return i;
    return -1;
}

// One frame value with its animation index, dt × speed on.
void Advance(const list<AnimRecord>& anims, float& frame, uint8_t& index, float step) {
    // A stale index falls back to record 0, which exists because the caller returns early on an
    // empty list.
    if (index >= anims.Count()) index = 0;
    const AnimRecord& r = anims[index];
    if (r.start == r.stop) {
        frame = float(r.start);
        return;
    }
    frame += step;
    if (frame < float(r.start)) frame = float(r.start);
    if (int(frame) < r.stop) return;
    if (IsLoop(r)) {
        // The overshoot is carried over to keep the cycle even: with frames 10 to 20, 19.5 plus a
        // step of 1 gives 20.5 and becomes 10.5.
        frame = float(r.start) + (frame - float(r.stop));
        return;
    }
    frame = float(r.stop);
    if (std::strcmp(r.name, "Blink") == 0) return;
    // A finished action jumps straight to "Blink" without touching the blend weight; lacking such
    // a record, it holds its last frame.
    int blink = FindRecord(anims, "Blink");
    if (blink >= 0) {
        index = uint8_t(blink);
        frame = float(anims[blink].start);
    }
}

} // namespace

void ParseAnimList(const char* text, size_t length, int frameCount, list<AnimRecord>* out) {
    std::string buffer(text, length); // sscanf needs the terminating zero
    const char* p = buffer.c_str();
    // These live outside the loop, so a field that a line does not supply keeps the value of the
    // line before.
    int start = 0, stop = 0;
    float speed = 0;
    char name[256] = {};
    for (;;) {
        // Positions after each conversion, so that a partly matched line is passed over as a
        // stream scan would pass it.
        int n1 = -1, n2 = -1, n3 = -1, n4 = -1;
        int got =
            std::sscanf(p, "%d%n - %d%n s %f%n %255s%n", &start, &n1, &stop, &n2, &speed, &n3, name, &n4);
        if (got <= 0) break;
        // The last conversion reached tells how far to move on; %n itself is not counted in got.
        int used = n4 >= 0 ? n4 : n3 >= 0 ? n3 : n2 >= 0 ? n2 : n1;
        if (used <= 0) break;
        p += used;
        if (got < 4) ConsolePrintf("  Invalid values in animations list: %s", name);
        if (start < 0 || stop > frameCount || stop < start) {
            ConsolePrintf("  Invalid start/stop values in animations list: %s", name);
            continue;
        }
        AnimRecord r{};
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.start = start;
        r.stop = stop;
        // %f also accepts "nan" and "inf", which would spread into the creature's movement speed.
        r.speed = std::isfinite(speed) ? speed : 0.0f;
        out->Add(r);
    }
}

void LoadAnimList(const char* path, int frameCount, list<AnimRecord>* out) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, kMaxListBytes, &bytes)) {
        ConsolePrintf("  Animations list not found: %s", path);
        return;
    }
    ParseAnimList(reinterpret_cast<const char*>(bytes.data()), bytes.size(), frameCount, out);
    LogAppendf(", %d movements", out->Count());
}

void StartAnimationIn(const list<AnimRecord>& anims, AnimState& state, const char* name, int channel,
                      const char* meshName) {
    if (anims.Count() == 0 || channel < 0 || channel > 1) return;
    AnimChannel& c = state.channel[channel];
    if (channel == 1 && c.anim < anims.Count()) {
        // A long action is not cut off before its last third.
        const AnimRecord& r = anims[c.anim];
        // In 64 bits: the frame numbers come from a file.
        const int64_t length = int64_t(r.stop) - r.start;
        // For frames 100 to 130 a third is 10, so a new action is refused from frame 100 until
        // 120. Actions of 25 frames or fewer, and loops, give way at once.
        if (length > 25 && float(r.start) <= c.frame && c.frame < float(int64_t(r.stop) - length / 3) &&
            !IsLoop(r))
            return;
    }
    int index = FindRecord(anims, name);
    if (index < 0) {
        ConsolePrintf("StartAnimation: movement not found: %s: %s", meshName, name);
        return;
    }
    if (c.anim == index) return;
    // The running animation moves to the previous slot, where it keeps advancing while it fades
    // out.
    c.prevFrame = c.frame;
    c.prevAnim = c.anim;
    c.anim = uint8_t(index);
    const AnimRecord& r = anims[index];
    // A loop enters at the middle of its range (10 to 30 starts at 20), a single action at its
    // first frame.
    c.frame = IsLoop(r) ? float(int64_t(r.start) + r.stop) * 0.5f : float(r.start);
    c.blend = 1.0f;
}

void UpdateAnimationsIn(const list<AnimRecord>& anims, AnimState& state, float dt, float animSpeed) {
    if (anims.Count() == 0) return;
    for (AnimChannel& c : state.channel) {
        Advance(anims, c.frame, c.anim, dt * animSpeed);
        Advance(anims, c.prevFrame, c.prevAnim, dt * animSpeed);
        // The previous animation's weight falls slowly at both ends and fastest in the middle: at
        // dt 1 it loses 0.008 at weight 1 and 0.088 at 0.5.
        float& w = c.blend;
        if (w > 0)
            w -= (1.1f - 2 * std::fabs(w - 0.5f)) * 2 * dt * 0.04f;
        else
            w = 0;
    }
    const AnimChannel& c0 = state.channel[0];
    float w0 = c0.blend;
    int cur = c0.anim < anims.Count() ? c0.anim : 0, prev = c0.prevAnim < anims.Count() ? c0.prevAnim : 0;
    // Channel 0 alone sets the movement speed: current 2, previous 4 and weight 0.25 give 2.5.
    state.speed = anims[cur].speed * (1 - w0) + anims[prev].speed * w0;
}
