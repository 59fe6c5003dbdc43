// The generator's files, read back through the program's own loaders.
#include "tests/islandgen/GeneratorTestSupport.h"
#include "foundation/FontLayout.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"
#include "textures/EffectImages.h"
#include "textures/Jpeg.h"
#include "tools/islandgen/IslandGen.h"
#include "tools/islandgen/SkyImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the generator once for the whole suite into a temporary directory, then checks what it
// wrote by loading it as the program does and measuring pixels, header bytes and settings. The
// group list is shared by the suite's run and the repeat run that must match it. Each fixture test
// first requires exit code 0 and then changes into the output directory, because the paths it
// loads are relative. JPEG pixels are copied into a picture that the measuring helpers index from
// the top row down. The command-line test stands apart, with its own directory and its own runs.
constexpr const char* kMyGroups = "settings,sky,water,font,hud,effects";

// One decoded picture, rows bottom first as loadJPG gives them.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool ok() const { return w > 0; }
    // Pixel by picture row counted from the top, as a viewer sees it.
    const unsigned char* At(int x, int rowFromTop) const {
        // Rows are stored bottom first, so the row is flipped: in a 512 by 512 picture, row 0 from
        // the top starts at pixel 511 * 512. Nothing is range-checked, so x must lie below w and
        // rowFromTop below h.
        return &rgb[(size_t(h - 1 - rowFromTop) * w + x) * 3];
    }
};

// Copies the loader's pixels into the picture's own vector and frees the loader's buffer here, so
// callers have nothing to release. A failed load shows only in ok(), which callers must test
// before reading pixels.
Picture Decode(const char* programPath) {
    Picture p;
    unsigned char* px = loadJPG(programPath, &p.w, &p.h);
    // Returns a fresh picture rather than p, so ok() is false whatever the loader left in the
    // width and height.
    if (!px) return Picture{};
    p.rgb.assign(px, px + size_t(p.w) * p.h * 3);
    FreeJPG(px);
    return p;
}

// Holds one output directory and one exit code for all its tests, since generating the files once
// is enough for tests that read them. A test that writes must use subfolders of its own, or it
// would change what the others see.
class IslandGenFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        const char* source = std::getenv("AMBER_SOURCE_DIR");
        // The final 1 replaces a value already in the environment. Without a source directory the
        // variable stays as the caller set it.
        if (source) setenv("AMBER_ENGINE_INI", (std::string(source) + "/engine.ini").c_str(), 1);
        // The exit code is stored here and asserted in SetUp, so a failed run is reported by every
        // test of the fixture.
        result_ = RunGenerator({"--out", dir_->Path(), "--only", kMyGroups});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to read
        // the output of a failed run.
        ASSERT_EQ(result_, 0);
        fs::current_path(dir_->Path());
    }
    static TempDir* dir_;
    static int result_;
};
TempDir* IslandGenFiles::dir_ = nullptr;
// Starts at a failing value, so only a completed run can let the tests through.
int IslandGenFiles::result_ = -1;

// Selects the loader a file must pass: loadJPG for Jpeg, EffectImage for Square and the SGI reader
// for Grey.
enum class Kind { Jpeg, Square, Grey };
struct Expected {
    const char* path;
    Kind kind;
    int width, height;
};

