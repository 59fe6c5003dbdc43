// The effect image loaders: sky, clouds, map preview, SGI caustics.
#include "TextureFiles.h"
#include "support/TempDir.h"

#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "textures/EffectImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A one-channel image whose pixel value is its index, n x n.
EffectImage IndexImage(int n, int channels = 1) {
    EffectImage image;
    image.width = image.height = n;
    image.channels = channels;
    // The index is cut to a byte, so pixel values are unique only up to n = 16; the tests use 4.
    for (int i = 0; i < n * n; ++i)
        for (int c = 0; c < channels; ++c) image.pixels.push_back(static_cast<unsigned char>(i));
    return image;
}
// Reads the first channel of a pixel. The step covers all channels, so the same index rules can be
// checked for grey and RGB images.
int At(const EffectImage& image, int row, int col) {
    return image.pixels[(static_cast<size_t>(row) * image.width + col) * image.channels];
}

TEST(EffectImageTest, RotateAndMirrorIndexRules) {
    const int n = 4;
    // With three channels a pixel has to move as a unit; moving single bytes would pass for one
    // channel only.
    for (int channels : {1, 3}) {
        EffectImage r = IndexImage(n, channels);
        r.Rotate(1);
        EffectImage m = IndexImage(n, channels);
        m.Mirror(1);
        EffectImage twice = IndexImage(n, channels);
        twice.Mirror(2);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                // One turn fills row i from source column n - 1 - i: the top-left pixel comes from
                // row 0, column 3, value 3, and the one below it from column 2, value 2.
                EXPECT_EQ(At(r, i, k), k * n + (n - 1 - i));
                EXPECT_EQ(At(m, i, k), i * n + (n - 1 - k));
                // The argument is a repeat count, and two mirrorings cancel out.
                EXPECT_EQ(At(twice, i, k), i * n + k);
            }
    }
    EffectImage four = IndexImage(n);
    four.Rotate(4);
    EXPECT_EQ(four.pixels, IndexImage(n).pixels);
    // The sky's flip and the map preview's turn.
    EffectImage flip = IndexImage(n), map = IndexImage(n);
    // A half turn reverses rows and columns, and the mirror puts the columns back, so only the
    // rows end up reversed: row 0, column 1 holds 3 x 4 + 1 = 13.
    flip.Rotate(2);
    flip.Mirror(1);
    // Turning and mirroring do not commute, so the order of these four calls matters. Row 0,
    // column 1 ends with 2 x 4 + 0 = 8.
    map.Rotate(2);
    map.Mirror(1);
    map.Rotate(3);
    map.Mirror(1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(At(flip, i, j), (n - 1 - i) * n + j);
            EXPECT_EQ(At(map, i, j), (n - 1 - j) * n + i);
        }
}

