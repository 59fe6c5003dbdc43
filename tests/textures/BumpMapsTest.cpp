// HILO and normal maps, their caches and the animated bump sequences.
#include "TextureFiles.h"
#include "support/TempDir.h"

#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "textures/BumpMaps.h"
#include "textures/Jpeg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Builds a tightly packed RGB image with the height in all three channels. memset keeps the low
// byte only, so f must stay within 0 to 255.
std::vector<unsigned char> Heights(int w, int h, const std::function<int(int, int)>& f) {
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) memset(&rgb[(static_cast<size_t>(y) * w + x) * 3], f(x, y), 3);
    return rgb;
}

TEST(BumpMathTest, FlatSourceGivesZeroHiloAndUpNormals) {
    auto flat = Heights(8, 4, [](int, int) { return 128; });
    // The buffer starts at 99, so a texel that the function failed to write would show up.
    std::vector<signed char> hilo(8 * 4 * 2, 99);
    ComputeHiloTexels(flat.data(), 8, 4, false, 5.0f, hilo.data());
    for (signed char v : hilo) ASSERT_EQ(v, 0);

    std::vector<unsigned char> rgba(8 * 4 * 4, 128);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 77;
    std::vector<unsigned char> normal(rgba.size());
    ComputeNormalMapLevel(rgba.data(), 8, 4, 5.0f, normal.data());
    for (size_t i = 0; i < normal.size(); i += 4) {
        // A flat surface has the normal (0, 0, 1). A component of 0 is stored as 127 and 1 as 255,
        // while the source alpha of 77 is passed through.
        ASSERT_EQ(normal[i + 0], 127);
        ASSERT_EQ(normal[i + 1], 127);
        ASSERT_EQ(normal[i + 2], 255);
        ASSERT_EQ(normal[i + 3], 77);
    }
}

// Example for factor 5 at x = 3: dx = 40 - 20 = 20 and z = 255 / 5 = 51, so 127 * 20 / sqrt(400 +
// 2601) = 46.4, cut to 46. Truncation goes towards zero: dx = -60 gives -96.8 and is stored as
// -96.
struct SlopeCase {
    float factor;
    bool negate;
    int x;      // texel in a ramp of height 10 * x, 8 wide (wrapping at the edges)
    int wantHi; // truncate(+-127 dx / sqrt(dx^2 + (255/f)^2))
};

TEST(BumpMathTest, SlopedSource) {
    const SlopeCase cases[] = {
        {5.0f, false, 3, 46},                       // dx = 20, z = 51
        {5.0f, true, 3, -46},  {1.0f, false, 3, 9}, // z = 255
        {5.0f, false, 0, -96},                      // wraps: dx = 10 - 70 = -60
        {5.0f, false, 7, -96},                      // dx = 0 - 60
    };
    // Both rows are the same, so the second component, the slope along y, must be 0.
    auto ramp = Heights(8, 2, [](int x, int) { return 10 * x; });
    for (const auto& c : cases) {
        std::vector<signed char> hilo(8 * 2 * 2);
        ComputeHiloTexels(ramp.data(), 8, 2, c.negate, c.factor, hilo.data());
        EXPECT_EQ(hilo[c.x * 2], c.wantHi) << c.factor << " " << c.x;
        EXPECT_EQ(hilo[c.x * 2 + 1], 0) << "no slope along y";
    }
    // One texel wide: compared with itself.
    auto column = Heights(1, 4, [](int, int y) { return 60 * y; });
    // With a width of 1 the left and right neighbours are the texel itself, so dx is 0. Along y,
    // row 1 lies between heights 0 and 120 and must show a positive slope.
    std::vector<signed char> hilo(4 * 2);
    ComputeHiloTexels(column.data(), 1, 4, false, 5.0f, hilo.data());
    for (int y = 0; y < 4; ++y) EXPECT_EQ(hilo[y * 2], 0);
    EXPECT_GT(hilo[1 * 2 + 1], 0);
}

// Sets the texture shader capability on before each test, whatever the driver reports, so a test
// may switch it off without affecting the next one.
class BumpMapsTest : public TextureGlTest {
  protected:
    void SetUp() override {
        TextureGlTest::SetUp();
        GLCaps.textureShader = true;
    }
    static std::string Ramp(const std::string& name) {
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. The
        // brightest column is 7 * 36 = 252, which still fits a byte.
        EXPECT_TRUE(WriteTestJpeg(name, 8, 8, [](int x, int) {
            uint8_t v = static_cast<uint8_t>(x * 36);
            return Rgb{v, v, v};
        }));
        return name;
    }
};

