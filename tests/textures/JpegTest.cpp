// JPEG decoding, resizing, limits and encoding.
#include "TextureFiles.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "textures/Jpeg.h"
#include "textures/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Decodes small generated JPEGs and compares size, row order and colours with values worked out by
// hand, within a tolerance because the format is lossy. Most tests go through the file loader,
// which returns the bottom row first and may change size and saturation; a few call the in-memory
// decoder, which keeps the top row first and also gives a status. The pixel buffer is owned by a
// smart pointer that hands it back to FreeJPG. Settings come from an engine.ini in the test's
// temporary folder, so it has to be written before the load.
struct Decoded {
    std::unique_ptr<unsigned char[], void (*)(unsigned char*)> pixels{nullptr, FreeJPG};
    int w = 0, h = 0;
    Rgb At(int x, int row) const { // row counted in buffer order
        const unsigned char* p = pixels.get() + (static_cast<size_t>(row) * w + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// On failure the pixels are null and both sizes stay 0, so tests check the pointer before calling
// At.
Decoded Load(const std::string& path) {
    Decoded d;
    d.pixels.reset(loadJPG(path.c_str(), &d.w, &d.h));
    return d;
}

::testing::AssertionResult Near(Rgb got, Rgb want, int tol) {
    // The first channel out of tolerance ends the comparison and prints both colours; the unary
    // plus makes the bytes print as numbers instead of characters.
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > tol)
            return ::testing::AssertionFailure()
                   << "got (" << +got[0] << "," << +got[1] << "," << +got[2] << ") want (" << +want[0] << ","
                   << +want[1] << "," << +want[2] << ")";
    return ::testing::AssertionSuccess();
}

// Each channel changes in its own way, so swapped channels or rows show up. For the sizes used, up
// to 16 x 16, the values stay between 40 and 200 and never wrap.
Rgb Gradient(int x, int y) {
    return {static_cast<uint8_t>(40 + x * 7), static_cast<uint8_t>(200 - y * 5),
            static_cast<uint8_t>(90 + x + y)};
}

TEST(JpegTest, PowerOfTwoBelow) {
    // The result is the largest power of two not above the input: 300 gives 256 and a power stays
    // itself. Zero and negative inputs give 1, so a size never becomes 0.
    const int cases[][2] = {{1, 1}, {2, 2}, {3, 2}, {255, 128}, {256, 256}, {300, 256}, {0, 1}, {-5, 1}};
    for (auto& c : cases) EXPECT_EQ(PowerOfTwoBelow(c[0]), c[1]) << c[0];
}

// The loaders' pixel buffers: none for no bytes, else writable memory that FreeJPG takes back.
TEST(JpegTest, PixelBuffersOnlyForSomeBytes) {
    for (long long bytes : {0LL, -1LL}) EXPECT_EQ(AllocPixels(bytes), nullptr) << bytes;
    unsigned char* px = AllocPixels(48);
    ASSERT_NE(px, nullptr);
    std::memset(px, 0x5A, 48);
    // Writing and reading the last byte shows that the buffer is usable over its full length.
    EXPECT_EQ(px[47], 0x5A);
    FreeJPG(px);
}

// Rows padded to 4 bytes (6 x 3 = 18 -> 20), BGR input, RGB output top row first.
TEST(JpegTest, SaveAndDecodeRoundTripWithinCodecTolerance) {
    TempDir dir;
    const int sizes[][2] = {{6, 5}, {16, 16}, {1, 1}};
    for (auto& s : sizes) {
        ASSERT_TRUE(WriteTestJpeg("rt.jpg", s[0], s[1], Gradient));
        std::string bytes = ReadBytes("rt.jpg");
        int w = 0, h = 0;
        JpegStatus status;
        // The bytes are decoded straight from memory, so none of the loader's resizing or row
        // reversal takes part.
        std::unique_ptr<unsigned char[], void (*)(unsigned char*)> px(
            DecodeJpegMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 3, &w, &h,
                             &status),
            FreeJPG);
        ASSERT_TRUE(px) << s[0] << "x" << s[1];
        EXPECT_EQ(status, JpegStatus::Ok);
        ASSERT_EQ(w, s[0]);
        ASSERT_EQ(h, s[1]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = px.get() + (y * w + x) * 3;
                EXPECT_TRUE(Near({p[0], p[1], p[2]}, Gradient(x, y), 6)) << x << "," << y;
            }
    }
}

TEST(JpegTest, SaveFailsForUnwritablePathAndBadSize) {
    TempDir dir;
    unsigned char px[16] = {};
    EXPECT_FALSE(SaveJPG(1, 1, px, "missing_folder/x.jpg"));
    EXPECT_FALSE(SaveJPG(0, 1, px, "x.jpg"));
    // The bad size has to be refused before the file is created, or an empty one would stay
    // behind.
    EXPECT_FALSE(FsExists("x.jpg"));
}

TEST(JpegTest, LoadReturnsBottomRowFirstAndMarksReadOnly) {
    TempDir dir;
    // Top half red, bottom half blue; the top-left pixel starts the last row of the buffer.
    ASSERT_TRUE(WriteTestJpeg("rows.jpg", 16, 16, [](int, int y) {
        return y < 8 ? Rgb{230, 20, 20} : Rgb{20, 20, 230};
    }));
    Decoded d = Load("Rows.JPG"); // path rules: case-insensitive
    ASSERT_TRUE(d.pixels);
    // Buffer row 15 is the top of the picture, which was drawn red.
    EXPECT_TRUE(Near(d.At(0, 15), {230, 20, 20}, 8));
    EXPECT_TRUE(Near(d.At(0, 0), {20, 20, 230}, 8));
    // Loading has a side effect on disk: the source file is left read-only.
    EXPECT_TRUE(FsIsReadOnly("rows.jpg"));
}

TEST(JpegTest, GreyscaleFileGivesThreeEqualChannels) {
    TempDir dir;
    ASSERT_TRUE(WriteGreyJpeg("g.jpg", 8, 8, [](int x, int) { return static_cast<uint8_t>(x * 30); }));
    Decoded d = Load("g.jpg");
    ASSERT_TRUE(d.pixels);
    for (int x = 0; x < 8; ++x) {
        Rgb p = d.At(x, 3);
        // A greyscale file stores one channel, so the three copies must match exactly; only the
        // level itself gets a tolerance.
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_NEAR(p[0], x * 30, 4);
    }
}

TEST(JpegTest, MissingOrForeignFilesGiveNothing) {
    TempDir dir;
    dir.Write("text.jpg", "this is not a jpeg");
    int w = 7, h = 7;
    EXPECT_EQ(loadJPG("none.jpg", &w, &h), nullptr);
    EXPECT_EQ(loadJPG("text.jpg", &w, &h), nullptr);
    EXPECT_EQ(w, 7); // untouched on failure
}

// A header claiming a huge picture is refused before anything is allocated.
TEST(JpegTest, AbsurdHeaderDimensionsAreRefused) {
    TempDir dir;
    ASSERT_TRUE(WriteFlatJpeg("small.jpg", 8, 8, {100, 100, 100}));
    std::string bytes = ReadBytes("small.jpg");
    // Finds the frame header marker, starting behind the two-byte start marker. The picture's
    // height and width follow at offsets 5 and 7, high byte first.
    size_t sof = bytes.find("\xFF\xC0", 2);
    ASSERT_NE(sof, std::string::npos);
    bytes[sof + 5] = bytes[sof + 7] = '\xFF'; // height and width 0xFF08 = 65288
    bytes[sof + 6] = bytes[sof + 8] = '\x08';
    WriteBytes("huge.jpg", bytes);
    int w = 0, h = 0;
    // At 65288 x 65288 x 3 the pixels would need more than 12 billion bytes, a number that does
    // not fit 32 bits either.
    EXPECT_EQ(loadJPG("huge.jpg", &w, &h), nullptr);
    JpegStatus status;
    EXPECT_EQ(DecodeJpegMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 3, &w, &h,
                               &status),
              nullptr);
    EXPECT_EQ(status, JpegStatus::TooLarge);
    ForceConsoleWindow(true);
    ClearConsole();
    // Loaded again after clearing the console, so the message has to come from this call.
    loadJPG("huge.jpg", &w, &h);
    EXPECT_TRUE(ConsoleShows("Error: image too large: huge.jpg"));
    ForceConsoleWindow(false);
}