TEST(EffectImageTest, NonSquareImagesAreLeftAlone) {
    EffectImage image;
    image.width = 3;
    image.height = 2;
    image.channels = 1;
    image.pixels = {1, 2, 3, 4, 5, 6};
    // The index rules hold only for equal sides. On a 3 x 2 image both calls must do nothing,
    // neither moving pixels nor running past the buffer.
    image.Rotate(1);
    image.Mirror(1);
    EXPECT_EQ(image.pixels, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

TEST(EffectImageTest, FailedLoadIsTwoByTwoWithoutPixels) {
    TempDir dir;
    EffectImage image;
    EXPECT_FALSE(image.Load("missing.jpg", false));
    // A failed load still reports a size, so a caller has to look at the result or at the pixels
    // before reading any.
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_TRUE(image.pixels.empty());
    std::string longName(100, 'n');
    image.Load(longName.c_str(), true);
    // The 100 characters are cut to 63 and stay terminated, which strlen depends on.
    EXPECT_EQ(strlen(image.fileName), 63u);
}

// Expected colour and alpha for four grey pixels. Colour is 245 plus half the difference from the
// pixel before: 100 after 200 gives 245 - 50 = 195. In the last case the first pixel is compared
// with the 50 one run on, so it gets 245 - 20 = 225. Where a pixel is no brighter than the one
// before, alpha is three quarters of its grey, cut to a whole number: 10 gives 7 and 50 gives 37.
struct CloudCase {
    std::vector<int> grey; // 2 x 2, storage order; runs of 2 pixels
    std::vector<int> colour, alpha;
};

TEST(EffectImageTest, CloudConversion) {
    const CloudCase cases[] = {
        // Bright after dark: colour 245 + 127.5 clamps to 255, alpha 286 is stored as 255.
        {{0, 255, 0, 0}, {245, 255, 245, 245}, {0, 255, 0, 0}},
        // Dark after bright: d = -50.
        {{200, 100, 200, 200}, {245, 195, 245, 245}, {150, 75, 150, 150}},
        // The first run starts from the pixel one run on; the last run starts from itself.
        {{10, 10, 50, 50}, {225, 245, 245, 245}, {7, 7, 37, 37}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> rgb;
        for (int g : c.grey) rgb.insert(rgb.end(), 3, static_cast<unsigned char>(g));
        std::vector<unsigned char> rgba = MakeCloudPixels(rgb.data(), 2, 2);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rgba[i * 4], c.colour[i]) << i;
            EXPECT_EQ(rgba[i * 4 + 1], c.colour[i]);
            EXPECT_EQ(rgba[i * 4 + 3], c.alpha[i]) << i;
        }
    }
}

// The terrain function is a plain function, so these globals carry the last point asked and the
// number of calls back to the test.
float s_askedX = -1, s_askedY = -1;
int s_asks = 0;
// The height depends on x alone: well above the water limit used in the tests for x over 500,
// below it elsewhere.
float HighInTheEast(float x, float y) {
    s_askedX = x;
    s_askedY = y;
    ++s_asks;
    return x > 500.0f ? 100.0f : -5.0f;
}

// One mask pixel of an n x n map and the terrain point it should ask for. A pixel covers 1024 / n
// terrain units, x runs backwards from 1023 and y follows the row: for n = 256, row 100 and column
// 4 give x = 1023 - 16 = 1007 and y = 400.
struct MaskCase {
    int row, col, n;
    int alpha;
    float x, y; // terrain point asked (-1: not asked)
};

TEST(EffectImageTest, MapPreviewMask) {
    SetMapPreviewTerrain(HighInTheEast, 16 * 0.6666f);
    const MaskCase cases[] = {
        {0, 0, 512, 0, -1, -1},        // border
        {10, 20, 512, 255, 983, 20},   // 1023 - 20 x 2, 10 x 2
        {10, 300, 512, 0, 423, 20},    // west: below the water
        {100, 4, 256, 255, 1007, 400}, // first column inside the border
        {252, 100, 256, 0, -1, -1},    // rows above n - 5 are border
        {251, 100, 256, 255, 623, 1004},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a border pixel can be shown to make no call at all.
        s_asks = 0;
        EXPECT_EQ(MapPreviewAlpha(c.row, c.col, c.n, c.n), c.alpha) << c.row << "," << c.col;
        if (c.x < 0) {
            EXPECT_EQ(s_asks, 0);
        } else {
            EXPECT_EQ(s_askedX, c.x);
            EXPECT_EQ(s_askedY, c.y);
        }
    }
    // The terrain function is global, so it is taken out again before other tests run.
    SetMapPreviewTerrain(nullptr, 0.0f);
}

// --- SGI greyscale files --------------------------------------------------------------------

std::string SgiHeader(bool rle, int x, int y, int z, int bpc = 1) {
    // Builds the fixed 512-byte header with its numbers in big-endian order; the unused rest is
    // zero.
    std::string s;
    PutInt16BE(&s, 474);
    s.push_back(static_cast<char>(rle ? 1 : 0));
    s.push_back(static_cast<char>(bpc));
    PutInt16BE(&s, 2);
    // A size of 65535 does not fit int16_t and turns into -1, but the two bytes written are still
    // FF FF, which is what the oversized file needs.
    PutInt16BE(&s, static_cast<int16_t>(x));
    PutInt16BE(&s, static_cast<int16_t>(y));
    PutInt16BE(&s, static_cast<int16_t>(z));
    s.resize(512, '\0');
    return s;
}

// The width comes from the first row, so there must be at least one row and all rows must have the
// same length.
std::string SgiVerbatim(const std::vector<std::string>& rows) {
    std::string s = SgiHeader(false, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 1);
    for (const auto& r : rows) s += r;
    return s;
}

// Each row as given run-length data; tables of offsets and lengths after the header.
std::string SgiRle(int width, const std::vector<std::string>& rowData) {
    const int ysize = static_cast<int>(rowData.size());
    std::string s = SgiHeader(true, width, ysize, 1);
    std::string tables, data;
    // Each row has a 4-byte offset and a 4-byte length, so the data of three rows starts at 512 +
    // 24 = 536.
    size_t offset = 512 + 8 * ysize;
    std::string lengths;
    for (const auto& r : rowData) {
        // Offsets count from the start of the file, not of the data: with rows of 6, 3 and 6 bytes
        // they are 536, 542 and 545.
        PutInt32BE(&tables, static_cast<int32_t>(offset + data.size()));
        PutInt32BE(&lengths, static_cast<int32_t>(r.size()));
        data += r;
    }
    return s + tables + lengths + data;
}

// Result of one parse. It owns the pixel array, and the flag separates a broken file from one that
// merely yields no image.
struct Sgi {
    std::unique_ptr<unsigned char[]> pixels;
    int w = 0, h = 0;
    bool damaged = false;
};
Sgi Parse(const std::string& bytes) {
    Sgi s;
    s.pixels.reset(ParseGreyImageSGI(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &s.w,
                                     &s.h, &s.damaged));
    return s;
}

TEST(SgiTest, BothStorageFormsGiveTheSameRows) {
    const std::string want = "\x01\x02\x03\x04"
                             "\x05\x05\x05\x05"
                             "\x09\x08\x07\x07";
    const std::string verbatim = SgiVerbatim({"\x01\x02\x03\x04", "\x05\x05\x05\x05", "\x09\x08\x07\x07"});
    // A count byte with the high bit set copies that many bytes, one without it repeats the next
    // byte, and 0 ends the row. The lengths are given explicitly because a plain string literal
    // would stop at that 0.
    const std::string rle =
        SgiRle(4, {std::string("\x84\x01\x02\x03\x04\x00", 6), std::string("\x04\x05\x00", 3),
                   std::string("\x82\x09\x08\x02\x07\x00", 6)});
    for (const std::string* file : {&verbatim, &rle}) {
        Sgi s = Parse(*file);
        ASSERT_TRUE(s.pixels);
        EXPECT_FALSE(s.damaged);
        EXPECT_EQ(s.w, 4);
        EXPECT_EQ(s.h, 3);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s.pixels.get()), 12),
                  want); // bottom row first, as stored
    }
}

