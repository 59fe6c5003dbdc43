// Vertex welding: the weld rule, the fast form against the full search, and the caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "platform/fs/Fs.h"
#include "render/Welding.h"
#include "support/TempDir.h"

namespace {

// Fills 13 floats: position, normal, first texture pair, a zero lightmap pair and white. At 4
// bytes each that is the 52-byte record the cache sizes below count on.
PipelineVertex V(float x, float y, float z, float nx = 0, float ny = 0, float nz = 1, float u = 0,
                 float v = 0) {
    return {x, y, z, nx, ny, nz, u, v, 0, 0, 1, 1, 1};
}

// Finds the text anywhere within a line, in any slot. Older messages match too, so a test clears
// the console before asking about a new run.
bool ConsoleHas(const std::string& text) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::string(ConsoleLine(i)).find(text) != std::string::npos) return true;
    return false;
}

// The console messages are how these tests tell a fresh weld from a cache hit, so each test starts
// with an empty console.
class WeldingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ForceConsoleWindow(true);
        ClearConsole();
    }
    void TearDown() override { ForceConsoleWindow(false); }
    TempDir dir_;
};

TEST(WeldRule, ColoursIgnoredNormalsAboveTwoTenthsFirstCornerKept) {
    PipelineVertex a = V(1, 2, 3), b = V(1, 2, 3);
    b.r = 0.2f;
    PipelineVertex c = V(1, 2, 3, 1, 0, 0);             // 90 degrees from a
    PipelineVertex d = V(1, 2, 3, 0.8660254f, 0, 0.5f); // dot 0.5 with a
    PipelineVertex e = V(1, 2, 3, 0, 0, 1, 0.5f);       // other texture coordinates
    PipelineVertex f = V(1, 2, 3);
    f.v1 = 1; // other lightmap coordinates
    const PipelineVertex in[] = {a, b, c, d, e, f};
    std::vector<PipelineVertex> unique;
    std::vector<int> indices;
    // a becomes vertex 0 and b, differing only in colour, joins it. c has dot 0 with a and becomes
    // 1. d would fit both a (0.5) and c (0.87) and goes to a, the earliest match rather than the
    // closest. e and f differ in coordinates and become 2 and 3.
    WeldVertices(in, 6, unique, indices);
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 1, 0, 2, 3}));
    EXPECT_FLOAT_EQ(unique[0].nz, 1); // the first corner's normal stays
    EXPECT_FLOAT_EQ(unique[0].r, 1);
}

TEST(WeldRule, FastFormEqualsTheFullSearch) {
    // Many exact duplicates with varied normals, signed zeros and a NaN, in random order.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 40), normal(0, 5);
    // The weld rule is not transitive: (0.6, 0, 0.8) fits both (0, 0, 1) and (1, 0, 0), which do
    // not fit each other, so the result depends on input order. (0, 0.15, 0.9887) and (0, 1, 0)
    // have dot 0.15, just under the limit.
    const Vector3 normals[] = {{0, 0, 1},       {0, 0, -1},          {1, 0, 0},
                               {0.6f, 0, 0.8f}, {0, 0.15f, 0.9887f}, {0, 1, 0}};
    std::vector<PipelineVertex> in;
    for (int i = 0; i < 5000; ++i) {
        const int p = pick(rng);
        const Vector3 n = normals[normal(rng)];
        in.push_back(V(float(p % 7), p == 3 ? -0.0f : 0.0f, float(p / 7), n.x, n.y, n.z, float(p % 3)));
    }
    // A NaN compares unequal even to its own copy, while the bytes of the two are the same. Both
    // forms must treat this pair alike.
    in[17].x = std::nanf("");
    in[18] = in[17];
    std::vector<PipelineVertex> fastUnique, slowUnique;
    std::vector<int> fast, slow;
    WeldVertices(in.data(), int(in.size()), fastUnique, fast);
    WeldVerticesQuadratic(in.data(), int(in.size()), slowUnique, slow);
    EXPECT_EQ(fast, slow);
    ASSERT_EQ(fastUnique.size(), slowUnique.size());
    // Comparing bytes lets the NaN positions match and also shows that both forms kept the same
    // first corner.
    EXPECT_EQ(memcmp(fastUnique.data(), slowUnique.data(), fastUnique.size() * sizeof(PipelineVertex)), 0);
    // 41 positions times 6 normals, plus the two NaN corners, make at most 248 different vertices,
    // so a result under 400 proves that welding took place.
    EXPECT_LT(fastUnique.size(), 400u);
}

