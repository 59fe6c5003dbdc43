#pragma once
// The layout of the program's one bitmap font, shared by the text drawing and the generator
// that paints the font image: "Data\Textures\font.jpg", a grid of 16 columns and 11 rows of
// glyph cells, the character at position j of kFontCharacters in column j % 16, row j / 16
// (rows counted from the top of the image). GL-free.

constexpr const char* kFontImage = "Data\\Textures\\font.jpg";
constexpr const char kFontCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/? ";
constexpr int kFontColumns = 16;
constexpr int kFontRows = 11;
// One cell's size in texture coordinates.
constexpr float kGlyphCellWidth = 0.0625f;
constexpr float kGlyphCellHeight = 0.09090909f;

// Texture coordinates of a character's glyph cell: u = column x 0.0625 - 0.00390625,
// v = row x 0.09090909; (0, 0) for characters not in the font.
void GlyphCell(char c, float* u, float* v);
