// The sky box: four sides and a top around the viewer, each side texture holding two sides.
#include "environment/SkyBox.h"

#include <cmath>

#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/StateBits.h"

namespace {

// Draws the sky as a cube around the eye, or its mirror image flattened onto the water. DrawSkyBox
// sets the blending and the matrices, SkyBoxHorizon gives the lower limits of the sides from the
// eye's height, and DrawSide and DrawTop emit unit-cube faces that kBoxScale enlarges. The plain
// sky is drawn without a depth test and would cover earlier drawing, so it belongs before the
// scene.
constexpr float kBoxScale = 100.0f;

// One side k (0..3) from -m below the horizon to the top edge; the band -m .. -r repeats the
// texture's middle row.
void DrawSide(int k, float m, float r) {
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, k < 2 ? kSkySides01Texture : kSkySides23Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Turns local x into height, so the first vertex coordinate below is up and down, and the turn
    // by k goes round the vertical axis.
    glRotatef(-90.0f, 0, 1, 0);
    glRotatef(90.0f * float(k), 1, 0, 0);
    // Both sides in a texture have their horizon at t = 0.5: even sides run from there to 0, odd
    // ones to 1.
    const float t = (k & 1) ? 1.0f : 0.0f;
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0.5f), glVertex3f(-m, -1, 1);
    glTexCoord2f(1, 0.5f), glVertex3f(-m, 1, 1);
    glTexCoord2f(0, 0.5f), glVertex3f(-r, -1, 1);
    glTexCoord2f(1, 0.5f), glVertex3f(-r, 1, 1);
    glTexCoord2f(0, t), glVertex3f(1, -1, 1);
    glTexCoord2f(1, t), glVertex3f(1, 1, 1);
    glEnd();
    glPopMatrix();
}

void DrawTop() {
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, kSkyTopTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glRotatef(-90.0f, 0, 0, 1);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0), glVertex3f(-1, -1, 1);
    glTexCoord2f(0, 1), glVertex3f(1, -1, 1);
    glTexCoord2f(1, 0), glVertex3f(-1, 1, 1);
    glTexCoord2f(1, 1), glVertex3f(1, 1, 1);
    glEnd();
    glPopMatrix();
}

} // namespace

// An eye 64 above the water gives m = 0.25 and r = 0, so the sides reach a quarter of the
// half-height below the horizon. At 32 under water both are -0.125: the repeated band vanishes and
// the side starts above the horizon.
void SkyBoxHorizon(float eyeZ, float waterLevel, bool fullHeight, float* m, float* r) {
    if (fullHeight) {
        *m = 1.0f, *r = 0.0f;
        return;
    }
    *m = (eyeZ - waterLevel) * 0.00390625f;
    *r = *m < 0.0f ? *m : 0.0f;
}

void DrawSkyBox(const View& c, bool mirrored, bool fullHeight, Backdrop where) {
    const float W = g_waterLevel;
    glPushMatrix();
    // Plain: opaque and behind everything; mirrored: blended onto the water, depth as it is.
    const StateBits shared = kStateCullFace | kStateFog | kStateTexture0 | kStateBlend;
    if (!mirrored) {
        ApplyState(kStateTexture0 | BackdropDepthBits(where), shared | BackdropDepthFields(where));
        BeginBackdrop(where);
    } else
        ApplyState(kStateTexture0 | kStateBlend | kStateBlendAlpha, shared | kStateBlendFunc);
    if (!mirrored) {
        glColor4f(1, 1, 1, 1);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    } else {
        // Flattened onto a plane just under the water, seen from the eye.
        const float eye[4] = {c.x, c.y, c.z, 1.0f};
        const float plane[4] = {0, 0, 1, (c.z - W) / 256.0f * 0.5f - W};
        float m[16];
        PlanarProjectionMatrix(eye, plane, m);
        glMultMatrixf(m);
        float a = std::fabs(c.z - W) * 0.01f + 0.6f;
        if (a > 1.0f) a = 1.0f;
        glColor4f(1, 1, 1, a);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glTranslatef(c.x, c.y, c.z);
    glScalef(kBoxScale, kBoxScale, kBoxScale);
    if (mirrored) glScalef(1, 1, -1);

    float m, r;
    SkyBoxHorizon(c.z, W, fullHeight, &m, &r);
    for (int k = 0; k < 4; ++k) DrawSide(k, m, r);
    DrawTop();

    ApplyState(kStateDepthTest, kStateDepthTest | kStateBlend);
    if (!mirrored) EndBackdrop(where);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glPopMatrix();
    glDisable(GL_CLIP_PLANE0);
}
