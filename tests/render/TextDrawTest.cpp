// Bitmap text lands on the right pixels, with a test font made here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "render/Frustum.h"
#include "render/TextDraw.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

constexpr int kCell = 16;
constexpr int kFontW = kFontColumns * kCell, kFontH = kFontRows * kCell;

// Each glyph cell is filled with a colour naming its column and row; a one-texel black border
// keeps neighbouring cells apart.
Rgba8 CellColour(int column, int row) {
    return {uint8_t(column * 16 + 8), uint8_t(row * 20 + 10), 200, 255};
}

Rgba8 GlyphColour(char c) {
    const char* at = strchr(kFontCharacters, c);
    int j = at && c ? int(at - kFontCharacters) : 0;
    return CellColour(j % kFontColumns, j / kFontColumns);
}

const Rgba8 kBlack = {0, 0, 0, 0}; // the fixture clears to transparent black

void MakeTestFont() {
    std::vector<uint8_t> rgb(size_t(kFontW) * kFontH * 3, 0);
    for (int gy = 0; gy < kFontH; gy++) {
        int imageRow = kFontH - 1 - gy; // GL rows bottom first, as the JPEG loader delivers them
        for (int x = 0; x < kFontW; x++) {
            int cx = x % kCell, cy = imageRow % kCell;
            if (cx == 0 || cy == 0 || cx == kCell - 1 || cy == kCell - 1) continue;
            Rgba8 c = CellColour(x / kCell, imageRow / kCell);
            memcpy(&rgb[(size_t(gy) * kFontW + x) * 3], c.data(), 3);
        }
    }
    glBindTexture(GL_TEXTURE_2D, kFontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kFontW, kFontH, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
}

class TextDrawTest : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        // The console draws through the hooks the application installs; these are its two.
        ConsoleHooks hooks;
        hooks.drawConsole = DrawConsole;
        hooks.loadFont = LoadFontTexture;
        InstallConsoleHooks(hooks);
        LoadFontTexture(); // no font file here: only marks the font as loaded
        while (glGetError() != GL_NO_ERROR) {
        }
        MakeTestFont();
        g_windowWidth = kWidth;
        g_windowHeight = kHeight;
        g_switches.polygonMode = GL_FILL;
        g_frameClock.timeFactor = 1.0f;
        ForgetDeveloperMode();
        ClearConsole();
        ResetConsoleDrawing();
    }
    void TearDown() override {
        ForceConsoleWindow(false);
        InstallConsoleHooks({});
        ForgetDeveloperMode();
        ClearConsole();
        GlFixture::TearDown();
    }
    // Centre of glyph i of a text drawn at (x, y) with glyphs `w` pixels wide.
    static Rgba8 GlyphCentre(int x, int y, int i, int w) { return ReadPixel(x + w * i + w / 2, y + w / 2); }
    TempDir dir;
};

TEST_F(TextDrawTest, GlyphTableFollowsTheCharacterString) {
    const struct {
        char c;
        float u, v;
    } cases[] = {
        {'a', -0.00390625f, 0},
        {'A', 10 * 0.0625f - 0.00390625f, 0.09090909f},
        {'?', 13 * 0.0625f - 0.00390625f, 5 * 0.09090909f},
        {' ', 14 * 0.0625f - 0.00390625f, 5 * 0.09090909f},
        {'\t', 0, 0},
        {char(0xE9), 0, 0},
    };
    for (const auto& c : cases) {
        float u = -1, v = -1;
        GlyphCell(c.c, &u, &v);
        EXPECT_FLOAT_EQ(u, c.u) << c.c;
        EXPECT_FLOAT_EQ(v, c.v) << c.c;
    }
}

TEST_F(TextDrawTest, ScreenTextLandsOnItsCells) {
    const struct {
        unsigned x, y;
        float size;
        const char* text;
        int drawn; // glyphs before the end, a CR or an LF
    } cases[] = {
        {4, 20, 20, "aA?", 3},
        {10, 10, 40, "Z", 1},
        {2, 40, 20, "ab\rcd", 2},
        {2, 5, 20, "0\n1", 1},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawScreenText(c.x, c.y, c.size, "%s", c.text);
        int w = int(c.size / 2);
        for (int i = 0; i < c.drawn; i++)
            EXPECT_TRUE(ColourNear(GlyphCentre(int(c.x), int(c.y), i, w), GlyphColour(c.text[i]), 1))
                << c.text << " glyph " << i;
        EXPECT_TRUE(ColourNear(GlyphCentre(int(c.x), int(c.y), c.drawn, w), kBlack, 0)) << c.text;
        EXPECT_TRUE(ColourNear(ReadPixel(int(c.x) + w / 2, int(c.y) + w + 1), kBlack, 0)) << c.text;
    }
}

TEST_F(TextDrawTest, CenteredTextMovesLeftByFiveAndAQuarterPerCharacter) {
    DrawScreenTextCentered(30, 40, 20, "%s", "ab");
    // int(30 - 2 * 5.25) = 19
    EXPECT_TRUE(ColourNear(GlyphCentre(19, 40, 0, 10), GlyphColour('a'), 1));
    EXPECT_TRUE(ColourNear(GlyphCentre(19, 40, 1, 10), GlyphColour('b'), 1));
    EXPECT_TRUE(ColourNear(ReadPixel(17, 45), kBlack, 0));

    // Wider than twice x: starts left of the window, the rest still shows.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawScreenTextCentered(10, 10, 20, "%s", "abcdefgh"); // starts at 10 - 42 = -32
    EXPECT_TRUE(ColourNear(GlyphCentre(-32, 10, 4, 10), GlyphColour('e'), 1));
    EXPECT_TRUE(ColourNear(GlyphCentre(-32, 10, 7, 10), GlyphColour('h'), 1));
}

