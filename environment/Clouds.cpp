// The cloud dome: rings of falling opacity that sink towards the horizon as the viewer rises.
#include "environment/Clouds.h"

#include <algorithm>
#include <cmath>

#include "foundation/Math.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/StateBits.h"

namespace {
struct CloudState {
    bool colourRead = false;
    float r = 1, g = 1, b = 1;
    int colourBits = 0; // of the framebuffer, read once
};
CloudState s_clouds;

constexpr int kRings = 7;
constexpr float kRingWidth = 64.0f;
} // namespace

// With the eye 16 above the water, h is 8 and the height falls by 1 per edge, from 5 at the centre
// to -2 at edge 7. At water level the dome is flat.
float CloudEdgeHeight(int edge, float eyeZ, float waterLevel) {
    const float h = (eyeZ - waterLevel) * 0.5f;
    return 5.0f - float(edge) * h * 0.125f;
}

// Falls steeply: about 0.118 at edge 1 and 0.01 at edge 2, so the outer rim fades out unseen.
float CloudEdgeOpacity(int edge) {
    if (edge == 0) return 1.0f;
    return std::pow(1.0f - float(edge) * 0.125f, 16.0f);
}

bool CloudRingChangesPixels(int ring, int colourBits) {
    // Blended by its opacity, the ring moves a channel by at most the opacity times the full
    // range; below half a step of the framebuffer that rounds back to what was there.
    const float opacity = std::fmax(CloudEdgeOpacity(ring), CloudEdgeOpacity(ring + 1));
    const float steps = float((1 << std::clamp(colourBits, 1, 16)) - 1);
    return opacity * steps >= 0.5f;
}

void DrawClouds(const View& c, Backdrop where) {
    CloudState& s = s_clouds;
    if (!s.colourRead) {
        s.r = GetIniValue("clouds_r", "engine.ini", 1.0f);
        s.g = GetIniValue("clouds_g", "engine.ini", 1.0f);
        s.b = GetIniValue("clouds_b", "engine.ini", 1.0f);
        s.colourRead = true;
        GLint bits = 8;
        glGetIntegerv(GL_RED_BITS, &bits);
        s.colourBits = bits > 0 ? int(bits) : 8;
    }
    // Blended over the sky box: without depth under the scene, at the far end of it behind.
    ApplyState(kStateBlend | kStateBlendAlpha | kStateTexture0 | BackdropDepthBits(where),
               kStateFog | kStateBlend | kStateBlendFunc | kStateTexture0 | kStateDepthTest |
                   kStateAlphaTest | kStateDepthWrite | BackdropDepthFields(where));
    BeginBackdrop(where);
    glPushMatrix();
    glTranslatef(c.x, c.y, c.z + 1.0f);
    // The texture shifts with the viewer and drifts along t with time.
    const float s0 = c.x * 0.0003125f;
    const float t0 = c.y * 0.0003125f + g_frameClock.envClock * 0.0025f;

    glBindTexture(GL_TEXTURE_2D, kCloudTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glShadeModel(GL_SMOOTH);

    for (int k = 0; k < kRings; ++k) {
        // The outer rings are too faint to change a pixel: not drawing them is the same picture.
        if (!CloudRingChangesPixels(k, s.colourBits)) continue;
        const float r0 = kRingWidth * float(k), r1 = kRingWidth * float(k + 1);
        const float h0 = CloudEdgeHeight(k, c.z, g_waterLevel),
                    h1 = CloudEdgeHeight(k + 1, c.z, g_waterLevel);
        const float a0 = CloudEdgeOpacity(k), a1 = CloudEdgeOpacity(k + 1);
        glBegin(GL_TRIANGLE_STRIP);
        for (int step = 0; step <= 9; ++step) {
            const float th = float(step) * 40.0f * kDegToRad;
            const float sn = std::sin(th), cs = std::cos(th);
            float x = r0 * sn, y = r0 * cs;
            glColor4f(s.r, s.g, s.b, a0);
            glTexCoord2f(x * 0.0625f + s0, y * 0.0625f + t0);
            glVertex3f(x, y, h0);
            x = r1 * sn, y = r1 * cs;
            glColor4f(s.r, s.g, s.b, a1);
            glTexCoord2f(x * 0.0625f + s0, y * 0.0625f + t0);
            glVertex3f(x, y, h1);
        }
        glEnd();
    }

    glPopMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    ApplyState(kStateDepthWrite | DepthFunc(kDepthLequal) | kStateDepthTest,
               kStateBlend | kStateDepthWrite | kStateDepthFunc | kStateDepthTest | kStateFog);
    EndBackdrop(where);
    glShadeModel(GL_FLAT);
}