TEST_F(WeldingTest, SharedEdgeWeldsToFourAndTheCachesAreUsedNextTime) {
    const PipelineVertex quad[] = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 1, 0), V(1, 0, 0), V(1, 1, 0)};
    PipelineVertex work[6];
    std::copy(quad, quad + 6, work);
    int count = 6;
    list<int> indices;
    IndexVertices(work, count, indices, "m5.00o.qgf");
    EXPECT_TRUE(ConsoleHas("  Indexing . . ."));
    // 4 of 6 vertices remain: 66.67 percent, cut to 66.
    EXPECT_TRUE(ConsoleHas("  comp ratio = 66 / 4"));
    ASSERT_EQ(count, 4);
    ASSERT_EQ(indices.Count(), 6);
    const int want[] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], want[i]);
    // The vertex file is a 4-byte count and four records, 212 bytes. The index file is a 4-byte
    // element size and six 4-byte indices, 28 bytes.
    EXPECT_EQ(FsFileSize("m5.00o.cbb"), 4 + 4 * 52);
    EXPECT_EQ(FsFileSize("m5.00o.cbi"), 4 + 6 * 4);

    ClearConsole();
    // The first call welded the array in place, so the six original corners are put back before
    // the second.
    std::copy(quad, quad + 6, work);
    count = 6;
    IndexVertices(work, count, indices, "m5.00o.qgf");
    EXPECT_FALSE(ConsoleHas("Indexing"));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(indices.Count(), 6);
    EXPECT_FLOAT_EQ(work[3].x, 1);
    EXPECT_FLOAT_EQ(work[3].y, 1);
}

// Damaged or foreign caches are not trusted: the welding runs again and rewrites them.
struct CacheDamage {
    // The functions take no arguments and work on w.cbb and w.cbi, so a mesh named w.qgf must have
    // been indexed before one is applied.
    const char* name;
    void (*apply)();
};
void Overwrite(const char* path, const std::string& bytes) {
    FsReplaceFile(path, bytes.data(), bytes.size());
}
std::string ReadAll(const char* path) {
    std::string s;
    FILE* f = FsOpen(path, "rb");
    // A file that cannot be opened reads as an empty string.
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}
const CacheDamage kCacheDamage[] = {
    {"indices with element size 2",
     [] {
         std::string b = ReadAll("w.cbi");
         b[0] = 2;
         Overwrite("w.cbi", b);
     }},
    {"vertex file cut short", [] { Overwrite("w.cbb", ReadAll("w.cbb").substr(0, 60)); }},
    {"vertex count larger than the records",
     [] {
         std::string b = ReadAll("w.cbb");
         // Low byte of the vertex count: 9 claimed, 4 stored.
         b[0] = 9;
         Overwrite("w.cbb", b);
     }},
    {"index past the vertices",
     [] {
         std::string b = ReadAll("w.cbi");
         // Low byte of the sixth index, which goes from 3 to 7 while only vertices 0 to 3 exist.
         b[4 + 4 * 5] = 7;
         Overwrite("w.cbi", b);
     }},
    {"indices of another mesh", [] { Overwrite("w.cbi", std::string("\4\0\0\0\0\0\0\0", 8)); }},
    {"vertices of another mesh",
     [] {
         // Count and file size stay right here; only the vertex contents differ from the mesh.
         std::string b = ReadAll("w.cbb");
         b[4] = char(0x40); // first x changes
         Overwrite("w.cbb", b);
     }},
    {"index cache missing", [] { FsDelete("w.cbi"); }},
    {"foreign bytes", [] { Overwrite("w.cbb", std::string(1000, 'x')); }},
};

class WeldingCacheDamageTest : public WeldingTest, public ::testing::WithParamInterface<CacheDamage> {};

TEST_P(WeldingCacheDamageTest, IsRebuilt) {
    const PipelineVertex quad[] = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 1, 0), V(1, 0, 0), V(1, 1, 0)};
    PipelineVertex work[6];
    std::copy(quad, quad + 6, work);
    int count = 6;
    list<int> indices;
    IndexVertices(work, count, indices, "w.qgf");
    // Taken before the damage, as the bytes both files must return to, including the one left
    // alone.
    const std::string goodCbb = ReadAll("w.cbb"), goodCbi = ReadAll("w.cbi");
    GetParam().apply();
    ClearConsole();
    std::copy(quad, quad + 6, work);
    count = 6;
    IndexVertices(work, count, indices, "w.qgf");
    EXPECT_TRUE(ConsoleHas("  Indexing . . ."));
    EXPECT_EQ(count, 4);
    ASSERT_EQ(indices.Count(), 6);
    EXPECT_EQ(indices[5], 3);
    EXPECT_EQ(ReadAll("w.cbb"), goodCbb);
    EXPECT_EQ(ReadAll("w.cbi"), goodCbi);
}

INSTANTIATE_TEST_SUITE_P(Caches, WeldingCacheDamageTest, ::testing::ValuesIn(kCacheDamage),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "index cache missing" becomes
                             // "index_cache_missing".
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

} // namespace
