#pragma once
// Mip chains of cut-out textures (colour with an opacity or alpha image) that keep their
// coverage: a plain box filter blurs thin fronds and leaves into alpha below the alpha test in
// the smaller levels, so trees thin out and break into holes with distance. Each level's alpha
// is raised until the share of texels that pass the cut-out threshold is that of level 0.
#include <cstdint>
#include <vector>

// The alpha test that cut-out materials are drawn with.
constexpr float kCutoutAlphaThreshold = 0.37f;

// Share of the texels of an RGBA image whose alpha passes `threshold` (0 .. 1, greater than).
float AlphaCoverage(const uint8_t* rgba, int width, int height, float threshold);

// One level of a chain: its size and RGBA texels.
struct MipLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The whole chain down to 1 x 1 from an RGBA level 0: each level the 2 x 2 box average of the one
// above (1-texel sides halve the other way only), its alpha scaled so that its coverage at
// `threshold` matches level 0's as nearly as the scale can.
std::vector<MipLevel> CoverageKeepingChain(const uint8_t* rgba, int width, int height, float threshold);

// Scales one level's alpha by the factor (1 or more) that brings its coverage at `threshold`
// nearest `target` (too little counting worse than too much); a level that already covers more
// keeps its alpha.
void MatchAlphaCoverage(MipLevel& level, float target, float threshold);
// Steepens alpha around `threshold` (four times the slope, the same texels pass): for cut-outs
// drawn with blending, where the half-covered texels of a small level let the sky through.
void SharpenAlpha(MipLevel& level, float threshold);

// Uploads that chain into the bound 2D texture with the given internal format.
void BuildCutoutMipmaps(int internalFormat, int width, int height, const uint8_t* rgba);
