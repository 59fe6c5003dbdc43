// Rain drops falling in a box that travels with the viewer.
#include "effects/Rain.h"

#include <cmath>
#include <vector>

#include "effects/Butterflies.h"
#include "effects/ButterflyFlight.h"
#include "effects/EffectSprites.h"
#include "foundation/Math.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/StateBits.h"
#include "textures/TextureRegistry.h"

// Keeps a fixed set of drops in a box ahead of the viewer and draws them as blended sprites.
// UpdateRain must run before DrawRain, because it creates the drops and DrawRain returns while
// there are none. Both share s_rain and do nothing while g_rain is zero. ReleaseRain empties the
// drops, so the next rainy update scatters a new set.
int g_rain = 0;

namespace {

struct RainState {
    std::vector<Vector3> drops;
    std::vector<SpriteVertex> vertices;
    unsigned int texture = 0;
    // Set after the first attempt, so a failed load is not repeated each frame.
    bool textureTried = false;
    float fall = 0; // the last frame's fall, applied before the next drawing
};
RainState s_rain;

void MakeDrops(const Vector3& centre) {
    s_rain.drops.resize(kRainDrops);
    // A constant seed gives the same scatter around the centre each time.
    uint32_t state = 0x5EED1234u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give 0 up to 1, shifted to -0.5 .. 0.5; times 32 that is
        // at most 16 from the centre on each axis.
        return float(state >> 8) * (1.0f / 16777216.0f) - 0.5f;
    };
    for (Vector3& d : s_rain.drops)
        d = {centre.x + next() * 32, centre.y + next() * 32, centre.z + next() * 32};
}

} // namespace

float WrapRainCoordinate(float value, float centre) {
    // A NaN or infinite coordinate cannot be wrapped, so the drop restarts at the centre.
    if (!std::isfinite(value)) return centre;
    return WrapIntoBox(value, centre, 16.0f);
}

Vector3 RainCentre(const View& c) {
    return {c.x + c.forward.x * 16, c.y + c.forward.y * 16, c.z + c.forward.z * 16};
}

void UpdateRain(const View& view) {
    if (!g_rain) return;
    const Vector3 centre = RainCentre(view);
    if (s_rain.drops.empty()) MakeDrops(centre);
    // Each drawn frame's fall shows from the next drawing on, as it always has.
    for (Vector3& d : s_rain.drops) {
        d.z -= s_rain.fall;
        // Wrapping all three axes lets the drops follow a moving viewer: with the centre at 100, a
        // drop at 83 reappears at 115.
        d.x = WrapRainCoordinate(d.x, centre.x);
        d.y = WrapRainCoordinate(d.y, centre.y);
        d.z = WrapRainCoordinate(d.z, centre.z);
    }
    // Stored for the next update; a time factor of 0.5 gives a fall of 0.4.
    s_rain.fall = g_frameClock.timeFactor * 0.8f;
}

void DrawRain(const View& view) {
    const View& c = view;
    if (!g_rain || s_rain.drops.empty()) return;
    if (!s_rain.textureTried) {
        s_rain.texture = LoadTexture("data\\Textures\\rain01.jpg");
        s_rain.textureTried = true;
    }
    g_frameClock.polygons += kRainDrops * 2;
    SpriteAxes axes = CameraSpriteAxes(c.forward);
    s_rain.vertices.clear();
    for (const Vector3& d : s_rain.drops)
        if (!InsideFunctionalObject(d.x, d.y, d.z - 1))
            AppendSprite(s_rain.vertices, axes, d, 2.0f, {255, 255, 255, 77});
    // Leaves before any state is changed, so there is nothing to restore.
    if (!s_rain.texture) return;
    // Blended and alpha-tested streaks that leave the depth alone.
    ApplyState(kStateTexture0 | kStateBlend | kStateBlendAlpha | kStateAlphaTest,
               kStateTexture0 | kStateBlend | kStateBlendFunc | kStateAlphaTest | kStateDepthWrite);
    glBindTexture(GL_TEXTURE_2D, s_rain.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glAlphaFunc(GL_GREATER, 0.15f);
    DrawSprites(s_rain.vertices);
    ApplyState(kStateDepthWrite, kStateDepthWrite | kStateAlphaTest | kStateBlend);
    glColor4f(1, 1, 1, 1);
}

void ReleaseRain() {
    s_rain.drops = {};
    s_rain.fall = 0;
    s_rain.vertices = {};
}
