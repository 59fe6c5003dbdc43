// Procedural creature hides: cellular scales, countershading, stripes and spots per kind.
#include "tools/islandgen/CreatureHide.h"

#include <cmath>

namespace {

// Paints a hide's colour and height images pixel by pixel. MakeCreatureHide takes the palette from
// Look, sets aside strips at the top for eye and teeth, and covers the rest with countershading,
// markings and the scale pattern measured by Cells. Colour and height share the same cell
// distances, so the relief lines up with the painted scales.
constexpr float kPi = 3.14159265f;
constexpr float kEyeV = 0.93f;

struct HideLook {
    Rgb back, belly, mark;
    // Counted over the full height, of which the hide covers 0.9: 9 gives about 8 visible bands.
    float stripes;    // bands across the back (count along the body), 0 for none
    float spots;      // strength of dark blotches
    // Cut to an integer and used as the wrapping period, so keep it whole.
    float scaleCells; // scale cells around the texture width
};

HideLook Look(CreatureKind kind) {
    switch (kind) {
    case kRex:
        return {{0.30f, 0.25f, 0.16f}, {0.62f, 0.57f, 0.45f}, {0.12f, 0.10f, 0.07f}, 9, 0.2f, 48};
    case kBrachiosaur:
        return {{0.40f, 0.43f, 0.33f}, {0.72f, 0.70f, 0.58f}, {0.25f, 0.27f, 0.20f}, 0, 0.6f, 56};
    case kFlyer:
        return {{0.55f, 0.30f, 0.17f}, {0.86f, 0.76f, 0.60f}, {0.62f, 0.14f, 0.10f}, 0, 0.3f, 72};
    case kSwimmer:
        return {{0.17f, 0.24f, 0.29f}, {0.72f, 0.76f, 0.74f}, {0.08f, 0.12f, 0.15f}, 0, 0.8f, 60};
    default:
        return {{0.60f, 0.45f, 0.24f}, {0.86f, 0.80f, 0.64f}, {0.20f, 0.12f, 0.06f}, 16, 0.1f, 64};
    }
}

// Distance to the nearest and second-nearest cell point (cells repeat across the width).
void Cells(float x, float y, int period, uint32_t seed, float* d1, float* d2) {
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    *d1 = *d2 = 9;
    // The nearest point may lie in a neighbouring cell, so all nine are searched.
    for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++) {
            const int gx = cx + i, gy = cy + j;
            // The remainder of a negative number is negative, hence the second step: with period
            // 48, column -1 becomes 47. The hash uses the wrapped column but the position the real
            // one, so both edges match.
            const int wx = ((gx % period) + period) % period;
            const float px = float(gx) + HashUnit(wx, gy, 1, seed),
                        py = float(gy) + HashUnit(wx, gy, 2, seed);
            const float d = std::hypot(px - x, py - y);
            // The old nearest becomes the second before it is overwritten: 0.5, 0.3, 0.4 end as
            // 0.3 and 0.4.
            if (d < *d1)
                *d2 = *d1, *d1 = d;
            else if (d < *d2)
                *d2 = d;
        }
}

} // namespace

CreatureHide MakeCreatureHide(CreatureKind kind, uint32_t seed) {
    const HideLook look = Look(kind);
    // Mixes in the kind, so kinds sharing a seed get different patterns.
    const uint32_t s = seed * 7919u + uint32_t(kind) * 104729u;
    CreatureHide hide{Image(kHideSize, kHideSize, 3), Image(kHideSize, kHideSize, 1)};
    const int cells = int(look.scaleCells);
    for (int y = 0; y < kHideSize; y++)
        for (int x = 0; x < kHideSize; x++) {
            // Samples pixel centres; v runs upwards, so row 0 is near 1.
            const float u = (float(x) + 0.5f) / kHideSize, v = 1 - (float(y) + 0.5f) / kHideSize;
            float d1, d2;
            Cells(u * float(cells), v * float(cells), cells, s, &d1, &d2);
            const float edge = SmoothStep(0.0f, 0.12f, d2 - d1); // 0 on the seams between scales
            const float grain = TileFbm(u * 8, v * 8, 8, 3, 0.5f, s + 5u);
            // The 0.03 below is kEyeV - 0.9 and must change with it.
            if (v >= 0.9f && v < kEyeV) {
                // The teeth: ivory, yellowing towards the root.
                PutRgb(hide.colour, x, y,
                       Mix({0.62f, 0.55f, 0.40f}, {0.93f, 0.90f, 0.80f}, (v - 0.9f) / 0.03f));
                hide.height.At(x, y) = 0.6f;
                continue;
            }
            // The slit is centred on v = 0.965, full within 0.006 and gone beyond 0.012.
            if (v >= kEyeV) {
                // Amber eye with a dark slit across the middle.
                const float slit = SmoothStep(0.012f, 0.006f, std::fabs(v - (kEyeV + 1) * 0.5f));
                PutRgb(hide.colour, x, y, Mix({0.75f, 0.55f, 0.08f}, {0.03f, 0.02f, 0.02f}, slit));
                hide.height.At(x, y) = 0.5f;
                continue;
            }
            // The pattern runs twice across the width, so u = 0.25 and 0.75 are both belly.
            const float around = std::fmod(u, 0.5f) / 0.5f; // 0 on the back, 0.5 at the belly
            const float dorsal = 0.5f + 0.5f * std::cos(2 * kPi * around);
            const float shade = SmoothStep(0.25f, 0.75f, dorsal + 0.12f * grain);
            Rgb c = Mix(look.belly, look.back, shade);
            if (look.stripes > 0) {
                const float band = std::sin(2 * kPi * v * look.stripes + 1.5f * grain);
                c = Mix(c, look.mark,
                        SmoothStep(0.35f, 0.75f, band) * SmoothStep(0.35f, 0.8f, dorsal) * 0.85f);
            }
            if (look.spots > 0) {
                const float blotch = TileFbm(u * 12, v * 12, 12, 3, 0.55f, s + 9u);
                // Blotches fade to 0.3 of their strength at the belly.
                c = Mix(c, look.mark, SmoothStep(0.15f, 0.45f, blotch) * look.spots * (0.3f + 0.7f * dorsal));
            }
            // A scale's centre keeps full brightness; a seam at d1 = 0.5 drops to 0.73.
            const float scaleShade = 0.78f + 0.22f * edge - 0.1f * d1;
            c = {c.r * scaleShade, c.g * scaleShade, c.b * scaleShade};
            PutRgb(hide.colour, x, y, c);
            // Before grain, a scale's centre stands at 0.85 and its seams at 0.25.
            hide.height.At(x, y) = Clamp01(0.25f + 0.6f * edge * (1 - 0.8f * d1) + 0.1f * grain);
        }
    return hide;
}
