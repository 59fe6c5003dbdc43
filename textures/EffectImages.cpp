// Loaders for sky, clouds, map preview and caustics images with their own preparation.
#include "textures/EffectImages.h"

#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "textures/FileBytes.h"
#include "textures/Jpeg.h"
#include "textures/TexturesGl.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kCausticsFrames = 32;
// Passed to ReadWholeFile, which turns down a longer file before it allocates a buffer for it.
constexpr long long kSgiMaxFileBytes = 64LL << 20;

// Shared between SetMapPreviewTerrain, which fills it, and MapPreviewAlpha, which reads it for
// every texel. With the defaults the ground is 0 and not above level 0, so the whole preview would
// come out transparent.
struct EffectState {
    MapHeightSource heights = nullptr;
    float waterLevel = 0.0f;
};
EffectState s_effects;

// A case-sensitive search anywhere in the name: ".jpg" and ".JPG" pass, ".Jpg" does not. Null
// gives false, so callers can use the name after a true result.
bool HasJpegName(const char* name) {
    return name && (strstr(name, ".jpg") || strstr(name, ".JPG"));
}

// Acts on the texture bound at the moment, so bind first. The minifying filter reads mip levels,
// so the caller must upload a whole chain, not just level 0.
void SetEffectParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

int CompressedOr(int compressed, int plain) {
    return HasTextureCompression() ? compressed : plain;
}

// Clamps before the cast, because converting a float outside the byte range is undefined.
// Fractions are cut off: 97.5 becomes 97.
unsigned char ClampByte(float v) {
    if (v < 0.0f) return 0;
    if (v > 255.0f) return 255;
    return static_cast<unsigned char>(v);
}

int Grey(const unsigned char* p) {
    return static_cast<int>(static_cast<float>(p[0] + p[1] + p[2]) * 0.33333334f);
}

} // namespace

// The false result and the empty pixel vector go together. The loaders below ignore the result and
// test `pixels.empty()`, since the 2x2 size left by a failure looks like a valid image.
bool EffectImage::Load(const char* name, bool greyscale) {
    FsSetReadOnly(name, true);
    snprintf(fileName, sizeof fileName, "%s", name ? name : "");
    channels = greyscale ? 1 : 3;
    pixels.clear();
    std::vector<unsigned char> file;
    int w = 0, h = 0;
    unsigned char* decoded = nullptr;
    if (ReadWholeFile(name, kJpegMaxFileBytes, &file))
        decoded = DecodeJpegMemory(file.data(), file.size(), channels, &w, &h);
    if (!decoded) {
        width = height = 2;
        return false;
    }
    width = w;
    height = h;
    // The pixels are copied into the vector, so the decoder's buffer can be released at once and
    // the image owns its own memory.
    pixels.assign(decoded, decoded + static_cast<size_t>(w) * h * channels);
    FreeJPG(decoded);
    return true;
}

void EffectImage::Rotate(int count) {
    if (width != height || pixels.empty()) return;
    const int n = width, c = channels;
    std::vector<unsigned char> turned(pixels.size());
    for (int r = 0; r < count; ++r) {
        // Reads one buffer and writes the other, as a turn in place would overwrite pixels still
        // to be read. After the swap the old image serves as scratch space for the next turn.
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k)
                memcpy(&turned[(static_cast<size_t>(i) * n + k) * c],
                       &pixels[(static_cast<size_t>(k) * n + n - 1 - i) * c], c);
        pixels.swap(turned);
    }
}

// Swaps the left half of each row with the right half, so the middle column of an odd width stays
// put and an even `count` restores the image.
void EffectImage::Mirror(int count) {
    if (width != height || pixels.empty()) return;
    const int n = width, c = channels;
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n / 2; ++j)
                for (int b = 0; b < c; ++b)
                    std::swap(pixels[(static_cast<size_t>(i) * n + j) * c + b],
                              pixels[(static_cast<size_t>(i) * n + n - 1 - j) * c + b]);
}

bool LoadSquareTexture(const char* name, unsigned int texture, int internalFormat) {
    if (!HasJpegName(name)) {
        ConsolePrintf("File opening error : %s", name ? name : "");
        return false;
    }
    EffectImage image;
    image.Load(name, false);
    // Two turns give old (n-1-i, n-1-k), and the mirror undoes the column part, leaving old
    // (n-1-i, k). OpenGL takes the first row as the bottom one.
    image.Rotate(2);
    image.Mirror(1); // together: bottom row first
    if (image.width != image.height || image.width <= 0 || image.pixels.empty()) {
        ConsolePrintf("File opening error : %s", name);
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, so the filter must not use mipmaps. With OpenGL's default
    // minifying filter the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    TexImagePacked(0, internalFormat, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE,
                   image.pixels.data());
    return true;
}

// Shades clouds by the brightness step from the previous pixel of a run of `height` pixels, which
// is one row in a square image. A rise brightens the colour around a base of 245, and alpha
// follows the brightness itself.
std::vector<unsigned char> MakeCloudPixels(const unsigned char* rgb, int width, int height) {
    const size_t count = static_cast<size_t>(width) * height, run = static_cast<size_t>(height);
    std::vector<unsigned char> rgba(count * 4);
    int previous = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i % run == 0) {
            // The pixel one run further on; the last run has none and starts from itself.
            size_t ahead = i + run < count ? i + run : i;
            previous = Grey(rgb + ahead * 3);
        }
        int g = Grey(rgb + i * 3);
        // From 100 to 120, d is 10: colour 255, alpha 130 * 0.75 = 97. From 120 to 100, d is -10:
        // colour 235, alpha 100 * 0.75 = 75, because a fall never lowers alpha below the pixel's
        // own grey.
        float d = static_cast<float>(g - previous) * 0.5f;
        unsigned char colour = ClampByte(d + 245.0f);
        float lifted = static_cast<float>(g) + d;
        unsigned char* out = &rgba[i * 4];
        out[0] = out[1] = out[2] = colour;
        out[3] = ClampByte((lifted > static_cast<float>(g) ? lifted : static_cast<float>(g)) * 0.75f);
        // Keeps the plain grey, not the lifted value, so that steps do not build up along the run.
        previous = g;
    }
    return rgba;
}