TEST_F(BumpMapsTest, HiloNeedsTextureShadersAndAJpegName) {
    TempDir dir;
    Ramp("b.jpg");
    // The two refusals are kept apart: here the name is wrong while shaders are available, and
    // below the name is right while they are not. Either way the result is 0.
    EXPECT_EQ(GenBumpHILO("b.png", false, 5.0f), 0u);
    GLCaps.textureShader = false;
    EXPECT_EQ(GenBumpHILO("b.jpg", false, 5.0f), 0u);
    EXPECT_FALSE(FsExists("b_hl.cct"));
    EXPECT_TRUE(ConsoleShows("Warning: texture name not specified: b.png"));
    EXPECT_TRUE(ConsoleShows("Error: HILO format not supported: b.jpg"));
}

// The cache holds one record computed with the factor raised to 0.1; later loads use it.
TEST_F(BumpMapsTest, HiloCacheRecordAndReuse) {
    TempDir dir;
    Ramp("r.jpg");
    unsigned int id = GenBumpHILO("r.jpg", false, 0.05f);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(GetHiloMemoryBytes(), 8 * 8 * 2);
    std::string cache = ReadBytes("r_hl.cct");
    // A 16 byte header, made of the tag and three 32-bit integers, is followed by two bytes for
    // each of the 64 texels: 16 + 128 = 144.
    ASSERT_EQ(cache.size(), 16u + 8 * 8 * 2);
    EXPECT_EQ(cache.substr(0, 4), "hilo");
    std::string header;
    PutInt32(&header, 8);
    PutInt32(&header, 8);
    PutInt32(&header, 2);
    EXPECT_EQ(cache.substr(4, 12), header);

    int w = 0, h = 0;
    unsigned char* rgb = loadJPG("r.jpg", &w, &h);
    ASSERT_TRUE(rgb);
    std::vector<signed char> at01(128), at005(128);
    ComputeHiloTexels(rgb, w, h, false, 0.1f, at01.data());
    ComputeHiloTexels(rgb, w, h, false, 0.05f, at005.data());
    FreeJPG(rgb);
    EXPECT_EQ(memcmp(cache.data() + 16, at01.data(), 128), 0);
    // Makes sure that 0.05 and 0.1 really give different texels. Otherwise the match above would
    // not prove that the factor was raised.
    EXPECT_NE(memcmp(at01.data(), at005.data(), 128), 0);

    ASSERT_TRUE(FsDelete("r.jpg")); // the cache works without its source
    EXPECT_NE(GenBumpHILO("r.jpg", false, 5.0f), 0u);
    // The counter adds up over loads: two loads of 128 bytes each make 256.
    EXPECT_EQ(GetHiloMemoryBytes(), 2 * 8 * 8 * 2);
}

TEST_F(BumpMapsTest, DamagedHiloCacheIsRebuiltOrRefused) {
    TempDir dir;
    // The header claims 33554432 bytes of texels but 64 follow, so the claimed size has to be
    // checked against the file before it is used.
    std::string bad = "hilo";
    PutInt32(&bad, 4096);
    PutInt32(&bad, 4096);
    PutInt32(&bad, 2);
    bad += std::string(64, '\0'); // far less than 4096 x 4096 x 2
    WriteBytes("d_hl.cct", bad);
    EXPECT_EQ(GenBumpHILO("d.jpg", false, 5.0f), 0u); // no source to rebuild from
    EXPECT_EQ(GetHiloMemoryBytes(), 0);

    Ramp("d.jpg");
    // With the source older than the cache, file dates give no reason to rebuild, so a rebuild
    // here is down to the damage alone.
    Touch("d.jpg", -100); // the damaged cache is the newer file
    EXPECT_NE(GenBumpHILO("d.jpg", false, 5.0f), 0u);
    EXPECT_EQ(ReadBytes("d_hl.cct").size(), 16u + 8 * 8 * 2);
}

// low_res_textures asks to skip records; the single stored record is kept.
TEST_F(BumpMapsTest, LowResSettingKeepsTheOnlyRecord) {
    TempDir dir;
    WriteBytes("engine.ini", "low_res_textures=2\r\n");
    Ramp("l.jpg");
    ASSERT_NE(GenBumpHILO("l.jpg", false, 5.0f), 0u);
    // The first call built the cache from the JPEG. Clearing the counter lets the check below
    // measure just the second call, which can read the cache.
    ResetHiloMemoryBytes();
    ASSERT_NE(GenBumpHILO("l.jpg", false, 5.0f), 0u);
    EXPECT_EQ(GetHiloMemoryBytes(), 8 * 8 * 2);
}