// Numbered animations are sampled here, mostly by their first and last frames, 0 and 31. Width and
// height are listed separately because the logo pictures are 512 by 256 and the dialog is 128 by
// 256.
const Expected kFiles[] = {
    {"data\\Textures\\skyboxpink\\5.jpg", Kind::Square, 512, 512},
    {"data\\Textures\\skyboxpink\\12.jpg", Kind::Square, 512, 512},
    {"data\\Textures\\skyboxpink\\34.jpg", Kind::Square, 512, 512},
    {"Data\\Textures\\sun.jpg", Kind::Square, 256, 256},
    {"Data\\Textures\\clouds.jpg", Kind::Jpeg, 512, 512},
    {"Data\\Textures\\glow.jpg", Kind::Jpeg, 256, 256},
    {"Data\\Textures\\Flares\\flare1.jpg", Kind::Jpeg, 256, 256},
    {"Data\\Textures\\Flares\\flare4.jpg", Kind::Jpeg, 256, 256},
    {"Data\\Textures\\water.jpg", Kind::Jpeg, 256, 256},
    {"Data\\Textures\\floor.JPG", Kind::Jpeg, 256, 256},
    {"Data\\Textures\\detail.jpg", Kind::Jpeg, 256, 256},
    {"Data\\textures\\animation\\water\\caust00.bw", Kind::Grey, 256, 256},
    {"Data\\textures\\animation\\water\\caust31.bw", Kind::Grey, 256, 256},
    {"Data\\textures\\animation\\water\\caust31.jpg", Kind::Jpeg, 256, 256},
    {"Data\\textures\\animation\\riple\\ripple0000.jpg", Kind::Jpeg, 256, 256},
    {"Data\\textures\\animation\\riple\\ripple0031.jpg", Kind::Jpeg, 256, 256},
    {"Data\\Textures\\font.jpg", Kind::Jpeg, 256, 256},
    {"Data\\Textures\\pricel.jpg", Kind::Jpeg, 64, 64},
    {"data\\Textures\\red.jpg", Kind::Jpeg, 64, 64},
    {"data\\textures\\loading.jpg", Kind::Square, 512, 512},
    {"data\\Textures\\hud\\mapframe.jpg", Kind::Jpeg, 256, 256},
    {"data\\Textures\\hud\\mapframealp.jpg", Kind::Jpeg, 256, 256},
    {"data\\textures\\qmark.jpg", Kind::Jpeg, 128, 128},
    {"data\\textures\\qmarkalp.jpg", Kind::Jpeg, 128, 128},
    {"data\\Textures\\logos\\dudodazoro.jpg", Kind::Jpeg, 512, 256},
    {"data\\Textures\\logos\\dudodazoroalp.jpg", Kind::Jpeg, 512, 256},
    {"data\\Textures\\aglow.jpg", Kind::Jpeg, 128, 128},
    {"data\\Textures\\rain01.jpg", Kind::Jpeg, 64, 64},
    {"data\\Textures\\rain01alp.jpg", Kind::Jpeg, 64, 64},
    {"data\\Textures\\bfly\\bfly.jpg", Kind::Jpeg, 256, 256},
    {"data\\Textures\\bfly\\bflyalp.jpg", Kind::Jpeg, 256, 256},
    {"data\\textures\\bfly\\figure0.jpg", Kind::Jpeg, 128, 128},
    {"data\\textures\\bfly\\figure2.jpg", Kind::Jpeg, 128, 128},
    {"Data\\Textures\\ui\\dialog.jpg", Kind::Jpeg, 128, 256},
};

TEST_F(IslandGenFiles, EveryFileLoadsThroughTheProgramsLoaders) {
    for (const Expected& e : kFiles) {
        SCOPED_TRACE(e.path);
        // Reset for each file, so a size left by the previous one cannot satisfy the checks below.
        int w = 0, h = 0;
        if (e.kind == Kind::Grey) {
            unsigned char* px = ReadGreyImageSGI(e.path, &w, &h);
            ASSERT_NE(px, nullptr);
            // The SGI reader's buffer is released with delete[], while loadJPG's goes back through
            // FreeJPG; the two must not be swapped.
            delete[] px;
        } else if (e.kind == Kind::Square) {
            EffectImage img;
            ASSERT_TRUE(img.Load(e.path, false));
            w = img.width;
            h = img.height;
        } else {
            unsigned char* px = loadJPG(e.path, &w, &h);
            ASSERT_NE(px, nullptr);
            FreeJPG(px);
        }
        EXPECT_EQ(w, e.width);
        EXPECT_EQ(h, e.height);
    }
}

TEST_F(IslandGenFiles, AllCaustFramesAreSingleChannelRunLengthSgi) {
    char name[80];
    for (int f = 0; f < 32; ++f) {
        std::snprintf(name, sizeof name, "data/Textures/animation/water/caust%02d.bw", f);
        std::string bytes = ReadAll(name);
        // An SGI header takes 512 bytes, so a longer file has some data after it, and the header
        // reads below stay inside the string.
        ASSERT_GT(bytes.size(), 512u) << name;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
        // SGI numbers are big-endian: bytes 1 and 218 give 1 * 256 + 218 = 474.
        EXPECT_EQ(b[0] * 256 + b[1], 474) << name; // magic
        EXPECT_EQ(b[2], 1) << name;                // run-length rows
        EXPECT_EQ(b[10] * 256 + b[11], 1) << name; // one channel
        int w = 0, h = 0;
        // Starts true, so the parser has to clear it for the check to pass.
        bool damaged = true;
        unsigned char* px = ParseGreyImageSGI(b, bytes.size(), &w, &h, &damaged);
        ASSERT_NE(px, nullptr) << name;
        EXPECT_FALSE(damaged);
        delete[] px;
    }
}

