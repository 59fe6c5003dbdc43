#pragma once
// All 2D text of the program, drawn from one bitmap font (foundation/FontLayout.h) in texture
// name 14, and the console drawing. Size 20 gives glyphs 10 x 10 pixels.
#include "textures/FixedTextures.h"
#include "foundation/FontLayout.h"
#include "foundation/Log.h"
#include "render/View.h"

constexpr int kTextDrawBytes = 516;

// Window coordinates, origin at the bottom left. A negative size draws darker, more
// transparent text. The text ends at its end, a CR or an LF.
void DrawScreenText(unsigned x, unsigned y, float size, const char* format, ...) AMBER_PRINTF(4, 5);
// As DrawScreenText with x moved left by the text length x 5.25.
void DrawScreenTextCentered(unsigned x, unsigned y, float size, const char* format, ...) AMBER_PRINTF(4, 5);
// Projects the world point to the view's window and draws the text there, centred, of letter
// size (1 - depth) x nearSize (256 unless given); nothing when the point is not strictly between
// the near and far planes. The text is not a format.
void DrawWorldText(const View& view, float x, float y, float z, const char* text);
void DrawWorldText(const View& view, float x, float y, float z, float nearSize, const char* text);

// The console: the stored lines drifting upward (developer mode, once the main window is
// known). ConsolePrintf(nullptr) does the same.
void DrawConsole();

// Loads the font into texture name 14 (once; later calls do nothing).
void LoadFontTexture();
// Current scroll of the console in pixels (0 to 15) and its base height (tests).
float ConsoleScrollOffset();
void ResetConsoleDrawing();
