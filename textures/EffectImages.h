#pragma once
// Loaders for images with special preparation, each into a texture name the caller chooses:
// square sky and sun images, the translucent clouds, the masked island map preview and the
// caustics animation (SGI greyscale frames). They bypass the registry and the cache.
#include "textures/SgiImage.h"

#include <vector>

// One decoded JPEG, rows in file order (top row first), 3 bytes per pixel or 1 for greyscale.
struct EffectImage {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<unsigned char> pixels;
    char fileName[64] = {};

    // Decodes the file; on failure width and height become 2 and there are no pixels.
    bool Load(const char* name, bool greyscale);
    // Square images only: turn by 90 degrees `count` times (new (i,k) = old (k, n-1-i)).
    void Rotate(int count);
    // Square images only: mirror every row `count` times.
    void Mirror(int count);
};

// Sky and sun: level 0 only, linear filters. False (with "File opening error : %s") for a
// name without ".jpg"/".JPG" or an image that is not square.
bool LoadSquareTexture(const char* name, unsigned int texture, int internalFormat);
void LoadCloudTexture(const char* name, unsigned int texture);
void LoadMapPreviewTexture(const char* name, unsigned int texture);
// Frames "Data\textures\animation\water\caust00.bw" .. 31 into names first .. first+31. False
// (with an "Error:" line) when a frame is missing, which ends the start-up; a damaged frame
// stops the sequence there and the run goes on.
bool LoadCausticsTextures(unsigned int first);

// Ground height at terrain point (x, y); the map preview asks it for its land mask.
using MapHeightSource = float (*)(float x, float y);
// Start-up sets the terrain's ground height and the scaled water level before the preview.
void SetMapPreviewTerrain(MapHeightSource heights, float waterLevel);

// One-channel SGI image, rows bottom first. Null (with an "Error:" line) for a file that cannot
// be read, for other channel counts and for damaged files (sizes still reported when the header
// was read). Release with delete[].
unsigned char* ReadGreyImageSGI(const char* name, int* width, int* height);

// Pixel preparation, exposed for tests. Cloud: RGB (rows as in the file) to RGBA.
std::vector<unsigned char> MakeCloudPixels(const unsigned char* rgb, int width, int height);
// Map preview alpha of texel (row, column) of a width x height image: 255 over land.
unsigned char MapPreviewAlpha(int row, int column, int width, int height);
