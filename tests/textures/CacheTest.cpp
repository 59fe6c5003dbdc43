// The compressed texture cache: round trips, stale and damaged files.
#include "TextureFiles.h"
#include "support/TempDir.h"

#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "textures/TextureCache.h"
#include "textures/TextureRegistry.h"

#include <gtest/gtest.h>

namespace {

constexpr int kDxt1 = 0x83F0; // GL_COMPRESSED_RGB_S3TC_DXT1_EXT

// DXT1 stores blocks of 4 x 4 texels in 8 bytes each, and partial blocks count as whole ones: 16 x
// 16 takes 128 bytes and 1 x 1 still takes 8.
int Dxt1Size(int w, int h) {
    return ((w + 3) / 4) * ((h + 3) / 4) * 8;
}

// A DXT1 chain from side x side down to 1 x 1.
std::string CacheChain(int side, int kind = 1, int format = kDxt1) {
    // The file starts with 12 bytes: tag, kind and format. Each level then has its own 12 byte
    // header of width, height and size, followed by its data. The offsets in the damage tests rely
    // on this layout.
    std::string s = "cctf";
    PutInt32(&s, kind);
    PutInt32(&s, format);
    // The loop ends after writing the 1 x 1 level, so the side should be a power of two: 16 gives
    // the five levels 16, 8, 4, 2 and 1.
    for (int n = side;; n /= 2) {
        PutInt32(&s, n);
        PutInt32(&s, n);
        PutInt32(&s, Dxt1Size(n, n));
        s.append(static_cast<size_t>(Dxt1Size(n, n)), static_cast<char>(n & 0x7F));
        if (n == 1) break;
    }
    return s;
}

CacheParse Parse(const std::string& bytes, int skip, CompressedImage* image) {
    return ParseCompressedImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), skip,
                                image);
}

TEST(CacheTest, CacheNames) {
    EXPECT_EQ(CompressedCacheName("Data\\water.jpg"), "Data\\water.cct");
    EXPECT_EQ(CompressedCacheName("lm3.cct"), "lm3.cct");
    // A name without an extension has no cache name and gives an empty string, as does the 300
    // letter name below.
    EXPECT_EQ(CompressedCacheName("abc"), "");
    EXPECT_EQ(CompressedCacheName(std::string(300, 'a').c_str()), "");
}

// Side 64 with skip 2 drops 64 and then 32, leaving 16 and five levels. Side 32 with skip 2 also
// ends at 16, because dropping the 32 level already stops the skipping.
struct SkipCase {
    int side, skip;
    int firstSide, levels;
};

// The skip stops after the first level of 32 texels or less.
TEST(CacheTest, LevelSkipping) {
    const SkipCase cases[] = {
        {256, 0, 256, 9}, {256, 1, 128, 8}, {256, 2, 64, 7}, {64, 2, 16, 5},
        {32, 2, 16, 5},   {32, 1, 16, 5},   {512, 4, 32, 6}, {16, 3, 8, 4},
    };
    for (const auto& c : cases) {
        CompressedImage image;
        ASSERT_EQ(Parse(CacheChain(c.side, 3), c.skip, &image), CacheParse::Ok)
            << c.side << " skip " << c.skip;
        EXPECT_EQ(image.kind, 3);
        EXPECT_EQ(image.internalFormat, kDxt1);
        ASSERT_EQ(static_cast<int>(image.levels.size()), c.levels) << c.side << " skip " << c.skip;
        EXPECT_EQ(image.levels[0].width, c.firstSide) << c.side << " skip " << c.skip;
        EXPECT_EQ(image.levels.back().width, 1);
    }
}

TEST(CacheTest, ForeignDamagedAndTruncatedFiles) {
    std::string chain = CacheChain(16);
    CompressedImage image;
    EXPECT_EQ(Parse("cctx" + chain.substr(4), 0, &image), CacheParse::NotCache);
    // A file too short to hold the tag counts as foreign, not as damaged.
    EXPECT_EQ(Parse("cc", 0, &image), CacheParse::NotCache);

    // Cut at a level's end or inside the next record's header: a short chain is made again.
    const size_t third = 12 + (12 + 128) + (12 + 32);
    std::string atBoundary = chain.substr(0, third), inHeader = chain.substr(0, third + 6);

    std::string oversize = chain;
    // The two low bytes of the size field become 0x0140, which is 320, while the level needs 128.
    oversize[12 + 8] = '\x40'; // level 0 claims 0x40 + ... bytes: more than a 16x16 DXT1 level
    oversize[12 + 9] = '\x01';
    std::string pastEnd = chain.substr(0, 12 + 12 + 100); // level 0 needs 128 bytes, file has 100
    std::string negative = chain;
    negative[12 + 3] = '\x80'; // negative width
    std::string headerOnly = chain.substr(0, 12);
    for (const std::string* bad : {&oversize, &pastEnd, &negative, &headerOnly, &atBoundary, &inHeader})
        EXPECT_EQ(Parse(*bad, 0, &image), CacheParse::Damaged);
    // Damage inside a skipped level counts too.
    EXPECT_EQ(Parse(pastEnd, 1, &image), CacheParse::Damaged);
}

