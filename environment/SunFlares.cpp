// The sun: a glow that fades with its visibility (whether the depth buffer is clear at its pixel)
// and a chain of eight flares from the sun towards the middle of the view.
#include "environment/SunFlares.h"

#include <cmath>

#include "external/terrain/TerrainDLL.h"
#include "foundation/Math.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Frustum.h"
#include "render/StateBits.h"

namespace {
struct SunState {
    bool visible = false;
    bool clearOfGround = false;
    float glow = 0;
    float flares = 0; // the flares' strength: they fade in and out over four calls, not at once
    int visibilityCounter = 0;
    int groundCounter = 0;
    // The visibility test asked of the GL and read at the next call, when the frame it was
    // asked in is rasterised: reading the depth back at once would wait for all queued work.
    unsigned int query = 0;
    bool queryPending = false;
    int queries = -1; // whether the driver has the any-samples query (-1: not asked yet)
};
SunState s_sun;

constexpr int kFlares = 8;

// Drawing in window pixels of the viewport: both matrices saved and replaced; PopWindowPixels
// puts them back.
void PushWindowPixels(const int viewport[4]) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}
void PopWindowPixels() {
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The sun's pixel in the window: false when the projection fails or the pixel is off the window
// (the sun is not in view).
bool SunPixel(const View& c, int* x, int* y) {
    double wx, wy, wz;
    if (!ProjectPoint(c, c.x + 1.4 * kSunOffsetX, c.y + 1.4 * kSunOffsetY, c.z + 1.4 * kSunOffsetZ, &wx, &wy,
                      &wz))
        return false;
    if (!(wx >= 0 && wy >= 0 && wx < g_windowWidth && wy < g_windowHeight)) return false;
    *x = int(wx), *y = int(wy);
    return true;
}

bool HaveAnySamplesQuery() {
    if (s_sun.queries < 0)
        s_sun.queries = epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_occlusion_query2") ? 1 : 0;
    return s_sun.queries == 1;
}

// The one-pixel depth test read back at once: nothing drawn where the sun is means depth 1.0.
bool SunPixelIsClearNow(int x, int y) {
    float depth = 0;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth == 1.0f;
}

// The same test as a query: a fragment at depth exactly 1.0 over the pixel's centre passes an
// equal depth test only where the depth buffer still holds 1.0. Nothing is written.
void AskSunPixelIsClear(const View& c, int x, int y) {
    SunState& s = s_sun;
    if (!s.query) glGenQueries(1, &s.query);
    // Whatever the probe changes is put back as it was, so what follows (and the next frame's
    // clear) sees no difference; the tracked bits are forgotten around it.
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    ForgetState();
    ApplyState(kStateDepthTest | DepthFunc(kDepthEqual), kAllStateFields & ~kStateBlendFunc);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthRange(1.0, 1.0);
    const int* viewport = c.viewport;
    PushWindowPixels(viewport);
    // The measuring mode counts each pass's samples with the other occlusion target.
    glBeginQuery(GL_ANY_SAMPLES_PASSED, s.query);
    const float x0 = float(x) + 0.25f, x1 = float(x) + 0.75f, y0 = float(y) + 0.25f, y1 = float(y) + 0.75f;
    glBegin(GL_QUADS);
    glVertex2f(x0, y0), glVertex2f(x1, y0), glVertex2f(x1, y1), glVertex2f(x0, y1);
    glEnd();
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    PopWindowPixels();
    glPopAttrib();
    ForgetState();
    s.queryPending = true;
}

bool AnsweredSunPixelIsClear() {
    SunState& s = s_sun;
    s.queryPending = false;
    GLuint passed = 0;
    glGetQueryObjectuiv(s.query, GL_QUERY_RESULT, &passed);
    return passed != 0;
}

// The glow is a disc on the screen around the sun's projected centre, as big as a quad of
// g x 35 + 25 units at the sun's distance would look in the middle of the view. A quad in the
// world turned into an ellipse towards the edges of the wide view.
void DrawGlow(const View& c, float g) {
    double wx, wy, wz;
    if (!ProjectPoint(c, c.x + kSunOffsetX, c.y + kSunOffsetY, c.z + kSunOffsetZ, &wx, &wy, &wz) ||
        !(wz < 1.0))
        return;
    const int* viewport = c.viewport;
    const double distance = std::sqrt(double(kSunOffsetX) * kSunOffsetX + double(kSunOffsetY) * kSunOffsetY +
                                      double(kSunOffsetZ) * kSunOffsetZ);
    const double radius = (g * 35.0 + 25.0) / distance * c.projection[5] * 0.5 * viewport[3];
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, kSunGlowTexture);
    glColor4f(g, g, g, g);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    PushWindowPixels(viewport);
    const float x0 = float(wx - radius), x1 = float(wx + radius), y0 = float(wy - radius),
                y1 = float(wy + radius);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x0, y0);
    glTexCoord2f(1, 0), glVertex2f(x1, y0);
    glTexCoord2f(1, 1), glVertex2f(x1, y1);
    glTexCoord2f(0, 1), glVertex2f(x0, y1);
    glEnd();
    PopWindowPixels();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// One flare facing the viewer.
