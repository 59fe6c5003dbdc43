// The console font's glyph grid, drawn from DejaVu Sans Mono with FreeType.
#include "tools/islandgen/FontImage.h"

#include "foundation/FontLayout.h"
#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/IslandFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// The text drawer samples cell column c from 1/256 of the width left of the cell start, so the
// last texel column of every cell stays black; a texel row of margin keeps neighbours apart in
// the smaller mipmap levels.
constexpr int kCellWidth = kFontImageSize / kFontColumns;
constexpr int kInkWidth = kCellWidth - 2;

struct CellBox {
    int left, top, bottom; // texel rows top..bottom-1 may hold ink
};

CellBox CellOf(int index) {
    int col = index % kFontColumns, row = index / kFontColumns;
    CellBox b;
    b.left = col * kCellWidth;
    b.top = int(std::ceil(row * float(kFontImageSize) / kFontRows)) + 1;
    b.bottom = int(std::floor((row + 1) * float(kFontImageSize) / kFontRows)) - 1;
    return b;
}

} // namespace

bool GenerateFontImage(const std::string& outDir, uint32_t) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "islandgen: FreeType cannot start\n");
        return false;
    }
    if (FT_New_Face(lib, kFontFile, 0, &face) != 0) {
        std::fprintf(stderr, "islandgen: cannot open the font %s (package fonts-dejavu-core)\n", kFontFile);
        FT_Done_FreeType(lib);
        return false;
    }
    // Cells are drawn 10 x 10 pixels on screen but are taller than wide in the image, so the
    // glyphs are rendered stretched: the tallest and lowest glyphs just fill the cell height,
    // the advance fills the ink width.
    CellBox first = CellOf(0);
    const int cellInkHeight = first.bottom - first.top;
    const int count = int(std::strlen(kFontCharacters));
    int pixelHeight = cellInkHeight + 4, top = 0, bottom = 0;
    for (; pixelHeight > 4; --pixelHeight) {
        FT_Set_Pixel_Sizes(face, 0, pixelHeight);
        FT_Load_Char(face, 'M', FT_LOAD_DEFAULT);
        float advance = face->glyph->advance.x / 64.0f;
        FT_Set_Pixel_Sizes(face, FT_UInt(std::floor(pixelHeight * kInkWidth / advance)), pixelHeight);
        top = -1000;
        bottom = 1000;
        for (int i = 0; i < count; ++i) {
            if (FT_Load_Char(face, (unsigned char)kFontCharacters[i],
                             FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
                continue;
            if (face->glyph->bitmap.rows == 0) continue;
            top = std::max(top, face->glyph->bitmap_top);
            bottom = std::min(bottom, face->glyph->bitmap_top - int(face->glyph->bitmap.rows));
        }
        if (top - bottom <= cellInkHeight) break;
    }
    const int ascender = top + (cellInkHeight - (top - bottom)) / 2;

    Image img(kFontImageSize, kFontImageSize, 1);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        CellBox cell = CellOf(i);
        if (FT_Load_Char(face, (unsigned char)kFontCharacters[i], FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) !=
            0) {
            std::fprintf(stderr, "islandgen: the font has no glyph for '%c'\n", kFontCharacters[i]);
            ok = false;
            break;
        }
        // A little weight keeps the strokes visible once the texture is minified to 10 pixels.
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&face->glyph->outline, 40);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bm = face->glyph->bitmap;
        int glyphAdvance = int(std::lround(face->glyph->advance.x / 64.0f));
        int x0 = cell.left + (kInkWidth - glyphAdvance) / 2 + face->glyph->bitmap_left;
        int y0 = cell.top + ascender - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                int x = x0 + int(c), y = y0 + int(r);
                // Ink outside the cell's box would show in a neighbour's cell: clip it.
                if (x < cell.left || x >= cell.left + kInkWidth || y < cell.top || y >= cell.bottom) continue;
                float v = bm.buffer[r * bm.pitch + c] / 255.0f;
                img.At(x, y) = std::fmax(img.At(x, y), v);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!ok) return false;
    std::string path = IslandPath(outDir, "Data\\Textures\\font.jpg");
    return !path.empty() && WriteJpeg(img, path);
}