using CacheGlTest = TextureGlTest;

TEST_F(CacheGlTest, StoreAndReadRoundTrip) {
    TempDir dir;
    // The cache is written in developer mode only, as the next test shows.
    DeveloperMode(true);
    ASSERT_TRUE(WriteFlatJpeg("tex.jpg", 256, 256, {200, 30, 30}));
    unsigned int id = LoadTexture("tex.jpg");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(FsExists("tex.cct"));
    EXPECT_TRUE(ConsoleShows("  Storing tex.cct"));

    std::string bytes = ReadBytes("tex.cct");
    CompressedImage image;
    ASSERT_EQ(Parse(bytes, 0, &image), CacheParse::Ok);
    EXPECT_EQ(image.kind, 1);
    EXPECT_EQ(image.levels.size(), 9u);

    GLuint other = 0;
    // A separate texture object makes sure that the texels read back came from the cache and not
    // from the upload done by LoadTexture.
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    int kind = 0;
    // The image name is mapped to its cache, so asking for tex.jpg reads tex.cct.
    ASSERT_TRUE(ReadCompressedImageFromDisk("tex.jpg", &kind));
    EXPECT_EQ(kind, 1);
    int w = 0, h = 0;
    std::vector<uint8_t> texels = ReadTexture(0, &w, &h);
    EXPECT_EQ(w, 256);
    ASSERT_FALSE(texels.empty());
    // JPEG and DXT1 both lose precision, hence the wide tolerance.
    EXPECT_NEAR(texels[0], 200, 12);
    EXPECT_NEAR(texels[1], 30, 12);
    ReadTexture(8, &w, &h);
    EXPECT_EQ(w, 1);
    glDeleteTextures(1, &other);
}

TEST_F(CacheGlTest, NothingIsWrittenOutsideDeveloperMode) {
    TempDir dir;
    DeveloperMode(false);
    ASSERT_TRUE(WriteFlatJpeg("tex.jpg", 64, 64, {10, 200, 30}));
    EXPECT_NE(LoadTexture("tex.jpg"), 0u);
    EXPECT_FALSE(FsExists("tex.cct"));
}

TEST_F(CacheGlTest, DamagedOrForeignCacheIsRefusedWithoutUpload) {
    TempDir dir;
    std::string chain = CacheChain(16);
    WriteBytes("good.cct", chain);
    GLuint good = 0;
    glGenTextures(1, &good);
    glBindTexture(GL_TEXTURE_2D, good);
    // Shows first that the undamaged chain is accepted by this driver, so the refusals below come
    // from the changes made to the files. The kind pointer may be null.
    ASSERT_TRUE(ReadCompressedImageFromDisk("good.cct", nullptr));
    glDeleteTextures(1, &good);
    // Clears the count left by the good texture, so that the final check for 0 bytes speaks for
    // the refused files alone.
    ResetTextureRegistry();
    WriteBytes("bad.cct", chain.substr(0, 12 + 12 + 50));
    WriteBytes("other.cct", CacheChain(16, 1, 0x1234)); // a format this driver does not know
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    int kind = -1;
    EXPECT_FALSE(ReadCompressedImageFromDisk("bad.cct", &kind));
    EXPECT_FALSE(ReadCompressedImageFromDisk("other.cct", &kind));
    EXPECT_TRUE(ConsoleShows("Error: damaged texture cache: bad.cct"));
    // A refused file leaves the caller's kind as it was.
    EXPECT_EQ(kind, -1);
    int w = 0, h = 0;
    ReadTexture(0, &w, &h);
    // A width of 0 means that level 0 was never given an image, so nothing was uploaded before the
    // refusal.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(GetTextureMemoryBytes(), 0);
    glDeleteTextures(1, &t);
}

} // namespace