TEST(SgiTest, DamagedAndForeignFiles) {
    const std::string runsPast = SgiRle(4, {std::string("\x05\x01\x00", 3)}); // 5 > width
    const std::string copyPast = SgiRle(4, {std::string("\x84\x01\x02", 3)}); // copy beyond row data
    std::string outside = SgiRle(4, {std::string("\x04\x01\x00", 3)});
    // Changes the lowest byte of the big-endian offset: 520 becomes 639, while the file has only
    // 523 bytes.
    outside[512 + 3] = '\x7F'; // row offset far past the end
    // Two rows of 4 need 8 bytes after the header, and 6 are left.
    const std::string shortVerbatim =
        SgiVerbatim({"\x01\x02\x03\x04", "\x05\x06\x07\x08"}).substr(0, 512 + 6);
    // Run-length tables for a 65535 x 65535 picture fit in a small file; the picture is refused.
    const std::string huge = SgiHeader(true, 65535, 65535, 1) + std::string(8 * 65535, '\0');
    std::string badMagic = SgiVerbatim({"\x01\x02"});
    badMagic[0] = 'x';
    for (const std::string* bad : {&runsPast, &copyPast, const_cast<const std::string*>(&outside),
                                   &shortVerbatim, &huge, const_cast<const std::string*>(&badMagic)}) {
        Sgi s = Parse(*bad);
        EXPECT_FALSE(s.pixels);
        EXPECT_TRUE(s.damaged);
    }
    // Three channels: nothing, but the sizes are still told.
    Sgi rgb = Parse(SgiHeader(false, 2, 2, 3) + std::string(12, '\x10'));
    EXPECT_FALSE(rgb.pixels);
    // An unsupported channel count is not damage, so a caller can tell the two refusals apart.
    EXPECT_FALSE(rgb.damaged);
    EXPECT_EQ(rgb.w, 2);
    EXPECT_EQ(rgb.h, 2);
}

