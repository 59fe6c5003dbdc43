// The texture registry: loading once, alpha companions, reloads and statistics.
#include "TextureFiles.h"
#include "support/TempDir.h"

#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "textures/TextureRegistry.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <cstdio>
#include <string>

namespace {

// The tests write small JPEGs into a temporary directory, load them with LoadTexture, and check
// the id, the alpha kind, the registry count, the console lines and the texels read back from GL.
// TextureGlTest starts each test with a fresh registry; a test that needs the files consulted
// again for a known path calls ResetTextureRegistry itself, because a registered path is answered
// without touching them. Deleting, rewriting or backdating a file between two loads shows which
// source the second one used. Texture compression is on unless a test clears it before loading.
class RegistryTest : public TextureGlTest {
  protected:
    // Texel (x, y) of level 0 of texture `id`, rows bottom first.
    static std::array<uint8_t, 4> Texel(unsigned int id, int x, int y, int* w = nullptr) {
        glBindTexture(GL_TEXTURE_2D, id);
        int tw = 0, th = 0;
        std::vector<uint8_t> t = ReadTexture(0, &tw, &th);
        if (w) *w = tw;
        // An empty read-back becomes a zero texel, so it fails the colour checks instead of
        // indexing past the end of the vector.
        if (t.empty()) return {0, 0, 0, 0};
        // Rows are tightly packed at four bytes a texel: in a 16-wide texture, (13, 5) starts at
        // byte (5 * 16 + 13) * 4 = 372.
        const uint8_t* p = &t[(static_cast<size_t>(y) * tw + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(RegistryTest, SamePathTwiceReturnsFirstResultWithoutFiles) {
    TempDir dir;
    ASSERT_TRUE(WriteFlatJpeg("t.jpg", 8, 8, {1, 2, 3}));
    int kind = 0;
    unsigned int first = LoadTexture("t.jpg", &kind, 0);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(kind, kAlphaColour);
    // With the file gone, a second successful load can only be answered from the registry.
    ASSERT_TRUE(FsDelete("t.jpg"));
    kind = 0;
    EXPECT_EQ(LoadTexture("t.jpg", &kind, 777), first); // another id asked for: still the first
    EXPECT_EQ(kind, kAlphaColour);
    EXPECT_EQ(LoadTexture("t.jpg", 778u), kAlphaColour);
    EXPECT_EQ(LoadTexture("T.jpg"), 0u); // exact, case-sensitive match; the file is gone
    EXPECT_EQ(GetRegisteredTextureCount(), 1);
}

// The form with a path and an id, whatever number the id is written as: 0 asks for a new name.
TEST_F(RegistryTest, APlainIdIsAnIdAndZeroAsksForANewName) {
    // A literal 0 converts to int and to a null pointer alike, so overload choice is pinned at
    // compile time. The calls inside decltype are never run.
    static_assert(std::is_same_v<decltype(LoadTexture("", 0)), int>, "0 is an id, not a kind pointer");
    static_assert(std::is_same_v<decltype(LoadTexture("", 14u)), int>);
    static_assert(std::is_same_v<decltype(LoadTexture("", static_cast<int*>(nullptr))), unsigned int>);
    TempDir dir;
    ASSERT_TRUE(WriteFlatJpeg("u.jpg", 8, 8, {1, 2, 3}));
    ASSERT_TRUE(WriteFlatJpeg("v.jpg", 8, 8, {4, 5, 6}));
    // This form returns the kind, not the id, so the name it made has to be fetched by the
    // one-argument call that follows.
    EXPECT_EQ(LoadTexture("u.jpg", 0), kAlphaColour);
    const unsigned int made = LoadTexture("u.jpg");
    EXPECT_NE(made, 0u) << "a new name was made and registered";
    EXPECT_EQ(LoadTexture("v.jpg", 612), kAlphaColour);
    EXPECT_EQ(LoadTexture("v.jpg"), 612u);
}

TEST_F(RegistryTest, ArtTexturesAreNeverRegistered) {
    TempDir dir;
    FsCreateDirectories("arttex");
    ASSERT_TRUE(WriteFlatJpeg("arttex/a.jpg", 8, 8, {9, 9, 9}));
    EXPECT_NE(LoadTexture("arttex/a.jpg"), 0u);
    EXPECT_EQ(GetRegisteredTextureCount(), 0);
    ASSERT_TRUE(FsDelete("arttex/a.jpg"));
    EXPECT_EQ(LoadTexture("arttex/a.jpg"), 0u); // loaded again, so the missing file shows
}

TEST_F(RegistryTest, FailuresAndOverlongPaths) {
    TempDir dir;
    int kind = -1;
    EXPECT_EQ(LoadTexture("missing.jpg", &kind, 0), 0u);
    // The two failures differ in kind: a missing file gives id 0 with kAlphaColour, the
    // 304-character path below gives id 0 with kAlphaNone. Neither takes a registry slot.
    EXPECT_EQ(kind, kAlphaColour);
    EXPECT_TRUE(ConsoleShows("  Loading original jpeg: missing.jpg"));
    EXPECT_TRUE(ConsoleShows("Error loading texture: missing.jpg"));
    std::string longPath(300, 'x');
    longPath += ".jpg";
    EXPECT_EQ(LoadTexture(longPath.c_str(), &kind, 0), 0u);
    EXPECT_EQ(kind, kAlphaNone);
    EXPECT_EQ(GetRegisteredTextureCount(), 0);
}

TEST_F(RegistryTest, OverflowKeepsLoadingWithoutRegistering) {
    TempDir dir;
    ASSERT_TRUE(WriteFlatJpeg("one.jpg", 1, 1, {50, 50, 50}));
    // The picture is encoded once and its bytes copied under each name, as only the paths have to
    // differ.
    std::string bytes = ReadBytes("one.jpg");
    char name[32];
    // The bound is inclusive, so one more file is loaded than the registry holds: with 256 slots
    // the names run from t000 to t256. The last load must still return a texture.
    for (int i = 0; i <= kTextureRegistrySize; ++i) {
        snprintf(name, sizeof name, "t%03d.jpg", i);
        WriteBytes(name, bytes);
        ASSERT_NE(LoadTexture(name), 0u) << name;
    }
    EXPECT_EQ(GetRegisteredTextureCount(), kTextureRegistrySize);
    EXPECT_TRUE(ConsoleShows("  Texture registry overflow"));
    // After the loop, name still holds the last path, the one that found no slot.
    unsigned int a = LoadTexture(name), b = LoadTexture(name);
    EXPECT_NE(a, b); // the 257th is loaded anew each time
}

struct CompanionCase {
    std::vector<const char*> companions; // written beside tree.jpg
    int kind;
    // Apart from -1 this is a position in companions, not a texel value: 0 expects the alpha of
    // the first file written (68), 1 that of the second (136).
    int alpha; // expected alpha texel (-1: opaque colour only)
};

TEST_F(RegistryTest, AlphaCompanionsInOrder) {
    const CompanionCase cases[] = {
        {{"treealp.jpg"}, kAlphaAlpha, 0},
        {{"tree_alp.jpg"}, kAlphaAlpha, 0},
        {{"treeopa.jpg"}, kAlphaOpacity, 0},
        {{"tree_opa.jpg"}, kAlphaOpacity, 0},
        {{}, kAlphaColour, -1},
        {{"treealp.jpg", "tree_opa.jpg"}, kAlphaAlpha, 0},
        {{"tree_opa.jpg", "treeopa.jpg"}, kAlphaOpacity, 1}, // "opa" before "_opa"
    };
    for (const auto& c : cases) {
        TempDir dir;
        // Each case loads tree.jpg again; without the reset the later ones would get the first
        // case's texture back. The new directory likewise keeps one case's companions from the
        // next.
        ResetTextureRegistry();
        ASSERT_TRUE(WriteFlatJpeg("tree.jpg", 8, 8, {200, 100, 50}));
        int value = 0;
        // The first companion has red 68 and the next 136, far enough apart to tell which one was
        // used despite the tolerance of 12. Green and blue are 0, so an alpha near 68 or 136 also
        // shows that it comes from red, not from a grey mix.
        for (const char* name : c.companions)
            WriteFlatJpeg(name, 8, 8, {static_cast<uint8_t>(value ? 136 : 68), 0, 0}), ++value;
        int kind = 0;
        unsigned int id = LoadTexture("tree.jpg", &kind, 0);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(kind, c.kind);
        auto t = Texel(id, 3, 3);
        // JPEG and texture compression both lose precision, so colours are compared within a
        // margin.
        EXPECT_NEAR(t[0], 200, 12);
        if (c.alpha < 0)
            EXPECT_EQ(t[3], 255);
        else
            EXPECT_NEAR(t[3], c.alpha ? 136 : 68, 12) << c.companions[0];
    }
}

// An 8x8 alpha image (left half clear, right opaque) over a 16x16 colour image.
TEST_F(RegistryTest, AlphaImageIsRescaledToColourSize) {
    TempDir dir;
    ASSERT_TRUE(WriteFlatJpeg("leaf.jpg", 16, 16, {30, 180, 30}));
    ASSERT_TRUE(WriteTestJpeg("leaf_alp.jpg", 8, 8, [](int x, int) {
        return x < 4 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    }));
    int kind = 0, w = 0;
    unsigned int id = LoadTexture("leaf.jpg", &kind, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(kind, kAlphaAlpha);
    // Doubling the width moves the edge from x = 4 to x = 8. Columns 2 and 13 lie well to either
    // side of it, clear of the blending there.
    EXPECT_LT(Texel(id, 2, 5, &w)[3], 40);
    EXPECT_GT(Texel(id, 13, 5)[3], 215);
    EXPECT_EQ(w, 16);
    EXPECT_TRUE(ConsoleShows("  Scaling texture leaf_alp.jpg to 16x16 . . . OK"));
}

TEST_F(RegistryTest, CacheUseAndStaleness) {
    TempDir dir;
    DeveloperMode(true);
    ASSERT_TRUE(WriteFlatJpeg("w.jpg", 16, 16, {220, 20, 20}));
    unsigned int red = LoadTexture("w.jpg");
    ASSERT_NE(red, 0u);
    ASSERT_TRUE(FsExists("w.cct"));

    // A fresh cache wins over a changed source; a stale one loses and is rewritten.
    ASSERT_TRUE(WriteFlatJpeg("w.jpg", 16, 16, {20, 20, 220}));
    // Backdating the source by 100 seconds leaves the cache just written the newer of the two, so
    // the load still gives red although w.jpg is now blue.
    Touch("w.jpg", -100);
    ResetTextureRegistry();
    EXPECT_NEAR(Texel(LoadTexture("w.jpg"), 4, 4)[0], 220, 16);

    // Now the cache is 200 seconds old and the source 100, so the source wins and the blue
    // channel, index 2, is the high one.
    Touch("w.cct", -200);
    ResetTextureRegistry();
    EXPECT_NEAR(Texel(LoadTexture("w.jpg"), 4, 4)[2], 220, 16);
    double jpg = 0, cct = 0;
    ASSERT_TRUE(FsModificationTime("w.jpg", &jpg));
    ASSERT_TRUE(FsModificationTime("w.cct", &cct));
    // A cache left at its old time would be 100 seconds behind the source here, so this proves
    // that the load rewrote it.
    EXPECT_GE(cct, jpg);

    // Without its source the cache is used, and a ".cct" path is read directly.
    ASSERT_TRUE(FsDelete("w.jpg"));
    ResetTextureRegistry();
    EXPECT_NEAR(Texel(LoadTexture("w.jpg"), 4, 4)[2], 220, 16);
    int kind = 0;
    EXPECT_NE(LoadTexture("w.cct", &kind, 0), 0u);
    EXPECT_EQ(kind, kAlphaColour);
}

TEST_F(RegistryTest, ReloadCyclesQualityAndShrinksCachedTextures) {
    TempDir dir;
    DeveloperMode(true);
    ASSERT_TRUE(WriteFlatJpeg("q.jpg", 128, 128, {90, 90, 90}));
    unsigned int id = LoadTexture("q.jpg");
    ASSERT_NE(id, 0u);
    // Each ReloadTextures(true) steps the quality 0, 1, 2 and back to 0, and the width is 128
    // halved that many times. The texels are read through the id from the first load, so a reload
    // has to refill the same GL name.
    const int expectWidth[] = {64, 32, 128}; // 1/2, 1/4, Full
    for (int i = 0; i < 3; ++i) {
        ReloadTextures(true);
        EXPECT_EQ(GetTextureQuality(), (i + 1) % 3);
        int w = 0;
        Texel(id, 0, 0, &w);
        EXPECT_EQ(w, expectWidth[i]);
    }
    EXPECT_TRUE(ConsoleShows("Reloading textures . . . 1/2 of full"));
    EXPECT_TRUE(ConsoleShows("Reloading textures . . . 1/4 of full"));
    EXPECT_TRUE(ConsoleShows("Reloading textures . . . Full"));
    // Passing false reloads at the current quality without stepping it.
    ReloadTextures(false);
    EXPECT_EQ(GetTextureQuality(), 0);
    EXPECT_EQ(GetRegisteredTextureCount(), 1);
    EXPECT_EQ(LoadTexture("q.jpg"), id);
}

TEST_F(RegistryTest, StatsComputedOnFirstCallThenEvery101st) {
    TempDir dir;
    ASSERT_TRUE(WriteFlatJpeg("s.jpg", 4, 4, {1, 1, 1}));
    ASSERT_NE(LoadTexture("s.jpg"), 0u);
    EXPECT_STREQ(GetTextureStats(), "TexStat 1/1");
    ASSERT_TRUE(WriteFlatJpeg("s2.jpg", 4, 4, {1, 1, 1}));
    ASSERT_NE(LoadTexture("s2.jpg"), 0u);
    // These are calls 2 to 101. They repeat the stored text although a second texture is
    // registered by now; call 102 is the first to count it.
    for (int i = 0; i < 100; ++i) ASSERT_STREQ(GetTextureStats(), "TexStat 1/1") << i;
    EXPECT_STREQ(GetTextureStats(), "TexStat 2/2");
}

TEST_F(RegistryTest, MemoryCounter) {
    TempDir dir;
    ASSERT_TRUE(WriteFlatJpeg("m.jpg", 64, 32, {1, 1, 1}));
    ASSERT_NE(LoadTexture("m.jpg"), 0u);
    // 64 * 32 = 2048, times 3.99 and 0.25 gives 2042.88, which the cast cuts to 2042.
    EXPECT_EQ(GetTextureMemoryBytes(), static_cast<int>(64 * 32 * 3.99f * 0.25f));
}

// Without texture compression the texture is plain RGB, and no cache can be read back from it.
TEST_F(RegistryTest, UncompressedWithoutTheCapability) {
    TempDir dir;
    DeveloperMode(true);
    // This must come before the load, since SetUp has switched compression on.
    GLCaps.textureCompression = false;
    ASSERT_TRUE(WriteFlatJpeg("u.jpg", 16, 16, {10, 20, 30}));
    unsigned int id = LoadTexture("u.jpg");
    ASSERT_NE(id, 0u);
    // Starting at 1 makes the check fail if the query writes nothing.
    GLint compressed = 1;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    EXPECT_EQ(compressed, 0);
    EXPECT_FALSE(FsExists("u.cct"));
}

} // namespace