// The SGI frame and its JPEG twin show the same picture the same way up.
TEST_F(IslandGenFiles, CaustFrameSgiAndJpegAgree) {
    int w = 0, h = 0;
    unsigned char* grey = ReadGreyImageSGI("Data\\textures\\animation\\water\\caust05.bw", &w, &h);
    ASSERT_NE(grey, nullptr);
    Picture jpg = Decode("Data\\textures\\animation\\water\\caust05.jpg");
    ASSERT_TRUE(jpg.ok());
    double diff = 0;
    // Both buffers are indexed directly, without At, which relies on equal sizes and the same row
    // order. Only the first of the JPEG's three channels is compared with the grey value.
    for (int i = 0; i < w * h; ++i) diff += std::abs(int(grey[i]) - int(jpg.rgb[size_t(i) * 3]));
    delete[] grey;
    // An average of two levels out of 255 leaves room for JPEG loss.
    EXPECT_LT(diff / (w * h), 2.0);
}

// Averages over every channel byte. Both pictures must have the same size and hold pixels, since
// an empty one would divide by zero.
double MeanAbsDiff(const Picture& a, const Picture& b) {
    double d = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) d += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return d / a.rgb.size();
}

// Tiling: the step across the wrap-around edge is no bigger than a step inside the picture.
double EdgeStep(const Picture& p, bool acrossColumns) {
    // Averaged per channel: for a picture 256 rows high, the left and right columns give 256 * 3 =
    // 768 differences.
    double d = 0;
    int n = acrossColumns ? p.h : p.w;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            d += acrossColumns ? std::abs(p.At(0, i)[c] - p.At(p.w - 1, i)[c])
                               : std::abs(p.At(i, 0)[c] - p.At(i, p.h - 1)[c]);
    return d / (n * 3);
}

// The largest step between neighbouring columns (or rows) inside the picture: a seam at the
// wrap-around edge would stand out above every one of them.
double InnerStep(const Picture& p, bool acrossColumns) {
    double worst = 0;
    int n = acrossColumns ? p.h : p.w, m = acrossColumns ? p.w : p.h;
    // Starts at 1 because each line is compared with the one before it. The wrap-around pair is
    // left out, as EdgeStep measures that one.
    for (int k = 1; k < m; ++k) {
        double d = 0;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                d += acrossColumns ? std::abs(p.At(k, i)[c] - p.At(k - 1, i)[c])
                                   : std::abs(p.At(i, k)[c] - p.At(i, k - 1)[c]);
        worst = std::max(worst, d / (n * 3));
    }
    return worst;
}

TEST_F(IslandGenFiles, TilingTexturesTileAndAnimationsLoop) {
    const char* tiles[] = {"Data\\Textures\\water.jpg",
                           "Data\\Textures\\floor.JPG",
                           "Data\\Textures\\detail.jpg",
                           "Data\\Textures\\clouds.jpg",
                           "Data\\textures\\animation\\water\\caust12.jpg",
                           "Data\\textures\\animation\\riple\\ripple0012.jpg"};
    for (const char* t : tiles) {
        SCOPED_TRACE(t);
        Picture p = Decode(t);
        ASSERT_TRUE(p.ok());
        // The added 1.0 keeps compression noise from failing a nearly flat picture: an inner step
        // of 0.4 allows an edge step of 1.5, and one of 4 allows 6.
        EXPECT_LT(EdgeStep(p, true), InnerStep(p, true) * 1.25 + 1.0);
        EXPECT_LT(EdgeStep(p, false), InnerStep(p, false) * 1.25 + 1.0);
    }
    // The step from the last frame back to the first is an ordinary step of the animation.
    for (const char* fmt : {"Data\\textures\\animation\\water\\caust%02d.jpg",
                            "Data\\textures\\animation\\riple\\ripple%04d.jpg"}) {
        auto frame = [&](int i) {
            char name[96];
            std::snprintf(name, sizeof name, fmt, i);
            return Decode(name);
        };
        // Frames 31 and 0 close the loop, while 15 and 16 stand for an ordinary step. If those two
        // differ by 2 levels on average, the closing step may reach 4.
        Picture first = frame(0), last = frame(31), a = frame(15), b = frame(16);
        ASSERT_TRUE(first.ok() && last.ok() && a.ok() && b.ok());
        EXPECT_LT(MeanAbsDiff(last, first), MeanAbsDiff(a, b) * 1.5 + 1.0) << fmt;
        EXPECT_GT(MeanAbsDiff(a, b), 0.5) << fmt; // it does move
    }
}

