#pragma once
// Pops in a recorded run: a patch of the picture that changes between two frames far more than
// over the frames around it, outside camera cuts (a level-of-detail switch, a shadow that
// appears, a texture that snaps), found on small thumbnails so that JPEG noise does not count.
#include <vector>

constexpr int kThumbWidth = 256, kThumbHeight = 192, kPopTile = 16;
constexpr int kPopTilesX = kThumbWidth / kPopTile, kPopTilesY = kThumbHeight / kPopTile;
constexpr int kPopTiles = kPopTilesX * kPopTilesY;

// One frame brought down to kThumbWidth x kThumbHeight RGB by box filtering; rgb is top row
// first, 3 bytes a pixel.
struct Thumbnail {
    std::vector<unsigned char> rgb;
};
Thumbnail MakeThumbnail(const unsigned char* rgb, int width, int height);

// How far every tile's mean colour moved between two thumbnails: the largest of the three
// channels' changes, in grey levels.
std::vector<float> TileDifferences(const Thumbnail& a, const Thumbnail& b);

// One frame flagged: the frame where the patch changed (it differs from the one before), the
// number of tiles that popped there, and the strongest one: its number (row by row), its change
// in grey levels and that change over the largest one around it.
struct Pop {
    int frame = 0;
    int tiles = 0;
    int tile = 0;
    float change = 0;
    float ratio = 0;
};

struct PopRules {
    float minChange = 3.0f;      // a tile must change by at least this many grey levels...
    float overNeighbours = 3.0f; // ...and this many times its largest change in the window around
    int window = 5;              // frames each side looked at (the pop's own two steps excluded)
    int reach = 2;               // tiles each side looked at
    float cutChange = 20.0f;     // a step where half the tiles change this much is a camera cut
};

// steps[i] holds the tile differences between frame i and frame i + 1 (first frame number
// `firstFrame`). Returns the pops, one per event: a tile that jumps and jumps back in the next
// frame is one pop, reported at the first frame of the change.
std::vector<Pop> FindPops(const std::vector<std::vector<float>>& steps, int firstFrame,
                          const PopRules& rules = {});
