// The static world on the generated island: every catalogue type loads, the viewer inside a hut
// gets a visibility set and inside the cave none, and walking into a hut wall is stopped. (The
// creatures' obstacle map around the buildings is tested with the creatures.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "WorldTestSupport.h"
#include "camera/Collision.h"
#include "effects/Butterflies.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "world/StaticQueries.h"
#include "world/Visibility.h"

namespace {

float s_fog[4] = {0.4f, 0.5f, 0.8f, 0};
// Stands in for the two callbacks handed to terrain.Initialize and discards whatever they are
// given.
void Quiet(const char*, ...) {}

// Runs inside the island directory; writes nothing there (no drawing hooks, sets not saved).
class IslandTest : public GlFixture {
  protected:
    // Runs once for the suite. Every early return leaves ready_ false, which makes SetUp skip each
    // test instead of failing it, so a machine without island data still passes.
    static void SetUpTestSuite() {
        const char* island = getenv("AMBER_ISLAND_DIR");
        if (!island || !getcwd(previous_, sizeof previous_) || chdir(island) != 0) return;
        if (!FsExists("data\\static.dat") || !EnsureContext()) return;
        saved_ = g_run;
        EditRunSettings().veget = 1;
        EditRunSettings().funcObj = 1;
        EditRunSettings().useLMaps = true;
        EditRunSettings().usePVS = true;
        EditRunSettings().shadows = 0;
        g_switches.precPVS = false;
        ready_ = terrain.Initialize("Data", "Data\\Textures\\detail.jpg", 16 * 0.6666f, s_fog, 0.6666f, 16,
                                    0.25f, 512, 512, 100, 1024, 768, 0, Quiet, Quiet, nullptr, nullptr, 512,
                                    false, 0, nullptr, nullptr) != nullptr;
    }
    static void TearDownTestSuite() {
        if (ready_) {
            g_switches.precPVS = false;
            ResetStaticCatalogue();
            terrain.Release();
            EditRunSettings() = saved_;
        }
        // Stands outside the ready_ check because the directory may already have changed when a
        // later setup step gave up. An empty previous_ means the directory was never read, so
        // there is nothing to go back to.
        if (previous_[0] && chdir(previous_) != 0) perror("chdir");
    }
    void SetUp() override {
        GlFixture::SetUp();
        if (!ready_) GTEST_SKIP() << "no generated island with static objects";
        // Loading happens once, in the first test that runs, and loaded_ carries it over to the
        // others. The first call names the type to begin at, then calls with 0 go on until one
        // returns false. GTEST_SKIP returns from SetUp, so none of this runs without terrain.
        if (!loaded_) {
            LoadStaticObjectType(kFirstFunctionalType);
            while (LoadStaticObjectType(0)) {
            }
            loaded_ = true;
        }
    }
    // The first placed functional object whose model name contains `part`.
    static const CStaticObject* Find(const char* part) {
        // The match is a case-sensitive substring search in list order, and a type that is not
        // loaded is passed over. Callers must check for null, since an island need not hold such
        // an object.
        list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly();
        for (int i = 0; i < objects->Count(); ++i) {
            const StaticObjectType* type = GetStaticObjectType(*(*objects)[i]);
            if (type && strstr(type->modelName, part)) return (*objects)[i];
        }
        return nullptr;
    }
    static inline bool ready_ = false, loaded_ = false;
    static inline char previous_[1024] = {};
    static inline RunSettings saved_;
};

TEST_F(IslandTest, EveryCatalogueEntryLoads) {
    int loaded = 0;
    for (int slot = 1; slot < kStaticTypeSlots; ++slot) {
        const StaticCatalogueEntry* e = GetCatalogueEntry(slot);
        if (!e || e->name[0] == 0 || e->Disabled()) continue;
        const StaticObjectType* type = GetStaticObjectType(slot);
        EXPECT_NE(type, nullptr) << e->name;
        if (!type) continue;
        ++loaded;
        EXPECT_GT(type->faceCount, 0) << e->name;
    }
    // Guards against an empty pass: if the loop skipped every slot, no expectation above would
    // have run.
    EXPECT_GT(loaded, 20);
}

TEST_F(IslandTest, InsideAHutOnlyPartOfTheIslandIsDrawnAndInsideTheCaveAllOfIt) {
    const CStaticObject* hut = Find("hut");
    ASSERT_NE(hut, nullptr);
    const StaticObjectType* type = GetStaticObjectType(*hut);
    ASSERT_TRUE(type->lightmapped);
    ASSERT_NE(type->octree, nullptr);
    // IsViewerInsideObject takes no position and reports on the latest lookup, so each check of it
    // must directly follow the FindIndoorVisibility call it belongs to.
    const unsigned char* set = FindIndoorVisibility(hut->x + 0.3f, hut->y + 0.2f, hut->z + 1.7f);
    EXPECT_TRUE(IsViewerInsideObject());
    ASSERT_NE(set, nullptr);
    int sectors = 0;
    for (int i = 0; i < kVisibilitySetBytes; ++i) sectors += __builtin_popcount(set[i]);
    // Sectors are 32 units wide, 32 to a row, one bit each. A hut at x = 500, y = 300 is in column
    // 15 of row 9, sector 303, which is bit 7 of byte 37. The viewer's own sector must be in the
    // set.
    const int own = 32 * (hut->y / 32) + hut->x / 32;
    EXPECT_TRUE((set[own >> 3] >> (own & 7)) & 1);
    EXPECT_GT(sectors, 9);
    EXPECT_LT(sectors, 1024);

    const CStaticObject* cave = Find("cave");
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(FindIndoorVisibility(cave->x, cave->y, cave->z + 2), nullptr);
    EXPECT_TRUE(IsViewerInsideObject());
    // Null comes back both in the cave and out in the open; only the inside flag tells the two
    // apart.
    EXPECT_EQ(FindIndoorVisibility(hut->x + 60, hut->y + 60, hut->z + 40), nullptr);
    EXPECT_FALSE(IsViewerInsideObject());
}

// The effects ask the world: rain stops under a hut's roof, butterflies keep 16 clear of it.
TEST_F(IslandTest, RainAndButterfliesKeepOutOfAHut) {
    const CStaticObject* hut = Find("hut");
    ASSERT_NE(hut, nullptr);
    const Vector3 h = GetStaticObjectType(*hut)->HalfExtents();
    // The cases at height 1 count on the roof being higher than that.
    ASSERT_GT(h.z, 1.0f);
    InstallFunctionalObjectTests();
    const struct {
        const char* name;
        float dx, dz; // from the hut's place, dx beyond its half-extent on x
        bool inside, near;
    } cases[] = {
        {"under the roof", -h.x + 0.5f, 1.0f, true, true},
        {"beside the wall", 8.0f, 1.0f, false, true},
        {"above the roof", -h.x + 0.5f, h.z + 1.0f, false, true},
        {"well away", 40.0f, 1.0f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With dx = -h.x + 0.5 the half-extent cancels, leaving x half a unit from the hut's
        // place. A dx of 8 is within the 16 of clearance and 40 is beyond it. Nearness takes no
        // height, so the point above the roof is still near.
        const float x = float(hut->x) + h.x + c.dx, y = float(hut->y), z = hut->z + c.dz;
        EXPECT_EQ(InsideFunctionalObject(x, y, z), c.inside);
        EXPECT_EQ(NearFunctionalObject(x, y), c.near);
    }
    SetFunctionalObjectTests(nullptr, nullptr);
}

// Indoors is being inside an object, whether or not the terrain pass gets a set.
TEST_F(IslandTest, IndoorsInHutAndCaveWithAndWithoutSets) {
    const CStaticObject* hut = Find("hut");
    const CStaticObject* cave = Find("cave");
    ASSERT_NE(hut, nullptr);
    ASSERT_NE(cave, nullptr);
    const struct {
        const char* name;
        const CStaticObject* object;
        float dx, dz;
        bool usePVS, indoors, set;
    } cases[] = {
        {"hut", hut, 0.3f, 1.7f, true, true, true},
        {"hut with the sets off", hut, 0.3f, 1.7f, false, true, false},
        {"cave", cave, 0.0f, 2.0f, true, true, false},
        {"outdoors", hut, 60.0f, 40.0f, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the lookup because the second case differs from the first in this setting
        // alone: the viewer stays indoors but gets no set.
        EditRunSettings().usePVS = c.usePVS;
        const IndoorView view =
            FindIndoorView(float(c.object->x) + c.dx, float(c.object->y) + c.dx * 0.6f, c.object->z + c.dz);
        EXPECT_EQ(view.indoors, c.indoors);
        EXPECT_EQ(view.visibility != nullptr, c.set);
    }
    // The last case leaves this true already; setting it here keeps later tests independent of the
    // table's order.
    EditRunSettings().usePVS = true;
}

TEST_F(IslandTest, WalkingIntoAHutWallStopsAtTheWall) {
    const CStaticObject* hut = Find("hut");
    ASSERT_NE(hut, nullptr);
    const StaticObjectType* type = GetStaticObjectType(*hut);
    ASSERT_NE(type->octree, nullptr);
    // A direction from the hut's middle in which a wall stands (not the door).
    const Vector3 middle{0, 0, 1.2f};
    Vector3 dir{0, 0, 0};
    float wall = 0;
    // Tries up to 24 directions and keeps the first that hits; wall == 0 means none found yet. The
    // segments are in the model's own space, so the hut's position is added only later.
    for (float a = 0; a < 360 && wall == 0; a += 15) {
        const Vector3 d{std::cos(DegToRad(a)), std::sin(DegToRad(a)), 0};
        const Segment s = MakeSegment(middle, middle + d * 20.0f);
        // Passing null leaves no plane ignored. For a wall plane 3 away along its normal and d at
        // 60 degrees to that normal, the distance along d is 3 / 0.5 = 6. The normal's sign and
        // length cancel out.
        if (StaticTriangle* t = type->octree->root->FindOccluder(s, nullptr)) {
            // Distance to the wall's plane along d.
            wall = Dot(t->normal, t->Position(0) - middle) / Dot(t->normal, d);
            dir = d;
        }
    }
    // Also fails when no direction hit anything, as wall is then still 0.
    ASSERT_GT(wall, 0.5f);
    UseTerrainLibraryForCollision();
    InstallStaticCollision();
    ResetCollision();
    g_switches.flyMode = true;
    const Vector3 base{float(hut->x), float(hut->y), hut->z};
    // Starts 4 outside the wall and walks back towards the middle. Sixty steps of 0.25 make 15, so
    // without a collision the eye would end 11 past the wall plane.
    Vector3 eye = base + middle + dir * (wall + 4.0f);
    for (int i = 0; i < 60; ++i) CameraCollide(eye.x, eye.y, eye.z, -dir.x * 0.25f, -dir.y * 0.25f, 0);
    // Measured along dir, as wall is, so the two compare directly. On a slanted approach the
    // sphere's centre stops further out than its radius: at 30 degrees to the normal, 0.5 / cos 30
    // is about 0.58, which the upper bound leaves room for.
    const float along = Dot(eye - base - middle, dir);
    EXPECT_GT(along, wall + 0.4f); // the sphere (radius 0.5) rests outside the wall
    EXPECT_LT(along, wall + 1.0f);
    // The switch and the object query are global and outlive the test, so both are put back for
    // whatever runs next.
    g_switches.flyMode = false;
    SetCollisionObjectQuery(nullptr);
}

} // namespace
