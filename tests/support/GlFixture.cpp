// The shared offscreen GL context of the GL tests and its pixel helpers.
#include "support/GlFixture.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gl/GlEmulation.h"

namespace {
// One window and context shared by the tests in this process. The tried flag lets a failed setup
// be remembered as well, so later tests report the stored reason without repeating it.
struct FixtureState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool tried = false;
    const char* failure = "not tried";
};
FixtureState s_fixture;
} // namespace

// Creates the context on the first call and afterwards only makes it current again. Returns false
// if there is none; why may be null and otherwise receives the reason, or null on success.
bool GlFixture::EnsureContext(const char** why) {
    FixtureState& f = s_fixture;
    if (!f.tried) {
        f.tried = true;
        // Selects SDL's offscreen driver so that no display is needed, but leaves a driver named
        // in the environment alone.
        if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            f.failure = "SDL_Init failed";
        } else {
            // SDL reads these attributes when it creates the window and context, so they have to
            // be set before both.
            SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            f.window =
                SDL_CreateWindow("amber-test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!f.window) {
                f.failure = "SDL_CreateWindow failed";
            } else {
                f.context = SDL_GL_CreateContext(f.window);
                if (!f.context) f.failure = "SDL_GL_CreateContext failed";
            }
        }
        if (f.context) {
            SDL_GL_MakeCurrent(f.window, f.context);
            GlEmulationInstall();
            f.failure = nullptr;
        } else {
            fprintf(stderr, "GlFixture: %s: %s\n", f.failure, SDL_GetError());
        }
    }
    if (why) *why = f.failure;
    if (f.context) SDL_GL_MakeCurrent(f.window, f.context);
    return f.context != nullptr;
}

// Tests share the context, so whatever state the last one left is reset here. A failure ends
// SetUp, and the test body is then skipped.
void GlFixture::SetUp() {
    const char* why = nullptr;
    if (!EnsureContext(&why)) FAIL() << "no GL context: " << why;
    // Drops errors from earlier calls; otherwise TearDown would blame them on this test.
    while (glGetError() != GL_NO_ERROR) {
    }
    glUseProgram(0);
    glViewport(0, 0, kWidth, kHeight);
    // Resets all three matrices and ends on the modelview matrix, which tests then find selected.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glColor4f(1, 1, 1, 1);
    glSecondaryColor3f(0, 0, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

// Fails a test that left a GL error behind, then clears any others so they don't reach the next
// one. Without a context there is nothing to ask.
void GlFixture::TearDown() {
    if (!s_fixture.context) return;
    GLenum err = glGetError();
    EXPECT_EQ(err, static_cast<GLenum>(GL_NO_ERROR)) << "GL error left pending: 0x" << std::hex << err;
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Returns w * h * 4 bytes in RGBA order. Rows run from the bottom up, as GL counts y from the
// lower edge.
std::vector<uint8_t> GlFixture::ReadPixels(int x, int y, int w, int h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 0);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

Rgba8 GlFixture::ReadPixel(int x, int y) {
    std::vector<uint8_t> p = ReadPixels(x, y, 1, 1);
    return {p[0], p[1], p[2], p[3]};
}

// Covers the whole viewport while the matrices are identity: corner values 0 and 1 become -1 and
// 1. Texture coordinates are set before glVertex2f because that call emits the vertex with the
// current ones. Each of the given units gets the same coordinates; 0 sets none.
void GlFixture::DrawFullQuad(int units) {
    static const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        for (int u = 0; u < units; ++u) glMultiTexCoord2f(GL_TEXTURE0 + u, c[0], c[1]);
        glVertex2f(c[0] * 2 - 1, c[1] * 2 - 1);
    }
    glEnd();
}

::testing::AssertionResult ColourNear(const Rgba8& got, const Rgba8& want, int tol) {
    // Compares alpha too. A difference equal to tol still passes.
    for (int i = 0; i < 4; ++i) {
        if (std::abs(int(got[i]) - int(want[i])) > tol) {
            return ::testing::AssertionFailure()
                   << "got (" << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3])
                   << ") want (" << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
                   << int(want[3]) << ") tol " << tol;
        }
    }
    return ::testing::AssertionSuccess();
}
