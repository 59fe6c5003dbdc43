#pragma once
// All 2D text of the program, drawn from one bitmap font, and the console drawing.
//
// The font is "Data\Textures\font.jpg" in texture name 14: a grid of 16 columns and 11 rows of
// glyph cells, the character at position j of kFontCharacters in column j % 16, row j / 16
// (rows counted from the top of the image). Size 20 gives glyphs 10 x 10 pixels.
#include "foundation/Log.h"

constexpr unsigned kFontTexture = 14;
constexpr const char* kFontImage = "Data\\Textures\\font.jpg";
constexpr const char kFontCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/? ";
constexpr int kFontColumns = 16;
constexpr int kFontRows = 11;
constexpr int kTextDrawBytes = 516;

// Window coordinates, origin at the bottom left. A negative size draws darker, more
// transparent text. The text ends at its end, a CR or an LF.
void DrawScreenText(unsigned x, unsigned y, float size, const char* format, ...) AMBER_PRINTF(4, 5);
// As DrawScreenText with x moved left by the text length x 5.25.
void DrawScreenTextCentered(unsigned x, unsigned y, float size, const char* format, ...) AMBER_PRINTF(4, 5);
// Projects the world point to the window and draws the text there, sized by its depth; nothing
// when the point is not strictly between the near and far planes. The text is not a format.
void DrawWorldText(float x, float y, float z, const char* text);

// The console: the stored lines drifting upward (developer mode, once the main window is
// known). ConsolePrintf(nullptr) does the same.
void DrawConsole();

// Texture coordinates of a character's glyph cell: u = column x 0.0625 - 0.00390625,
// v = row x 0.09090909; (0, 0) for characters not in the font.
void GlyphCell(char c, float* u, float* v);

// Loads the font into texture name 14 (once; later calls do nothing).
void LoadFontTexture();
// Current scroll of the console in pixels (0 to 15) and its base height (tests).
float ConsoleScrollOffset();
void ResetConsoleDrawing();