// Settings text, file name, source colour and the colour expected after loading.
struct SaturationCase {
    const char* settings;
    const char* path;
    Rgb source;
    Rgb expected;
};

TEST(JpegTest, SaturationSetting) {
    // Each channel is moved away from or towards the plain average of the three. For {200, 40, 80}
    // the average is 106.7, so a factor of 0.5 gives 106.7 + 93.3 / 2 = 153 for red. With factor 2
    // the average of {250, 10, 130} is 130, so red would be 370 and green -110, and both are
    // clamped.
    const SaturationCase cases[] = {
        {"tex_satur=0\r\n", "c.jpg", {200, 40, 80}, {106, 106, 106}},    // grey
        {"tex_satur=0\r\n", "c_bump.jpg", {200, 40, 80}, {200, 40, 80}}, // bump sources keep values
        {"tex_satur=1\r\n", "c.jpg", {200, 40, 80}, {200, 40, 80}},      // untouched
        {"", "c.jpg", {200, 40, 80}, {200, 40, 80}},                     // default 1
        {"tex_satur=2\r\n", "c.jpg", {250, 10, 130}, {255, 0, 130}},     // clamped, not wrapped
        {"tex_satur=0.5\r\n", "c.jpg", {200, 40, 80}, {153, 73, 93}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no engine.ini or picture is left over from the one
        // before.
        TempDir dir;
        dir.Write("engine.ini", c.settings);
        ASSERT_TRUE(WriteFlatJpeg(c.path, 8, 8, c.source));
        Decoded d = Load(c.path);
        ASSERT_TRUE(d.pixels);
        EXPECT_TRUE(Near(d.At(4, 4), c.expected, 4)) << c.settings << " " << c.path;
    }
}

// Beyond the size limit the picture is filtered, not sampled: alternating columns of 0 and
// 200 average to 100. No GL context is needed for it.
TEST(JpegTest, SizeLimitFiltersWithoutGl) {
    TempDir dir;
    ASSERT_TRUE(WriteTestJpeg("stripes.jpg", 1024, 8, [](int x, int) {
        uint8_t v = x % 2 ? 200 : 0;
        return Rgb{v, v, v};
    }));
    Decoded d = Load("stripes.jpg");
    ASSERT_TRUE(d.pixels);
    ASSERT_EQ(d.w, 512);
    ASSERT_EQ(d.h, 8);
    // Each target column covers one black and one 200 column; sampling would return 0 or 200
    // instead of 100. The first and last columns are included because filters tend to go wrong at
    // the edges.
    for (int x : {0, 1, 255, 511}) EXPECT_TRUE(Near(d.At(x, 4), {100, 100, 100}, 12)) << x;
}

using JpegResizeTest = TextureGlTest;

// A source size and the size expected after loading.
struct ResizeCase {
    const char* path;
    int w, h;
    int wantW, wantH;
};

TEST_F(JpegResizeTest, PowerOfTwoAndSizeLimit) {
    // Each side is first cut to a power of two and then to the limit, 512 in general and 1024 for
    // files in an animals folder, whatever the case or slash. So 600 x 1100 becomes 512 x 1024 and
    // then 512 x 512. The sides are handled separately, and proportions may change.
    const ResizeCase cases[] = {
        {"a.jpg", 300, 200, 256, 128},
        {"b.jpg", 2048, 512, 512, 512},
        {"Animals\\c.jpg", 2048, 512, 1024, 512},
        {"d.jpg", 1, 1, 1, 1},
        {"e.jpg", 600, 1100, 512, 512},
        {"data/animals/f.jpg", 1500, 300, 1024, 256},
    };
    for (const auto& c : cases) {
        TempDir dir;
        FsCreateDirectories("Animals");
        FsCreateDirectories("data/animals");
        ASSERT_TRUE(WriteFlatJpeg(c.path, c.w, c.h, {60, 120, 180})) << c.path;
        Decoded d = Load(c.path);
        ASSERT_TRUE(d.pixels) << c.path;
        EXPECT_EQ(d.w, c.wantW) << c.path;
        EXPECT_EQ(d.h, c.wantH) << c.path;
        EXPECT_TRUE(Near(d.At(d.w / 2, d.h / 2), {60, 120, 180}, 4)) << c.path;
    }
    EXPECT_TRUE(ConsoleShows("  Downscaling a.jpg from 300x200 to 256x128 . . . OK"));
    EXPECT_TRUE(ConsoleShows("  Downscaling Animals\\c.jpg from 2048x512 to 1024x512 . . . OK"));
    // The message is given once with the original and final size; a picture that already fits is
    // not reported as downscaled.
    EXPECT_FALSE(ConsoleShows("  Downscaling a.jpg from 256x128 to 256x128 . . . OK"));
}

// Point sampling takes source column trunc(x * 300 / 256): target 127 reads 148, 128 reads 150.
TEST_F(JpegResizeTest, PointSamplingPicksSourceColumns) {
    TempDir dir;
    // The edge lies at column 150, between the columns read for targets 127 and 128. Sampling
    // keeps it sharp, where a filter would blend the two sides.
    ASSERT_TRUE(WriteTestJpeg("p.jpg", 300, 16, [](int x, int) {
        return x < 150 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    }));
    Decoded d = Load("p.jpg");
    ASSERT_TRUE(d.pixels);
    ASSERT_EQ(d.w, 256);
    // The margins of 40 leave room for JPEG ringing at the hard edge, yet a blended grey would
    // still fail.
    EXPECT_LT(d.At(127, 8)[0], 40);
    EXPECT_GT(d.At(128, 8)[0], 215);
}

} // namespace