void DrawFlare(const View& c, const Vector3& at, float size, const float rgb[3], unsigned int texture) {
    glPushMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
    glTranslatef(at.x, at.y, at.z);
    glScalef(size, size, size);
    glRotatef(90.0f - c.yaw, 0, 0, 1);
    glRotatef(-c.pitch, 0, 1, 0);
    glRotatef(-90.0f, 0, 1, 0);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(-1, -1, 0);
    glTexCoord2f(0, 1), glVertex3f(1, -1, 0);
    glTexCoord2f(1, 1), glVertex3f(1, 1, 0);
    glTexCoord2f(1, 0), glVertex3f(-1, 1, 0);
    glEnd();
    glPopMatrix();
}

void DrawFlares(const View& c, float strength) {
    const float w = FlareWeight(c.yaw, c.pitch);
    const int h = int(std::fabs(CompareAngels(c.yaw, 180.0f)));
    if (!(w > 0.0f && h < 70)) return;
    glPushMatrix();
    glTranslatef(c.x, c.y, c.z);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // From the sun towards the point 232.5 units along the view, in 4.5 steps.
    const Vector3 sun{kSunOffsetX, kSunOffsetY, kSunOffsetZ};
    const Vector3 step = (sun - c.forward * 232.5f) * 0.2222222f;
    Vector3 at = sun;
    for (int i = 0; i < kFlares; ++i) {
        at -= step;
        float rgb[3];
        FlareColour(i, w, rgb);
        for (float& v : rgb) v *= strength;
        DrawFlare(c, at, FlareSize(i), rgb, kFlareFirstTexture + unsigned(i % 4));
    }
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace

bool SunVisible() {
    return s_sun.visible;
}
bool SunClearOfGround() {
    return s_sun.clearOfGround;
}
float SunGlowLevel() {
    return s_sun.glow;
}
void ResetSunState() {
    // The query object and what the driver offers stay.
    const unsigned int query = s_sun.query;
    const int queries = s_sun.queries;
    s_sun = SunState{};
    s_sun.query = query, s_sun.queries = queries;
}

float FlareWeight(float heading, float pitch) {
    const int h = int(std::fabs(CompareAngels(heading, 180.0f)));
    const int p = int(std::fabs(CompareAngels(-pitch, -30.0f)));
    const float a = float(70 - h) / 70.0f;
    // With h = 0 and p = 0 this gives 1.32; p = 10 halves the first term, giving 0.57.
    return a / (float(p) * 0.1f + 1.0f) * 1.5f - 0.18f;
}

float FlareSize(int i) {
    // Gives 0.5 for i = 0, peaks at 4 * 6 * 0.7 + 0.5 = 17.3 for i = 4 and falls to 2.6 for i = 7.
    return float((4 - std::abs(i - 4)) * (7 - std::abs(i - 3))) * 0.7f + 0.5f;
}

void FlareColour(int i, float w, float rgb[3]) {
    rgb[0] = std::fmin(w * float(i & 1), 0.16f);
    // i & 2 is 0 or 2, so green is 0 or 0.4 * w before the clamp.
    rgb[1] = std::fmin(w * float(i & 2) * 0.2f, 0.16f);
    rgb[2] = std::fmin(2.0f * w, 0.2f);
}

void DrawSunAndFlares(const View& c) {
    SunState& s = s_sun;
    if (std::fabs(CompareAngels(180.0f, c.yaw)) > 55.0f) {
        s.visible = false;
        s.queryPending = false; // an answer for a view no longer held
        return;
    }
    // The test asked at the last call is answered now; by then its frame is rasterised.
    if (s.queryPending) s.visible = AnsweredSunPixelIsClear();
    if (++s.visibilityCounter >= 6) {
        s.visibilityCounter = 0;
        int x = 0, y = 0;
        if (!SunPixel(c, &x, &y))
            s.visible = false;
        else if (HaveAnySamplesQuery())
            AskSunPixelIsClear(c, x, y);
        else
            s.visible = SunPixelIsClearNow(x, y);
    }
    if (++s.groundCounter > 8) {
        s.groundCounter = 0;
        s.clearOfGround = CTerrainDLL::IsObjectNotClosedByGround(c.x, c.y + kSunOffsetY * 1.4f,
                                                                 c.z + kSunOffsetZ * 1.2999f, 0) != 0;
    }
    // The glow fades in and out over ten calls.
    if (s.visible && s.glow < 1.0f) s.glow = std::fmin(s.glow + 0.1f, 1.0f);
    if (!s.visible && s.glow > 0.0f) s.glow = std::fmax(s.glow - 0.1f, 0.0f);
    s.flares = s.visible ? std::fmin(s.flares + 0.25f, 1.0f) : std::fmax(s.flares - 0.25f, 0.0f);
    if (s.glow <= 0.0f) return;
    DrawGlow(c, s.glow);
    if (s.flares > 0.0f) DrawFlares(c, s.flares);
}