// The sky box as the program draws it: each side picture holds two walls with the horizon on
// the middle rows, which must be the fog colour; neighbouring walls and the top meet.
TEST_F(IslandGenFiles, SkyBoxHorizonIsFogColourAndEdgesMeet) {
    Picture s34 = Decode("data\\Textures\\skyboxpink\\34.jpg"),
            s12 = Decode("data\\Textures\\skyboxpink\\12.jpg"),
            top = Decode("data\\Textures\\skyboxpink\\5.jpg");
    ASSERT_TRUE(s34.ok() && s12.ok() && top.ok());
    const int n = s34.w;
    // Turns the colour fractions into byte levels, adding 0.5 so that the conversion rounds
    // instead of truncating.
    const int fog[3] = {int(kHorizonR * 255 + 0.5f), int(kHorizonG * 255 + 0.5f),
                        int(kHorizonB * 255 + 0.5f)};
    for (const Picture* p : {&s34, &s12})
        for (int row : {n / 2 - 1, n / 2})
            for (int x = 0; x < n; x += 7)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(p->At(x, row)[c], fog[c], 3) << "row " << row << " x " << x;
    // Sums the three channel differences, so the limits of 9.0 below mean about 3 levels per
    // channel.
    auto near = [](const unsigned char* a, const unsigned char* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    double seam = 0, across = 0;
    // Both walls are followed from the horizon to the zenith, which runs up the picture in the
    // upper half and down it in the lower. With n = 512, i = 0 pairs row 255 with row 256, and i =
    // 255 pairs row 0 with row 511.
    for (int i = 0; i < n / 2; ++i) {
        // Wall 1 (upper half of 34.jpg, left edge) meets wall 2 (lower half of 12.jpg, right edge).
        seam += near(s34.At(0, n / 2 - 1 - i), s12.At(n - 1, n / 2 + i));
        // A control measurement: the same edge against a column halfway along the same wall, at
        // the same heights.
        across += near(s34.At(0, n / 2 - 1 - i), s34.At(n / 2, n / 2 - 1 - i));
    }
    EXPECT_LT(seam / (n / 2), 9.0);
    EXPECT_GT(across, seam); // the comparison could tell a wrong pairing apart
    // Zenith edge of wall 1 meets the top picture's top row, run in the other direction.
    double topSeam = 0;
    for (int x = 0; x < n; ++x) topSeam += near(s34.At(x, 0), top.At(n - 1 - x, 0));
    EXPECT_LT(topSeam / n, 9.0);
}

TEST_F(IslandGenFiles, FontCellsHoldTheirGlyphs) {
    Picture font = Decode(kFontImage);
    ASSERT_TRUE(font.ok());
    // Sums the brightness of one glyph's cell, leaving out its last column, whose brightest value
    // goes to guardMax instead. The character must occur in kFontCharacters, because its position
    // there gives the column and row.
    auto cellInk = [&](char ch, int* guardMax) {
        int j = int(std::strchr(kFontCharacters, ch) - kFontCharacters);
        int col = j % kFontColumns, row = j / kFontColumns;
        // The font's height need not divide evenly by its rows. If 256 pixels held ten rows, the
        // first cell would cover 0 to 24 and the second would start at 26, so pixel row 25, which
        // straddles both, would count for neither.
        int x0 = col * font.w / kFontColumns, y0 = int(row * font.h / float(kFontRows) + 0.5f);
        int y1 = int((row + 1) * font.h / float(kFontRows));
        long ink = 0;
        *guardMax = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x0 + font.w / kFontColumns; ++x) {
                int v = font.At(x, y)[0];
                if (x == x0 + font.w / kFontColumns - 1)
                    *guardMax = std::max(*guardMax, v);
                else
                    ink += v;
            }
        return ink;
    };
    int guard = 0;
    // Limits are sums of brightness, so 3000 equals about twelve fully lit pixels. 1 << 30 is in
    // effect no upper limit, and the 300 allowed for a space leaves room for a little compression
    // noise.
    struct Case {
        char ch;
        long minInk, maxInk;
    } cases[] = {{'a', 3000, 1 << 30}, {'W', 4000, 1 << 30}, {'@', 4000, 1 << 30},
                 {'?', 1500, 1 << 30}, {'.', 100, 6000},     {' ', 0, 300}};
    for (const Case& c : cases) {
        long ink = cellInk(c.ch, &guard);
        EXPECT_GE(ink, c.minInk) << "'" << c.ch << "'";
        EXPECT_LE(ink, c.maxInk) << "'" << c.ch << "'";
        EXPECT_LT(guard, 48) << "'" << c.ch << "' bleeds into the next cell's sampling window";
    }
    int g1 = 0, g2 = 0;
    EXPECT_GT(cellInk('m', &g1), cellInk('l', &g2) * 3 / 2); // distinct glyphs, not one blob
}