TEST_F(BumpMapsTest, UnsignedNormalMapOfFlatGrey) {
    TempDir dir;
    GLCaps.textureCompression = false; // exact texels
    ASSERT_TRUE(WriteFlatJpeg("n.jpg", 16, 8, {128, 128, 128}));
    EXPECT_EQ(GenUnsignedNormalMap("n.png"), 0u);
    unsigned int id = GenUnsignedNormalMap("n.jpg");
    ASSERT_NE(id, 0u);
    glBindTexture(GL_TEXTURE_2D, id);
    int w = 0, h = 0;
    std::vector<uint8_t> t = ReadTexture(0, &w, &h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    // The normal depends on differences between neighbours, so a flat image gives exact values
    // even if JPEG shifts the grey a little. The alpha follows the grey itself, 128 * 3 * 0.333 =
    // 127.9, and therefore has a tolerance.
    for (size_t i = 0; i < t.size(); i += 4) {
        ASSERT_EQ(t[i], 127);
        ASSERT_EQ(t[i + 1], 127);
        ASSERT_EQ(t[i + 2], 255);
        ASSERT_NEAR(t[i + 3], 127, 2); // (r + g + b) x 0.333
    }
    // Level 4 of a 16 x 8 texture: the width reaches 1, and the height, already 1 at level 3, is
    // held there.
    ReadTexture(4, &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    // 128 + 32 + 8 + 2 + 1 = 171 texels at four bytes each, 684 bytes in total.
    int levels = 16 * 8 + 8 * 4 + 4 * 2 + 2 * 1 + 1 * 1;
    EXPECT_EQ(GetHiloMemoryBytes(), levels * 4);
}

TEST_F(BumpMapsTest, LookupTexture) {
    unsigned int id = GenLookupTexture(2.0f);
    ASSERT_NE(id, 0u);
    glBindTexture(GL_TEXTURE_2D, id);
    std::vector<uint8_t> la(256 * 256 * 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la.data());
    // Two bytes per texel: luminance repeats s, and alpha is t / 255 raised to the exponent given
    // to GenLookupTexture.
    auto at = [&](int s, int t) { return &la[(t * 256 + s) * 2]; };
    EXPECT_EQ(at(0, 0)[0], 0);
    EXPECT_EQ(at(255, 0)[0], 255);
    EXPECT_EQ(at(100, 7)[0], 100);
    EXPECT_EQ(at(3, 128)[1], 64); // (128/255)^2 x 255.99
    EXPECT_EQ(at(3, 255)[1], 255);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}

TEST_F(BumpMapsTest, AnimatedSequenceRestartsAndNamesFrames) {
    TempDir dir;
    Ramp("w0000.jpg");
    Ramp("v07.jpg");
    unsigned int table[32] = {};
    float counter = 300.0f;
    g_frameClock.timeFactor = 1.0f;
    g_switches.bStopAll = 0;
    // The counter of 300 is beyond the 32 frames, so the sequence starts again at 0. The pattern
    // has %4d, yet the file found is w0000.jpg, so the number is padded with zeros here.
    SetAnimTex("w%4d.jpg", 32, table, &counter, 1.0f, false, 5.0f);
    EXPECT_EQ(counter, 0.0f);
    EXPECT_NE(table[0], 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The call also leaves the current frame's texture bound.
    EXPECT_EQ(static_cast<unsigned int>(bound), table[0]);

    counter = 7.0f;
    g_switches.bStopAll = 1; // frozen: the counter stays
    SetAnimTex("v%02d.jpg", 32, table, &counter, 1.0f, false, 5.0f);
    EXPECT_EQ(counter, 7.0f);
    EXPECT_NE(table[7], 0u);
    g_switches.bStopAll = 0;
    SetAnimTex("v%02d.jpg", 32, table, &counter, 4.0f, false, 5.0f);
    // With a time factor of 1, a speed argument of 4 moves the counter by 2, from 7 to 9.
    EXPECT_EQ(counter, 9.0f);
}

TEST_F(BumpMapsTest, AnimatedFrameThatFailsIsReportedOnce) {
    TempDir dir;
    unsigned int table[32] = {};
    float counter = 3.0f;
    // Freezing the animation keeps all five calls on frame 3, whose file m03.jpg does not exist.
    g_switches.bStopAll = 1;
    ClearConsole();
    for (int frame = 0; frame < 5; ++frame) SetAnimTex("m%02d.jpg", 32, table, &counter, 1.0f, false, 5.0f);
    EXPECT_EQ(table[3], 0u);
    int errors = 0;
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::string(ConsoleLine(i)).find("Error loading bumpmap: m03.jpg") != std::string::npos) ++errors;
    // The failure is remembered although table[3] stays 0; otherwise each of the five calls would
    // add a line. EXPECT lets the test go on and reset the global switch below.
    EXPECT_EQ(errors, 1);
    g_switches.bStopAll = 0;
}

} // namespace