TEST(SgiTest, ReadsFromFileAndReportsAMissingOne) {
    TempDir dir;
    WriteBytes("data/f.bw", SgiVerbatim({"\x01\x02", "\x03\x04"}));
    int w = 0, h = 0;
    // The file was written as data/f.bw; the lookup ignores case and accepts backslashes. The
    // caller owns the array and frees it with delete[].
    std::unique_ptr<unsigned char[]> px(ReadGreyImageSGI("Data\\F.bw", &w, &h));
    ASSERT_TRUE(px);
    EXPECT_EQ(px[3], 4);
    EXPECT_EQ(ReadGreyImageSGI("none.bw", &w, &h), nullptr);
}

// --- loaders into texture names -------------------------------------------------------------

class EffectLoaderTest : public TextureGlTest {
  protected:
    // Leaves the texture bound, so a test can query its parameters straight afterwards.
    static std::vector<uint8_t> Texels(unsigned int name, int* w, int* h) {
        glBindTexture(GL_TEXTURE_2D, name);
        return ReadTexture(0, w, h);
    }
};

TEST_F(EffectLoaderTest, SquareTextureIsFlippedAndNonSquareRefused) {
    TempDir dir;
    ASSERT_TRUE(WriteTestJpeg("sky.jpg", 16, 16, [](int, int y) {
        return y < 8 ? Rgb{250, 0, 0} : Rgb{0, 0, 250};
    }));
    ASSERT_TRUE(WriteFlatJpeg("wide.jpg", 32, 16, {1, 2, 3}));
    // The number is used without glGenTextures; binding an unused name creates the texture.
    EXPECT_TRUE(LoadSquareTexture("sky.jpg", 901, GL_RGB8));
    int w = 0, h = 0;
    std::vector<uint8_t> t = Texels(901, &w, &h);
    ASSERT_EQ(w, 16);
    // Index 2 is the blue byte of the first texel; the next check reads the red byte at the start
    // of the top row.
    EXPECT_GT(t[2], 200); // row 0 is the bottom of the picture (blue)
    EXPECT_GT(t[(15 * 16) * 4], 200);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);

    EXPECT_FALSE(LoadSquareTexture("wide.jpg", 902, GL_RGB8));
    // A non-square picture is reported with the same message as a file that cannot be opened.
    EXPECT_TRUE(ConsoleShows("File opening error : wide.jpg"));
    EXPECT_FALSE(LoadSquareTexture("sky.png", 903, GL_RGB8));
    EXPECT_FALSE(LoadSquareTexture("missing.jpg", 904, GL_RGB8));
    Texels(902, &w, &h);
    EXPECT_EQ(w, 0);
}

TEST_F(EffectLoaderTest, MapPreviewTextureCarriesTheMask) {
    TempDir dir;
    GLCaps.textureCompression = false;
    SetMapPreviewTerrain(HighInTheEast, 10.0f);
    ASSERT_TRUE(WriteFlatJpeg("map.jpg", 16, 16, {40, 160, 40}));
    LoadMapPreviewTexture("map.jpg", 905);
    // The mask is already stored in the texture's alpha, so the terrain function is no longer
    // needed when the texels are read.
    SetMapPreviewTerrain(nullptr, 0.0f);
    int w = 0, h = 0;
    std::vector<uint8_t> t = Texels(905, &w, &h);
    ASSERT_EQ(w, 16);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            // The border rule for n = 16 keeps rows and columns 4 to 11, since n - 5 = 11.
            bool inside = i >= 4 && i <= 11 && j >= 4 && j <= 11;
            // One texel covers 64 units. Column 8 gives x = 511 and is still east, column 9 gives
            // 447, so only columns 4 to 8 can be opaque.
            bool east = 1023 - j * 64 > 500;
            EXPECT_EQ(t[(i * 16 + j) * 4 + 3], inside && east ? 255 : 0) << i << "," << j;
        }
    EXPECT_NEAR(t[(8 * 16 + 5) * 4 + 1], 160, 6);
}