void LoadCloudTexture(const char* name, unsigned int texture) {
    EffectImage image;
    if (HasJpegName(name)) image.Load(name, false);
    if (image.width <= 0 || image.height <= 0 || image.pixels.empty()) {
        ConsolePrintf("File opening error(2) : %s", name ? name : "");
        return;
    }
    std::vector<unsigned char> rgba = MakeCloudPixels(image.pixels.data(), image.width, image.height);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetEffectParameters();
    BuildMipmapsPacked(CompressedOr(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA), image.width, image.height,
                       GL_RGBA, rgba.data());
}

void SetMapPreviewTerrain(MapHeightSource heights, float waterLevel) {
    s_effects.heights = heights;
    s_effects.waterLevel = waterLevel;
}

// Needs SetMapPreviewTerrain to have run. Ground exactly at the water level counts as water, as
// the comparison is strict.
unsigned char MapPreviewAlpha(int row, int column, int width, int height) {
    float ground = 0.0f; // the border counts as sea level
    // Four texels on each side, so in a 256-wide image columns 0 to 3 and 252 to 255 never ask the
    // height source.
    bool border = row < 4 || column < 4 || row > height - 5 || column > width - 5;
    if (!border && s_effects.heights) {
        // Columns run against the terrain's x. At 256x256 one texel spans 4 units, so row 10,
        // column 10 samples x = 1023 - 40 = 983 and y = 40.
        float x = static_cast<float>(1023 - column * (1024 / width));
        float y = static_cast<float>(row * (1024 / height));
        ground = s_effects.heights(x, y);
    }
    return ground > s_effects.waterLevel ? 255 : 0;
}

void LoadMapPreviewTexture(const char* name, unsigned int texture) {
    EffectImage image;
    if (HasJpegName(name)) {
        image.Load(name, false);
        // Texel (i, j) becomes file pixel (n-1-j, i): the map's north goes up the terrain's y.
        image.Rotate(2);
        image.Mirror(1);
        image.Rotate(3);
        image.Mirror(1);
    }
    if (image.width <= 0 || image.height <= 0 || image.pixels.empty()) {
        ConsolePrintf("File opening error(2) : %s", name ? name : "");
        return;
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(image.width) * image.height * 4);
    // Runs after the turns above, so that (i, j) is the final texel position MapPreviewAlpha
    // expects. The colour is copied unchanged and only alpha carries the land mask.
    for (int i = 0; i < image.height; ++i)
        for (int j = 0; j < image.width; ++j) {
            size_t t = static_cast<size_t>(i) * image.width + j;
            memcpy(&rgba[t * 4], &image.pixels[t * 3], 3);
            rgba[t * 4 + 3] = MapPreviewAlpha(i, j, image.width, image.height);
        }
    glBindTexture(GL_TEXTURE_2D, texture);
    SetEffectParameters();
    BuildMipmapsPacked(CompressedOr(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA), image.width, image.height,
                       GL_RGBA, rgba.data());
}

unsigned char* ReadGreyImageSGI(const char* name, int* width, int* height) {
    std::vector<unsigned char> file;
    if (!ReadWholeFile(name, kSgiMaxFileBytes, &file)) {
        ConsolePrintf("Error: cannot read %s", name);
        return nullptr;
    }
    // Starts as true, so a parse that leaves the flag alone is reported as damage. The message
    // depends on this flag, not on whether pixels came back.
    bool damaged = true;
    unsigned char* pixels = ParseGreyImageSGI(file.data(), file.size(), width, height, &damaged);
    if (damaged) ConsolePrintf("Error: damaged SGI image: %s", name);
    return pixels;
}

bool LoadCausticsTextures(unsigned int first) {
    char name[64];
    for (int i = 0; i < kCausticsFrames; ++i) {
        snprintf(name, sizeof name, "Data\\textures\\animation\\water\\caust%02d.bw", i);
        // The caustics animation cannot run with a frame missing: the start-up ends.
        if (!FsExists(name)) {
            ConsolePrintf("Error: %s not found", name);
            return false;
        }
        int w = 0, h = 0;
        unsigned char* pixels = ReadGreyImageSGI(name, &w, &h);
        // Frames already uploaded keep their images, while this name and the later ones get none.
        // True lets the start-up continue.
        if (!pixels) {
            ConsolePrintf("%s not found", name);
            return true;
        }
        // Lifts and flattens the brightness: 0 becomes 85 and 255 becomes 170, so no texel of a
        // frame is fully black or white.
        for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p)
            pixels[p] = static_cast<unsigned char>(static_cast<float>(pixels[p] + 256) * 0.33333334f);
        glBindTexture(GL_TEXTURE_2D, first + static_cast<unsigned int>(i));
        SetEffectParameters();
        BuildMipmapsPacked(CompressedOr(GL_COMPRESSED_LUMINANCE_ARB, GL_LUMINANCE), w, h, GL_LUMINANCE,
                           pixels);
        // The buffer from ReadGreyImageSGI belongs to this loop and is released once the mipmaps
        // are built, before the next frame is read.
        delete[] pixels;
    }
    return true;
}