TEST_F(IslandGenFiles, SettingsFilesHoldTheirKeys) {
    // The -1 passed here and below equals none of the expected values, so getting it back fails
    // the check, even for rain, where 0 is expected.
    EXPECT_FLOAT_EQ(GetIniValue("wlevel", "ted_map.ini", -1.0f), 16.0f);
    char sky[128] = {};
    ASSERT_TRUE(ReadIniString(sky, sizeof sky, "skybox", "data\\map.ini"));
    EXPECT_STREQ(sky, "data\\Textures\\skyboxpink");
    EXPECT_FLOAT_EQ(GetIniValue("rain", "data\\map.ini", -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(GetIniValue("BFlies", "data\\map.ini", -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GetIniValue("logo_size_y", "data\\oemlogo.ini", -1.0f), 25.0f);
    // The shipped engine.ini is copied byte for byte (its integrity sums depend on it).
    const char* source = std::getenv("AMBER_SOURCE_DIR");
    if (source) {
        EXPECT_EQ(ReadAll("engine.ini"), ReadAll(std::string(source) + "/engine.ini"));
    }
    char debug[32] = {};
    ASSERT_TRUE(ReadIniString(debug, sizeof debug, "debug_mode", "engine.ini"));
    EXPECT_STRNE(debug, "oryx");
}

// The repeat run passes no seed, just like the suite's run, so both use the default. Both new
// trees go into subfolders of the shared directory and leave the suite's own files as they were.
TEST_F(IslandGenFiles, SameSeedGivesSameBytesOtherSeedAnotherSky) {
    std::string again = dir_->Path() + "/again", other = dir_->Path() + "/other";
    ASSERT_EQ(RunGenerator({"--out", again, "--only", kMyGroups}), 0);
    ASSERT_EQ(RunGenerator({"--out", other, "--seed", "2", "--only", "sky"}), 0);
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file()) continue;
        // The path below the repeat folder is looked up under the suite's directory, so
        // again/data/x is compared with data/x.
        fs::path rel = fs::relative(entry.path(), again);
        ASSERT_TRUE(fs::exists(fs::path(dir_->Path()) / rel)) << rel;
        EXPECT_EQ(ReadAll(entry.path()), ReadAll(fs::path(dir_->Path()) / rel)) << rel;
        ++compared;
    }
    // Guards against a walk that finds few files or none, in which case the comparisons above
    // would prove little.
    EXPECT_GT(compared, 100);
    EXPECT_NE(ReadAll(other + "/data/Textures/skyboxpink/34.jpg"),
              ReadAll(again + "/data/Textures/skyboxpink/34.jpg"));
}

TEST(IslandGenCommandLine, UsageAndWriteErrorsGiveNonZeroExits) {
    TempDir dir;
    // A plain file in the way makes creating the output folder fail even for a user whom
    // permission bits would not stop.
    dir.Write("blocker", "a file where a folder should go");
    // Exit code 2 stands for arguments that are missing or malformed, 1 for output that cannot be
    // written, and 0 for success.
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"--out"}, 2},
        {{"--out", "x", "--seed", "-3"}, 2},
        {{"--out", "x", "--seed", "12abc"}, 2},
        {{"--out", "x", "--only", "nosuchgroup"}, 2},
        {{"--out", dir.Path() + "/blocker", "--only", "font"}, 1},
        {{"--out", dir.Path() + "/blocker/inner", "--only", "sky"}, 1},
        {{"--out", dir.Path() + "/fine", "--only", "font"}, 0},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(RunGenerator(c.args), c.code) << joined;
    }
    // The successful case must also have left its file behind, not just returned 0.
    EXPECT_TRUE(fs::exists(dir.Path() + "/fine/Data/Textures/font.jpg"));
}

} // namespace
