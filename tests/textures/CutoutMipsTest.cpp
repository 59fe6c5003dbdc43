// Cut-out textures keep their coverage down the mip chain: thin fronds, scattered leaves and a
// solid disc, each loaded from a colour and an opacity image as the game loads its materials.
#include "TextureFiles.h"
#include "support/TempDir.h"

#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "textures/CutoutMips.h"
#include "textures/TextureRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

class CutoutMipsTest : public TextureGlTest {};

struct Shape {
    const char* name;
    std::function<bool(int x, int y)> opaque; // on a 64 x 64 picture
};

const Shape kShapes[] = {
    // Fronds: leaves along diagonal stems, narrowing to their tips.
    {"fronds",
     [](int x, int y) {
         return std::fabs(std::sin(float(x + y) * 0.45f)) * 3.0f > 1.0f + float((x - y + 64) % 16) * 0.12f;
     }},
    // Scattered leaves, small blobs of a few texels.
    {"leaves", [](int x, int y) { return ((x / 3) * 7 + (y / 3) * 13) % 5 == 0 && (x % 3) + (y % 3) < 3; }},
    {"disc", [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) < 24 * 24; }},
};

TEST_F(CutoutMipsTest, EveryLevelOfALoadedCutoutKeepsTheCoverageOfTheFirst) {
    // Uncompressed, so that the levels read back are the ones built.
    GLCaps.textureCompression = false;
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        const std::string colour = std::string(s.name) + ".jpg", opacity = std::string(s.name) + "_opa.jpg";
        ASSERT_TRUE(WriteFlatJpeg(colour, 64, 64, {40, 120, 30}));
        ASSERT_TRUE(WriteGreyJpeg(opacity, 64, 64, [&](int x, int y) { return s.opaque(x, y) ? 255 : 0; }));
        int kind = 0;
        const unsigned int id = LoadTexture(colour.c_str(), &kind);
        ASSERT_NE(id, 0u);
        ASSERT_EQ(kind, kAlphaOpacity);
        glBindTexture(GL_TEXTURE_2D, id);
        int w = 0, h = 0;
        std::vector<uint8_t> level0 = ReadTexture(0, &w, &h);
        ASSERT_EQ(w, 64);
        const float target = AlphaCoverage(level0.data(), w, h, kCutoutAlphaThreshold);
        ASSERT_GT(target, 0.05f);
        // Down to 8 x 8: below that one texel is a sixteenth of the picture and more.
        for (int level = 1; level <= 3; ++level) {
            std::vector<uint8_t> t = ReadTexture(level, &w, &h);
            ASSERT_EQ(w, 64 >> level);
            // Never thinner than the first level; where the averaged level already covers more
            // (dense leaves merging) it stays so, rather than being thinned into holes.
            EXPECT_GE(AlphaCoverage(t.data(), w, h, kCutoutAlphaThreshold),
                      target - 0.04f - 1.0f / float(w * h))
                << "level " << level;
        }
    }
}

TEST_F(CutoutMipsTest, ThePlainAverageWouldHaveLostTheLeavesAndFilledTheFronds) {
    // The fixture shows the fault: averaged alone, the scattered leaves fall below the alpha test
    // three levels down and vanish.
    struct Fault {
        const Shape& shape;
        float plainLevel3;
    } faults[] = {{kShapes[1], 0.0f}};
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.shape.name);
        std::vector<uint8_t> rgba(64 * 64 * 4, 255);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) rgba[size_t(y * 64 + x) * 4 + 3] = f.shape.opaque(x, y) ? 255 : 0;
        const float target = AlphaCoverage(rgba.data(), 64, 64, kCutoutAlphaThreshold);
        const std::vector<MipLevel> kept = CoverageKeepingChain(rgba.data(), 64, 64, kCutoutAlphaThreshold);
        // With a threshold nothing passes, no level is rescaled: the plain average.
        const std::vector<MipLevel> plain = CoverageKeepingChain(rgba.data(), 64, 64, 1.0f);
        ASSERT_EQ(kept.size(), 7u);
        EXPECT_EQ(AlphaCoverage(plain[3].rgba.data(), 8, 8, kCutoutAlphaThreshold), f.plainLevel3);
        EXPECT_NEAR(AlphaCoverage(kept[3].rgba.data(), 8, 8, kCutoutAlphaThreshold), target, 0.04f);
        // The colour is averaged as before, down to one texel.
        EXPECT_EQ(kept[3].rgba[0], 255);
        EXPECT_EQ(kept[6].width, 1);
        EXPECT_EQ(kept[6].height, 1);
    }
}

TEST_F(CutoutMipsTest, DenseFoliageIsNeverThinnedIntoHoles) {
    // The fronds cover more once averaged; their levels keep the averaged alpha.
    std::vector<uint8_t> rgba(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) rgba[size_t(y * 64 + x) * 4 + 3] = kShapes[0].opaque(x, y) ? 255 : 0;
    const std::vector<MipLevel> kept = CoverageKeepingChain(rgba.data(), 64, 64, kCutoutAlphaThreshold);
    const std::vector<MipLevel> plain = CoverageKeepingChain(rgba.data(), 64, 64, 1.0f);
    for (size_t l = 1; l < kept.size(); ++l) EXPECT_EQ(kept[l].rgba, plain[l].rgba) << l;
}

} // namespace
