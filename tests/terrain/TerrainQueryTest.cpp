// Height queries off and on the grid, and the placement grid with its files.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "external/terrain/TerrainDLL.h"
#include "external/terrain/TerrainFiles.h"
#include "external/terrain/TerrainLocal.h"
#include "support/TempDir.h"

namespace {

// A tilted plane: world z = 0.01 x + 0.02 y (heights stored with a scale of 1).
void WriteFixture(const TempDir& dir) {
    HeightGrid g;
    g.size = kTerrainSize;
    g.raw.resize(size_t(kTerrainSize) * kTerrainSize);
    // Each height is rounded to the nearest of kHeightSteps per unit, so queries are compared
    // within a tolerance instead of exactly. The highest corner is 0.01 * 1023 + 0.02 * 1023 =
    // 30.69.
    for (int y = 0; y < kTerrainSize; y++)
        for (int x = 0; x < kTerrainSize; x++)
            g.raw[size_t(y) * kTerrainSize + x] = uint16_t(std::lround((0.01 * x + 0.02 * y) * kHeightSteps));
    dir.Write("Data/.keep", ""); // the folder
    // A failed ASSERT returns from this helper alone; the calling test or SetUp carries on to its
    // own checks.
    ASSERT_TRUE(WriteHeightFile((dir.Path() + "/Data/terrain.hgt").c_str(), g));
    CoverImage c;
    c.side = 4;
    c.rgb.assign(48, 100);
    ASSERT_TRUE(WriteCoverFile((dir.Path() + "/Data/cover.ctu").c_str(), c));
}

// Gives each test a freshly loaded terrain. The loaded data sits behind static CTerrainDLL calls,
// so TearDown must free it or placements and heights would carry over into the next test.
class TerrainQueries : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFixture(dir_);
        // The load names Data relatively while the fixture writes under dir_.Path(), so it works
        // only while the temporary directory is the current one.
        ASSERT_TRUE(LoadTerrainData("Data", 1.0f, 5.0f));
    }
    void TearDown() override { FreeTerrainData(); }
    TempDir dir_;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST_F(TerrainQueries, HeightsOnAndOffTheGrid) {
    struct Case {
        // Wanted heights follow the plane: (100, 200) gives 1 + 4 = 5. Valid coordinates run from
        // 0 to 1023; -0.5, 1024, NaN and huge values count as off the grid and give 0.
        float x, y, want;
    } cases[] = {
        {0, 0, 0},    {100, 200, 5.0f}, {1023, 1023, 30.69f}, {10.5f, 20.25f, 0.505f},
        {-1, 5, 0},   {5, -0.5f, 0},    {1024, 5, 0},         {5, 1024, 0},
        {kNaN, 5, 0}, {5, kNaN, 0},     {1e30f, 1e30f, 0},    {-1e30f, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(CTerrainDLL::GetAprZ(c.x, c.y), c.want, 0.01f);
        // The result is the given altitude minus the ground height: 50 - 5 = 45 at (100, 200), and
        // the full 50 off the grid.
        EXPECT_NEAR(CTerrainDLL::GetFlyHight(c.x, c.y, 50), 50 - c.want, 0.01f);
        // The integer queries run for whole coordinates only. NaN fails the comparison with its
        // own floor, and the 1e6 bound keeps 1e30 away from a cast to int, which would be
        // undefined.
        if (c.x == std::floor(c.x) && c.y == std::floor(c.y) && std::fabs(c.x) < 1e6f &&
            std::fabs(c.y) < 1e6f) {
            EXPECT_NEAR(CTerrainDLL::GetZ(int(c.x), int(c.y)), c.want, 0.01f);
            EXPECT_NEAR(CTerrainDLL::GetZSafe(int(c.x), int(c.y)), c.want, 0.01f);
        }
    }
    EXPECT_EQ(CTerrainDLL::GetShading(-1, 0), kOpenGroundShade);
    EXPECT_EQ(CTerrainDLL::GetHoleValue(1024, 0), 0);
    // An untouched cell on the grid reads 1. TagHole turns it to 0, the same value a cell off the
    // grid gives.
    EXPECT_EQ(CTerrainDLL::GetHoleValue(10, 10), 1);
}

TEST_F(TerrainQueries, SegmentsMeetTheGroundWhereItIs) {
    float hx = 0, hy = 0, hz = 0;
    // Straight down at (100, 200), ground at 5.
    ASSERT_EQ(CTerrainDLL::IsLineStabsGroundEx(100, 200, 50, 100, 200, -10, &hx, &hy, &hz), 1);
    EXPECT_NEAR(hz, 5.0f, 0.05f);
    // A level segment at height 50 stays above ground that rises from 5 to 7 along it, so there is
    // no hit. A NaN end point also counts as a miss.
    EXPECT_EQ(CTerrainDLL::IsLineStabsGroundEx(100, 200, 50, 300, 200, 50, &hx, &hy, &hz), 0);
    EXPECT_EQ(CTerrainDLL::IsLineStabsGroundEx(kNaN, 0, 0, 1, 1, 1, &hx, &hy, &hz), 0);
}

TEST_F(TerrainQueries, PlacementSurvivesSaveAndLoadAndKeepsScratch) {
    CTerrainDLL::PutStaticObject(40, 40, 3);
    CTerrainDLL::PutStaticObject(41, 40, 30); // functional
    CTerrainDLL::PutStaticObject(-5, 40, 3);  // off the grid: ignored
    CTerrainDLL::AddStaticZ(40, 40, 1.5f);
    CTerrainDLL::TagHole(7, 8);

    list<list<CStaticObject>*>* lists = CTerrainDLL::GetObjectsInSector(40, 40, 16);
    ASSERT_EQ(lists->count, 2);
    CStaticObject& tree = (*lists)[0]->items[0];
    EXPECT_EQ(tree.type, 3);
    // Ground plus lift: 0.4 + 0.8 + 1.5 = 2.7. The same height is expected again after the reload
    // below, which shows that the lift is stored in the file.
    EXPECT_NEAR(tree.z, 0.01f * 40 + 0.02f * 40 + 1.5f, 0.01f);
    tree.shadowList = 77; // the static world's scratch
    ASSERT_EQ(CTerrainDLL::GetFuncObjectsOnly()->count, 1);
    EXPECT_EQ((*CTerrainDLL::GetFuncObjectsOnly())[0]->type, 30);

    CTerrainDLL::PutStaticObject(45, 45, 4); // same sector changes: the tree keeps its scratch
    // The lists are fetched again after the change, so the scratch value is checked in the current
    // list and not through the earlier reference.
    lists = CTerrainDLL::GetObjectsInSector(40, 40, 0);
    ASSERT_EQ((*lists)[0]->count, 2);
    EXPECT_EQ((*lists)[0]->items[0].shadowList, 77);

    // Saving comes before ClearArea, so what is found after the load can only have come from the
    // file.
    ASSERT_TRUE(CTerrainDLL::SaveStatObj());
    CTerrainDLL::ClearArea(40, 40, 10);
    EXPECT_EQ(CTerrainDLL::GetStaticID(45, 45), 0);
    EXPECT_EQ(CTerrainDLL::GetFuncObjectsOnly()->count, 0);
    ASSERT_TRUE(CTerrainDLL::LoadStatObj());
    EXPECT_EQ(CTerrainDLL::GetStaticID(40, 40), 3);
    EXPECT_EQ(CTerrainDLL::GetStaticID(41, 40), 30);
    EXPECT_EQ(CTerrainDLL::GetHoleValue(7, 8), 0);
    EXPECT_NEAR(CTerrainDLL::GetObjectsInSector(40, 40, 0)->items[0]->items[0].z, 2.7f, 0.01f);

    // Off the grid the id is a scratch byte: writing it changes nothing on the grid.
    CTerrainDLL::GetStaticID(2000, 3) = 9;
    // A value written to the scratch byte does not last: the next query off the grid reads 0
    // again.
    EXPECT_EQ(CTerrainDLL::GetStaticID(2000, 3), 0);
    // Sectors are numbered row by row, 32 to a row and 32 cells wide: y = 70 is row 2 and x = 40
    // is column 1, giving 65.
    EXPECT_EQ(CTerrainDLL::SelectSector(40, 70), 2 * 32 + 1);
    EXPECT_EQ(CTerrainDLL::SelectSector(-1, 0), -1);
}

// Lifts beyond the editor's limit, infinite ones included, are held at it and reported.
TEST_F(TerrainQueries, PlacementLiftsBeyondTheLimitAreHeldAtIt) {
    PlacementFile grid;
    grid.objects.push_back({10, 10, 3, std::numeric_limits<float>::infinity()});
    grid.objects.push_back({11, 10, 3, -1e30f});
    grid.objects.push_back({12, 10, 3, 2.5f});
    // Writing the file directly puts lifts into it without going through AddStaticZ. LoadStatObj
    // further down reads this same file.
    ASSERT_TRUE(WritePlacementFile("Data\\statobj.grd", grid));
    PlacementFile back;
    ASSERT_TRUE(ReadPlacementFile("Data\\statobj.grd", &back));
    ASSERT_EQ(back.objects.size(), 3u);
    EXPECT_EQ(back.objects[0].dz, kMaxObjectLift);
    EXPECT_EQ(back.objects[1].dz, -kMaxObjectLift);
    EXPECT_EQ(back.objects[2].dz, 2.5f);
    // The reader counts the lifts it had to hold: the infinite one and -1e30, but not 2.5, which
    // passes unchanged.
    EXPECT_EQ(back.liftsHeld, 2);
    ASSERT_TRUE(CTerrainDLL::LoadStatObj());
    EXPECT_TRUE(std::isfinite(CTerrainDLL::GetObjectsInSector(10, 10, 0)->items[0]->items[0].z));
}

TEST_F(TerrainQueries, DamagedPlacementFileIsRefusedAndKeepsThePlacement) {
    CTerrainDLL::PutStaticObject(10, 10, 5);
    ASSERT_TRUE(CTerrainDLL::SaveStatObj());
    std::string good = dir_.Read("Data/statobj.grd");
    // One byte short, one byte too long, a wrong tag, and bytes 8 to 11 replaced by the
    // little-endian value 0x7fffffff. Each variant starts from the good bytes, so it has a single
    // kind of damage.
    std::string bad[] = {good.substr(0, good.size() - 1), good + "!", "XXXX" + good.substr(4),
                         good.substr(0, 8) + std::string("\xff\xff\xff\x7f", 4) + good.substr(12)};
    for (const std::string& b : bad) {
        dir_.Write("Data/statobj.grd", b);
        EXPECT_FALSE(CTerrainDLL::LoadStatObj());
        // A refused load must leave the grid alone. A loader that cleared the grid before checking
        // the file would give 0 here.
        EXPECT_EQ(CTerrainDLL::GetStaticID(10, 10), 5);
    }
}

TEST(TerrainCover, GrassWhereTheCoverIsGreenNoneOnSandRockOrOffTheGrid) {
    TempDir dir;
    WriteFixture(dir);
    // Four columns of cover across the island: grass, dry grass, sand, rock (each 256 wide).
    CoverImage c;
    c.side = 4;
    const uint8_t colours[4][3] = {{66, 117, 38}, {128, 140, 66}, {235, 214, 158}, {120, 110, 99}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) c.rgb.insert(c.rgb.end(), colours[x], colours[x] + 3);
    // Replaces the plain grey cover from WriteFixture, so it has to happen before LoadTerrainData.
    ASSERT_TRUE(WriteCoverFile((dir.Path() + "/Data/cover.ctu").c_str(), c));
    ASSERT_TRUE(LoadTerrainData("Data", 1.0f, 5.0f));
    // At x = 511.5 the sample lies on the seam between dry grass and sand and blends to 0.5. At
    // 255.5 both neighbours are grass, so it stays 1.
    struct Case {
        float x, y, grass;
    } cases[] = {{100, 500, 1},   {300, 500, 1},      {600, 500, 0}, {900, 500, 0},
                 {255.5f, 10, 1}, {511.5f, 10, 0.5f}, {-3, 500, 0},  {100, 1030, 0}};
    for (const Case& k : cases)
        EXPECT_NEAR(CTerrainDLL::GetGrassCover(k.x, k.y), k.grass, 0.01f) << k.x << "," << k.y;
    FreeTerrainData();
    EXPECT_EQ(CTerrainDLL::GetGrassCover(100, 500), 0.0f);
}
