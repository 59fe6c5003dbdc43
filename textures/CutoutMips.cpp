// Cut-out textures' mip chains with the coverage of their first level.
#include "textures/CutoutMips.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/Gl.h"
#include "textures/TexturesGl.h"

float AlphaCoverage(const uint8_t* rgba, int width, int height, float threshold) {
    const size_t n = size_t(width) * size_t(height);
    if (n == 0) return 0;
    const float cut = threshold * 255.0f;
    size_t passed = 0;
    for (size_t i = 0; i < n; ++i) passed += float(rgba[i * 4 + 3]) > cut;
    return float(passed) / float(n);
}

namespace {

MipLevel Halve(const MipLevel& a) {
    MipLevel b;
    b.width = std::max(1, a.width / 2), b.height = std::max(1, a.height / 2);
    b.rgba.resize(size_t(b.width) * b.height * 4);
    const int sx = a.width > 1 ? 2 : 1, sy = a.height > 1 ? 2 : 1;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int j = 0; j < sy; ++j)
                    for (int i = 0; i < sx; ++i)
                        sum += a.rgba[(size_t(y * sy + j) * a.width + (x * sx + i)) * 4 + c];
                const int n = sx * sy;
                b.rgba[(size_t(y) * b.width + x) * 4 + c] = uint8_t((sum + n / 2) / n);
            }
    return b;
}

float ScaledCoverage(const MipLevel& m, float scale, float threshold) {
    const float cut = threshold * 255.0f;
    size_t passed = 0;
    const size_t n = size_t(m.width) * m.height;
    for (size_t i = 0; i < n; ++i) passed += std::min(255.0f, float(m.rgba[i * 4 + 3]) * scale) > cut;
    return float(passed) / float(n);
}

// How far a coverage is from the target; too little counts half again: holes show more than
// leaves a little fuller.
float CoverageError(float coverage, float target) {
    return coverage < target ? (target - coverage) * 1.5f : coverage - target;
}

} // namespace

// Coverage grows with the factor, so a bisection finds it. Only upwards: where the averaged
// level covers more than the first (dense needles and leaves merging), thinning it again would
// punch holes into solid foliage, which shows far more than foliage a little fuller.
void MatchAlphaCoverage(MipLevel& m, float target, float threshold) {
    float lo = 1.0f, hi = 8.0f, best = 1.0f,
          bestError = CoverageError(ScaledCoverage(m, 1.0f, threshold), target);
    for (int step = 0; step < 16; ++step) {
        const float mid = 0.5f * (lo + hi), c = ScaledCoverage(m, mid, threshold);
        if (CoverageError(c, target) < bestError) bestError = CoverageError(c, target), best = mid;
        (c < target ? lo : hi) = mid;
    }
    // The bisection ends just below the step it closes in on: try the top of the bracket too.
    if (CoverageError(ScaledCoverage(m, hi, threshold), target) < bestError) best = hi;
    if (best == 1.0f) return;
    for (size_t i = 3; i < m.rgba.size(); i += 4)
        m.rgba[i] = uint8_t(std::lround(std::min(255.0f, float(m.rgba[i]) * best)));
}

void SharpenAlpha(MipLevel& m, float threshold) {
    const float t = threshold * 255.0f;
    for (size_t i = 3; i < m.rgba.size(); i += 4)
        m.rgba[i] = uint8_t(std::lround(std::clamp(t + (float(m.rgba[i]) - t) * 4.0f, 0.0f, 255.0f)));
}

std::vector<MipLevel> CoverageKeepingChain(const uint8_t* rgba, int width, int height, float threshold) {
    std::vector<MipLevel> chain(1);
    chain[0].width = width, chain[0].height = height;
    chain[0].rgba.assign(rgba, rgba + size_t(width) * height * 4);
    const float target = AlphaCoverage(rgba, width, height, threshold);
    // Every level averages the level above before its rescale, so the scales do not compound.
    while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(Halve(chain.back()));
    for (size_t l = 1; l < chain.size(); ++l) MatchAlphaCoverage(chain[l], target, threshold);
    return chain;
}

void BuildCutoutMipmaps(int internalFormat, int width, int height, const uint8_t* rgba) {
    const std::vector<MipLevel> chain = CoverageKeepingChain(rgba, width, height, kCutoutAlphaThreshold);
    for (size_t l = 0; l < chain.size(); ++l)
        TexImagePacked(int(l), internalFormat, chain[l].width, chain[l].height, GL_RGBA, GL_UNSIGNED_BYTE,
                       chain[l].rgba.data());
}