TEST_F(TextDrawTest, NegativeSizeDarkensAndRestoresState) {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    DrawScreenText(40, 40, -20, "%s", "a");
    // src * src + dst * (1 - src) over white, in the quad that the negative scale turns over.
    Rgba8 got = ReadPixel(35, 35);
    Rgba8 a = GlyphColour('a');
    for (int k = 0; k < 3; k++) {
        float s = a[k] / 255.0f;
        EXPECT_NEAR(got[k], (s * s + (1 - s)) * 255.0f, 2.0f) << k;
    }
}

TEST_F(TextDrawTest, LeavesMatricesBlendDepthAndPolygonModeAsTheyWere) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3, 3, -2, 2, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    g_switches.polygonMode = GL_LINE;
    GLfloat projBefore[16], viewBefore[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, viewBefore);

    DrawScreenText(20, 20, 20, "%s", "a");

    EXPECT_TRUE(ColourNear(GlyphCentre(20, 20, 0, 10), GlyphColour('a'), 1)) << "filled despite wireframe";
    GLfloat proj[16], view[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    EXPECT_EQ(memcmp(proj, projBefore, sizeof proj), 0);
    EXPECT_EQ(memcmp(view, viewBefore, sizeof view), 0);
    GLint mode = 0, polygon[2] = {0, 0};
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(polygon[0], GL_LINE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The overlays after a wireframe scene draw filled: text must not switch them to lines.
    DrawScreenText(20, 20, 20, "%s", "a");
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    EXPECT_EQ(polygon[0], GL_FILL);
    g_switches.polygonMode = GL_FILL;
    glDisable(GL_DEPTH_TEST);
}

TEST_F(TextDrawTest, WorldTextIsSizedByDepthAndClippedToTheDepthRange) {
    View view; // identity matrices over the whole window
    MatrixIdentity(view.projection);
    MatrixIdentity(view.modelview);
    view.viewport[2] = kWidth, view.viewport[3] = kHeight;
    const struct {
        float z, nearSize; // nearSize 0: the plain form (256)
        bool drawn;
        int row, inside, outside; // a row in the glyph; columns in it and just left of the text
    } cases[] = {
        // depth 0.75 at z 0.5: size 64, glyphs 32 x 32 from (32 - 16, 32)
        {0.5f, 0, true, 48, 32, 14},
        {1.5f, 0, false, 48, 32, 14},
        {-1.0f, 0, false, 48, 32, 14},
        {1.0f, 0, false, 48, 32, 14},
        {0.5f, 256, true, 48, 32, 14},
        // the object names: size 32, glyphs 16 x 16 from (32 - 8, 32)
        {0.5f, 128, true, 40, 32, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.nearSize);
        glClear(GL_COLOR_BUFFER_BIT);
        if (c.nearSize > 0)
            DrawWorldText(view, 0, 0, c.z, c.nearSize, "a");
        else
            DrawWorldText(view, 0, 0, c.z, "a");
        Rgba8 want = c.drawn ? GlyphColour('a') : kBlack;
        EXPECT_TRUE(ColourNear(ReadPixel(c.inside, c.row), want, 1));
        EXPECT_TRUE(ColourNear(ReadPixel(c.outside, c.row), kBlack, 0));
    }
}

TEST_F(TextDrawTest, ConsoleDrawsOnlyInDeveloperModeAndDriftsUp) {
    ForceConsoleWindow(true);
    ConsolePrintf("Z");
    ConsolePrintf("a");
    g_frameClock.timeFactor = 4.0f; // 0.8 pixels a frame

    DrawConsole(); // not developer mode
    EXPECT_TRUE(ColourNear(ReadPixel(10, 52), kBlack, 0));
    EXPECT_EQ(ConsoleScrollOffset(), 0.0f);

    dir.Write("engine.ini", "debug_mode=oryx\r\n");
    ForgetDeveloperMode();
    ConsolePrintf(nullptr); // base height 64 / 3 * 2 + 5 = 47
    EXPECT_TRUE(ColourNear(GlyphCentre(5, 47, 0, 10), GlyphColour('a'), 1));
    EXPECT_FLOAT_EQ(ConsoleScrollOffset(), 0.8f);

    for (int i = 0; i < 4; i++) DrawConsole();
    glClear(GL_COLOR_BUFFER_BIT);
    DrawConsole(); // scroll 4.0: slot 0 at y 51
    EXPECT_TRUE(ColourNear(GlyphCentre(5, 51, 0, 10), GlyphColour('a'), 1));
    EXPECT_TRUE(ColourNear(ReadPixel(10, 49), kBlack, 0));

    for (int i = 0; i < 12; i++) DrawConsole(); // 18 frames: 14.4
    EXPECT_STREQ(ConsoleLine(0), "a");
    DrawConsole(); // 15.2: back to 0, every line one slot older
    EXPECT_EQ(ConsoleScrollOffset(), 0.0f);
    EXPECT_STREQ(ConsoleLine(0), "");
    EXPECT_STREQ(ConsoleLine(1), "a");
    EXPECT_STREQ(ConsoleLine(2), "Z");
}

} // namespace
