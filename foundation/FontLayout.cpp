// Glyph cells of the bitmap font, looked up by character.
#include "foundation/FontLayout.h"

namespace {
struct GlyphCoords {
    float u, v;
};
struct FontLayoutState {
    // Built once from kFontCharacters; characters outside the font keep (0, 0).
    FontLayoutState() {
        for (int j = 0; kFontCharacters[j]; j++) {
            int column = j % kFontColumns, row = j / kFontColumns;
            glyphs[static_cast<unsigned char>(kFontCharacters[j])] = {column * kGlyphCellWidth - 0.00390625f,
                                                                      row * kGlyphCellHeight};
        }
    }
    GlyphCoords glyphs[256] = {};
};
const FontLayoutState s_font;
} // namespace

void GlyphCell(char c, float* u, float* v) {
    const GlyphCoords g = s_font.glyphs[static_cast<unsigned char>(c)];
    if (u) *u = g.u;
    if (v) *v = g.v;
}
