#pragma once
// The generator's small image toolkit: float images, tileable noise, a deterministic random
// source, simple shapes, and the two image writers (JPEG and single-channel SGI).
//
// Images are kept as floats in 0..1, rows top first (as a viewer shows them); the writers
// convert once at the end so that every file of one seed is byte-identical on every run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0; // 1 grey, 3 RGB
    std::vector<float> px;

    Image() = default;
    Image(int w, int h, int c, float fill = 0.0f)
        : width(w), height(h), channels(c), px(size_t(w) * h * c, fill) {}
    float& At(int x, int y, int c = 0) { return px[(size_t(y) * width + x) * channels + c]; }
    float At(int x, int y, int c = 0) const { return px[(size_t(y) * width + x) * channels + c]; }
    // Bilinear sample with wrap-around (tileable images).
    float SampleWrap(float x, float y, int c = 0) const;
};

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t);
void PutRgb(Image& img, int x, int y, Rgb c);
// Adds c scaled by amount to the pixel (clamped later by the writers).
void AddRgb(Image& img, int x, int y, Rgb c, float amount);

float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

// A small, fully specified random source (splitmix64), so files do not depend on the library.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed) {}
    uint32_t Next();
    float Uniform(); // 0 <= u < 1
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
};

// Hash of integer coordinates and a seed to 0..1.
float HashUnit(int x, int y, int z, uint32_t seed);

// Gradient noise in about -1..1 that repeats every `period` units in x and y.
float TileNoise(float x, float y, int period, uint32_t seed);
// Sum of octaves of TileNoise; each octave doubles frequency and period, so the sum tiles too.
float TileFbm(float x, float y, int period, int octaves, float gain, uint32_t seed);
// Gradient noise in 3D repeating every `period` units in x, y and z.
float TileNoise3(float x, float y, float z, int period, uint32_t seed);
float TileFbm3(float x, float y, float z, int period, int octaves, float gain, uint32_t seed);

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by);
// Antialiased coverage of a shape edge at signed distance d (negative inside), in pixels.
float EdgeCoverage(float d);

// Runs job(0) .. job(count - 1) on a few threads; each job must write only its own results,
// so the output does not depend on the order in which they run.
void ParallelFor(int count, const std::function<void(int)>& job);

// Box-filters src down to w x h (integer factor).
Image Downsample(const Image& src, int factor);

// Writers. The path is a full disk path (see IslandFiles.h). Both report their own failure on
// stderr and return false.
bool WriteJpeg(const Image& img, const std::string& diskPath);
// Single channel, run-length rows, rows stored bottom row of the picture first.
bool WriteSgiGrey(const Image& img, const std::string& diskPath);
// The SGI bytes alone, for tests and for the writer.
std::vector<unsigned char> EncodeSgiGrey(const Image& img);

// 8-bit conversion used by every writer: clamp to 0..1, then round.
unsigned char ToByte(float v);
