// Bitmap-font text in window coordinates, text at world positions, and the console drawing.
#include "render/TextDraw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/Frustum.h"
#include "render/RenderState.h"
#include "textures/TextureRegistry.h"

namespace {

struct TextDrawState {
    bool fontLoaded = false;
    bool baseHeightKnown = false;
    int baseHeight = 0;
    float scroll = 0.0f;
};
TextDrawState s_text;

// Draws finished text (never a format) with its lower left corner at (x, y). Signed
// coordinates, so centred or projected text may start left of the window and still show.
void DrawTextAt(int x, int y, float size, const char* text) {
    // Text is always filled; whatever mode the pass drew in comes back afterwards.
    GLint mode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    const bool wireframe = mode[0] != GL_FILL;
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    PushScreenProjection(g_windowWidth, g_windowHeight);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D); // restored with the enable bits

    // Positive sizes add light text; negative ones darken and show through.
    if (size > 0)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    else
        glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, kFontTexture);
    glTranslatef(float(x), float(y), 0);
    float scale = size * 0.05f;
    glScalef(scale, scale, scale);

    glBegin(GL_QUADS);
    float pen = 0;
    for (const char* c = text; *c && *c != '\r' && *c != '\n'; c++) {
        float u, v;
        GlyphCell(*c, &u, &v);
        glTexCoord2f(u, -v);
        glVertex2f(pen, 10);
        glTexCoord2f(u, -v - kGlyphCellHeight);
        glVertex2f(pen, 0);
        glTexCoord2f(u + kGlyphCellWidth, -v - kGlyphCellHeight);
        glVertex2f(pen + 10, 0);
        glTexCoord2f(u + kGlyphCellWidth, -v);
        glVertex2f(pen + 10, 10);
        pen += 10;
    }
    glEnd();

    glPopAttrib();
    PopScreenProjection();
    glDisable(GL_BLEND);
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GLenum(mode[0]));
}

} // namespace

void LoadFontTexture() {
    if (s_text.fontLoaded) return;
    s_text.fontLoaded = true;
    LoadTexture(kFontImage, kFontTexture);
}

void DrawScreenText(unsigned x, unsigned y, float size, const char* format, ...) {
    if (!format) return;
    char text[kTextDrawBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DrawTextAt(int(x), int(y), size, text);
}

void DrawScreenTextCentered(unsigned x, unsigned y, float size, const char* format, ...) {
    if (!format) return;
    char text[kTextDrawBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Computed signed, so a text wider than twice x starts left of the window instead of
    // wrapping around to the far right.
    int left = int(double(x) - double(strlen(text)) * 5.25);
    DrawTextAt(left, int(y), size, text);
}

void DrawWorldText(const View& view, float x, float y, float z, const char* text) {
    DrawWorldText(view, x, y, z, 256.0f, text);
}

void DrawWorldText(const View& view, float x, float y, float z, float nearSize, const char* text) {
    if (!text) return;
    double wx, wy, wz;
    if (!ProjectPoint(view, x, y, z, &wx, &wy, &wz)) return;
    if (!(wz > 0.0 && wz < 1.0)) return;
    float size = float((1.0 - wz) * nearSize);
    int left = int(wx - double(strlen(text)) * size * 0.25);
    DrawTextAt(left, int(wy), size, text);
}

void DrawConsole() {
    if (!IsDeveloperMode() || !ConsoleWindowKnown()) return;
    if (!s_text.baseHeightKnown) {
        s_text.baseHeight = g_windowHeight / 3 * 2 + 5;
        s_text.baseHeightKnown = true;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    for (int i = 0; i < kConsoleSlots; i++) {
        int y = int(15.0f * i + s_text.scroll + float(s_text.baseHeight));
        if (y > g_windowHeight) break; // older lines are above the window
        const char* line = ConsoleLine(i);
        if (line[0]) DrawTextAt(5, y, 20, line);
    }
    // One line height every 75 frame-time units, then the oldest line leaves.
    s_text.scroll += 0.2f * g_frameClock.timeFactor;
    if (s_text.scroll > 15.0f) {
        s_text.scroll = 0.0f;
        ScrollConsoleLines();
    }
}

float ConsoleScrollOffset() {
    return s_text.scroll;
}

void ResetConsoleDrawing() {
    s_text.scroll = 0.0f;
    s_text.baseHeightKnown = false;
}
