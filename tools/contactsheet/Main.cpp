// contactsheet: lays JPEG pictures side by side, two to a row, into one JPEG (the headless
// demo's overview of the fly-through).
//   contactsheet OUT.jpg IN.jpg [IN.jpg ...]
#include <algorithm>
#include <cstdio>
#include <vector>

#include "textures/FileBytes.h"
#include "textures/Jpeg.h"

namespace {

// Sizes in pixels: each picture is scaled to this width and keeps its aspect ratio. A gap
// surrounds each tile, so two columns make a sheet 2 * 512 + 3 * 4 = 1036 wide.
constexpr int kTileWidth = 512;
constexpr int kColumns = 2;
constexpr int kGap = 4;

struct Picture {
    int width = 0, height = 0;
    // Null marks a picture that did not load; otherwise main releases it with FreeJPG once its
    // tile is drawn.
    unsigned char* rgb = nullptr; // top row first
};

Picture Load(const char* path) {
    Picture p;
    std::vector<unsigned char> file;
    if (ReadWholeFile(path, kJpegMaxFileBytes, &file))
        p.rgb = DecodeJpegMemory(file.data(), file.size(), 3, &p.width, &p.height);
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: contactsheet OUT.jpg IN.jpg [IN.jpg ...]\n");
        return 2;
    }
    std::vector<Picture> pictures;
    int tileHeight = 0;
    for (int i = 2; i < argc; ++i) {
        Picture p = Load(argv[i]);
        if (!p.rgb) {
            std::fprintf(stderr, "contactsheet: cannot read %s\n", argv[i]);
            continue;
        }
        // The tallest scaled picture sets the height of all rows: 640 x 480 becomes 480 * 512 /
        // 640 = 384.
        tileHeight = std::max(tileHeight, p.height * kTileWidth / p.width);
        pictures.push_back(p);
    }
    if (pictures.empty()) return 1;

    const int count = int(pictures.size());
    // The row count rounds up, so three pictures take two rows; a single picture gets a sheet one
    // column wide.
    const int columns = std::min(count, kColumns), rows = (count + kColumns - 1) / kColumns;
    const int width = columns * kTileWidth + (columns + 1) * kGap;
    const int height = rows * tileHeight + (rows + 1) * kGap;
    // Rows are padded to a multiple of 4 bytes; 1036 pixels take 3108, which needs no padding.
    const int pitch = (width * 3 + 3) & ~3;
    std::vector<unsigned char> sheet(size_t(pitch) * height, 24); // dark grey between the tiles
    for (int n = 0; n < count; ++n) {
        const Picture& p = pictures[n];
        const int left = kGap + (n % kColumns) * (kTileWidth + kGap);
        const int top = kGap + (n / kColumns) * (tileHeight + kGap);
        const int h = p.height * kTileWidth / p.width;
        // Point sampling is enough for an overview at about half size.
        for (int y = 0; y < h; ++y) {
            // The division rounds down, so the source row stays below p.height: with 480 rows
            // shown as 384, the last one reads 383 * 480 / 384 = 478.
            const unsigned char* in = p.rgb + size_t(y * p.height / h) * p.width * 3;
            unsigned char* out = &sheet[size_t(top + y) * pitch + size_t(left) * 3];
            for (int x = 0; x < kTileWidth; ++x) {
                const unsigned char* px = in + size_t(x * p.width / kTileWidth) * 3;
                // Red and blue change places on the way from the decoded picture to the sheet.
                out[x * 3 + 0] = px[2];
                out[x * 3 + 1] = px[1];
                out[x * 3 + 2] = px[0];
            }
        }
        FreeJPG(p.rgb);
    }
    // Skipped pictures do not affect the exit code; 1 means that none could be read or the sheet
    // was not saved.
    return SaveJPG(width, height, sheet.data(), argv[1]) ? 0 : 1;
}