TEST_F(EffectLoaderTest, CloudTextureGetsMipmaps) {
    TempDir dir;
    GLCaps.textureCompression = false;
    ASSERT_TRUE(WriteFlatJpeg("c.jpg", 8, 8, {200, 200, 200}));
    LoadCloudTexture("c.jpg", 906);
    int w = 0, h = 0;
    std::vector<uint8_t> t = Texels(906, &w, &h);
    ASSERT_EQ(w, 8);
    // A flat picture has no differences between pixels, so the colour stays at 245 and alpha is
    // 200 x 0.75 = 150.
    EXPECT_EQ(t[0], 245);
    EXPECT_NEAR(t[3], 150, 3);
    glBindTexture(GL_TEXTURE_2D, 906);
    ReadTexture(3, &w, &h);
    EXPECT_EQ(w, 1);
    LoadCloudTexture("c.png", 907); // refused: nothing uploaded
    Texels(907, &w, &h);
    EXPECT_EQ(w, 0);
}

// Writes frames of 4 x 2 pixels. The first row is the same in each, and the second holds the frame
// number, which shows whether a frame landed in the right texture name.
void WriteCausticsFrames(int count) {
    char name[64];
    for (int i = 0; i < count; ++i) {
        snprintf(name, sizeof name, "Data/textures/animation/water/caust%02d.bw", i);
        WriteBytes(name,
                   SgiVerbatim({std::string("\x00\xFF\x00\xFF", 4), std::string(4, static_cast<char>(i))}));
    }
}

TEST_F(EffectLoaderTest, CausticsFramesFillTheirNames) {
    TempDir dir;
    GLCaps.textureCompression = false;
    WriteCausticsFrames(32);
    LoadCausticsTextures(500);
    for (unsigned int i = 0; i < 32; ++i) {
        int w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, 500 + i);
        std::vector<uint8_t> lum(8);
        ReadTexture(0, &w, &h);
        ASSERT_EQ(w, 4) << i;
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, lum.data());
        EXPECT_EQ(lum[0], 85);  // (0 + 256) / 3
        EXPECT_EQ(lum[1], 170); // (255 + 256) / 3
        // Row 1 identifies the frame: frame 2 gives 258 / 3 = 86 and frame 31 gives 95.
        EXPECT_EQ(lum[4], static_cast<int>((i + 256) * 0.33333334f));
    }
}

TEST_F(EffectLoaderTest, MissingCausticsFrameFailsTheLoad) {
    TempDir dir;
    WriteCausticsFrames(7); // 00 to 06
    // Seven good frames are not enough: the first file that is absent makes the whole load return
    // false.
    EXPECT_FALSE(LoadCausticsTextures(500));
    EXPECT_TRUE(ConsoleShows("Error: Data\\textures\\animation\\water\\caust07.bw not found"));
}

TEST_F(EffectLoaderTest, DamagedCausticsFrameStopsTheSequence) {
    TempDir dir;
    GLCaps.textureCompression = false;
    WriteCausticsFrames(32);
    // A run of 9 in a row 4 pixels wide makes frame 3 unreadable although the file exists.
    WriteBytes("Data/textures/animation/water/caust03.bw", SgiRle(4, {std::string("\x09\x01\x00", 3)}));
    // Unlike an absent file, a damaged one still lets the load return true, so the result does not
    // mean that all 32 frames are there.
    EXPECT_TRUE(LoadCausticsTextures(600));
    EXPECT_TRUE(ConsoleShows("Error: damaged SGI image: Data\\textures\\animation\\water\\caust03.bw"));
    EXPECT_TRUE(ConsoleShows("Data\\textures\\animation\\water\\caust03.bw not found"));
    int w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, 602);
    ReadTexture(0, &w, &h);
    EXPECT_EQ(w, 4);
    glBindTexture(GL_TEXTURE_2D, 603);
    ReadTexture(0, &w, &h);
    EXPECT_EQ(w, 0);
    glBindTexture(GL_TEXTURE_2D, 604);
    ReadTexture(0, &w, &h);
    // Frame 4 has a good file, but loading stopped at frame 3, so its name stays empty too.
    EXPECT_EQ(w, 0);
}

} // namespace
