// Measures the driver's fill rate with window-sized quads in the states our passes use.
#include "render/FillRate.h"

#include <vector>

#include "platform/gl/Gl.h"
#include "platform/window/SystemServices.h"
#include "render/OffscreenTarget.h"

namespace {

// A noisy texture, so a sampler cannot shortcut a constant colour.
GLuint MakeTexture() {
    constexpr int kSide = 256;
    std::vector<unsigned char> px(size_t(kSide) * kSide * 4);
    unsigned seed = 12345;
    // The top byte is taken because the low bits of such a generator repeat after few steps; the
    // fixed seed gives the same noise in every run.
    for (unsigned char& c : px) c = (unsigned char)((seed = seed * 1103515245u + 12345u) >> 24);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The minifying filter reads mipmaps, so the whole chain must exist; otherwise the texture is
    // incomplete and the unit draws as if texturing were off.
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return texture;
}

// Fills the viewport only while both matrices are identity, since the corners are given in clip
// space. The texture repeats 4 x 3 times, so a 1024 x 768 target gets one texel per pixel and
// smaller ones reach into the mipmaps.
void Quad(int units) {
    glBegin(GL_QUADS);
    const float uv[4][2] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, xy[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int v = 0; v < 4; ++v) {
        for (int u = 0; u < units; ++u) glMultiTexCoord2f(GL_TEXTURE0 + GLenum(u), uv[v][0], uv[v][1]);
        glVertex2f(xy[v][0], xy[v][1]);
    }
    glEnd();
}

int Units(FillState state) {
    return state == FillState::Flat ? 0 : state == FillState::TwoTextures ? 2 : 1;
}

} // namespace

const char* FillStateName(FillState state) {
    switch (state) {
    case FillState::Flat:
        return "flat";
    case FillState::Textured:
        return "textured";
    case FillState::Blended:
        return "blended";
    case FillState::AlphaTested:
        return "alpha-tested";
    case FillState::TwoTextures:
        return "two textures";
    }
    return "";
}

double MeasureFillRate(int width, int height, FillState state, int quads) {
    if (width <= 0 || height <= 0 || quads <= 0) return 0;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    OffscreenTarget target(width, height); // bound until the end of the function
    double rate = 0;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // The attribute stack does not hold the matrices themselves, so they are pushed
        // separately.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glViewport(0, 0, width, height);
        // All quads lie at one depth, so a depth test could reject every quad after the first and
        // the pixel count would be wrong.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        const int units = Units(state);
        GLuint texture = units ? MakeTexture() : 0;
        for (int u = 0; u < units; ++u) {
            glActiveTexture(GL_TEXTURE0 + GLenum(u));
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        glActiveTexture(GL_TEXTURE0);
        if (state == FillState::Blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        if (state == FillState::AlphaTested) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.5f);
        }
        // The texture's alpha is multiplied by 0.8, so a texel passes the alpha test from 160 of
        // 255 up (0.8 x 160 / 255 = 0.502).
        glColor4f(1, 1, 1, 0.8f);
        Quad(units); // the driver compiles its shader variant outside the timing
        // Without this wait the warm-up quad would be counted in the time; the second glFinish
        // stops the clock only once the queued quads are drawn.
        glFinish();
        const double start = GetMilliseconds();
        for (int i = 0; i < quads; ++i) Quad(units);
        glFinish();
        const double ms = GetMilliseconds() - start;
        // For example, 20 quads of 1000 x 500 in 50 ms give 200 million pixels a second. Pixels
        // the alpha test rejects are counted too.
        if (ms > 0) rate = double(width) * double(height) * quads / (ms / 1000.0);
        for (int u = units - 1; u >= 0; --u) {
            glActiveTexture(GL_TEXTURE0 + GLenum(u));
            glDisable(GL_TEXTURE_2D);
        }
        if (texture) glDeleteTextures(1, &texture);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return rate;
}
