// Camera collision against height fields and object triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/Collision.h"
#include "foundation/RunValues.h"
#include "tests/camera/TestTerrain.h"

namespace {

class CollisionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_switches.flyMode = false;
        SetCollisionObjectQuery(nullptr);
        TestTerrain::Install([](float, float) { return 5.0f; });
    }
    void TearDown() override {
        SetCollisionObjectQuery(nullptr);
        TestTerrain::Install([](float, float) { return 0.0f; });
    }
};

TEST(CollisionGeometry, RayPlaneDistance) {
    struct Case {
        Vector3 p, n, o, v;
        float want;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 5}, {0, 0, -1}, 5},
        {{0, 0, 2}, {0, 0, 7}, {3, 4, 5}, {0, 0, -2}, 3}, // normal and direction are normalised
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 5}, {0, 0, 1}, -5}, // plane behind the ray
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 4}, {1, 0, -1}, 4 * std::sqrt(2.0f)},
    };
    for (const Case& c : cases) EXPECT_NEAR(RayPlaneDistance(c.p, c.n, c.o, c.v), c.want, 1e-5f);
}

TEST(CollisionGeometry, RaySphereDistance) {
    struct Case {
        Vector3 o, v, m;
        float r, want;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1, 4},
        {{0, 0, 0}, {3, 0, 0}, {5, 0, 0}, 1, 4},  // direction length does not matter
        {{0, 0, 0}, {1, 0, 0}, {5, 2, 0}, 1, -1}, // miss
        {{5, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1, -1}, // inside: the first point lies behind
    };
    for (const Case& c : cases) EXPECT_NEAR(RaySphereDistance(c.o, c.v, c.m, c.r), c.want, 1e-5f);
}

TEST(CollisionGeometry, ClosestPointOnEdgesAndLineHits) {
    const Vector3 k0{0, 0, 0}, k1{4, 0, 0}, k2{0, 4, 0};
    struct Case {
        Vector3 p, want;
    } cases[] = {
        {{2, -3, 0}, {2, 0, 0}},  // nearest to edge k0 k1
        {{-1, -1, 0}, {0, 0, 0}}, // before the start of two edges: the corner, first edge wins
        {{5, 5, 0}, {2, 2, 0}},   // the hypotenuse
        {{9, 0, 0}, {4, 0, 0}},   // beyond the end
    };
    for (const Case& c : cases) {
        const Vector3 got = ClosestPointOnTriangleEdges(k0, k1, k2, c.p);
        EXPECT_NEAR(got.x, c.want.x, 1e-5f);
        EXPECT_NEAR(got.y, c.want.y, 1e-5f);
        EXPECT_NEAR(got.z, c.want.z, 1e-5f);
    }
    EXPECT_TRUE(LineHitsTriangle({1, 1, 10}, {0, 0, -1}, k0, k1, k2));
    EXPECT_TRUE(LineHitsTriangle({1, 1, -10}, {0, 0, -1}, k0, k1, k2)); // no limit on the line
    EXPECT_FALSE(LineHitsTriangle({3, 3, 10}, {0, 0, -1}, k0, k1, k2));
    EXPECT_FALSE(LineHitsTriangle({1, 1, 10}, {1, 0, 0}, k0, k1, k2)); // parallel
    const Vector3 n = TriangleNormal({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    EXPECT_EQ(TriangleNormal({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), (Vector3{0, 0, 0}));
}

TEST_F(CollisionTest, HolesDropTheirCellsFromThePatch) {
    struct Case {
        const char* what;
        std::function<int(int, int)> hole;
        int triangles;
    } cases[] = {
        {"no holes", [](int, int) { return 1; }, 2 * 36},
        {"hole at the cell's corner", [](int x, int y) { return x == 10 && y == 10 ? 0 : 1; }, 2 * (36 - 3)},
        {"holes everywhere", [](int, int) { return 0; }, 0},
    };
    for (const Case& c : cases) {
        TestTerrain::Install([](float, float) { return 5.0f; }, c.hole);
        const list<CollisionTriangle>& patch = BuildTerrainTriangles(10, 10, 3);
        EXPECT_EQ(patch.count, c.triangles) << c.what;
        for (int i = 0; i < patch.count; i++) EXPECT_NEAR(patch[i].normal.z, 1.0f, 1e-6f) << c.what;
    }
}

TEST_F(CollisionTest, FallingOntoFlatGroundRestsJustAboveIt) {
    float x = 100.5f, y = 200.5f, z = 9.0f;
    // Fall 3 units in one step: the sphere stops just short of the ground.
    EXPECT_EQ(CameraCollide(x, y, z, 0, 0, -3), 1);
    EXPECT_NEAR(z, 5.0f + kWalkSphereOffset + kWalkSphereRadius + 0.002f, 1e-3f);
    EXPECT_NEAR(x, 100.5f, 1e-4f);
    // Resting: a small downward step keeps contact and does not sink.
    const float rest = z;
    EXPECT_EQ(CameraCollide(x, y, z, 0, 0, -0.02f), 1);
    EXPECT_NEAR(z, rest, 1e-3f);
}

TEST_F(CollisionTest, FlyingSphereIsCentredAtTheEye) {
    g_switches.flyMode = true;
    float x = 100.5f, y = 200.5f, z = 9.0f;
    EXPECT_EQ(CameraCollide(x, y, z, 0, 0, -6), 1);
    EXPECT_NEAR(z, 5.0f + kFlySphereRadius + 0.002f, 1e-3f);
}

TEST_F(CollisionTest, TinyDisplacementChangesNothing) {
    float x = 100.5f, y = 200.5f, z = 5.0f + 1.652f;
    EXPECT_EQ(CameraCollide(x, y, z, 0.001f, 0, -0.001f), 0);
    EXPECT_FLOAT_EQ(x, 100.5f);
    EXPECT_FLOAT_EQ(z, 5.0f + 1.652f);
}

TEST_F(CollisionTest, HoleLetsTheSphereThrough) {
    TestTerrain::Install([](float, float) { return 5.0f; }, [](int, int) { return 0; });
    float x = 100.5f, y = 200.5f, z = 9.0f;
    EXPECT_EQ(CameraCollide(x, y, z, 0, 0, -6), 0);
    EXPECT_NEAR(z, 3.0f, 1e-4f);
}

TEST_F(CollisionTest, SteepSlopeBlocksWithoutGroundContact) {
    // Ground rising 4 units per unit in x beyond x = 100 (normal z about 0.24): a wall, not a floor.
    TestTerrain::Install([](float x, float) { return x > 100 ? 4 * (x - 100) : 0.0f; });
    float x = 99.0f, y = 200.5f, z = 1.652f;
    // Walk into the slope, slightly downward as gravity pulls.
    const uint8_t contact = CameraCollide(x, y, z, 1.5f, 0, -0.001f);
    // The slope stopped the sphere before its centre passed into the ground.
    const Vector3 centre{x, y, z - kWalkSphereOffset};
    const float slopeNormal[3] = {-4 / std::sqrt(17.0f), 0, 1 / std::sqrt(17.0f)};
    const float distance = (centre.x - 100) * slopeNormal[0] + centre.z * slopeNormal[2];
    EXPECT_GT(distance, kWalkSphereRadius - 0.01f);
    EXPECT_LT(x, 100.5f);
    EXPECT_EQ(contact, 0) << "a slope of normal z 0.24 is not walkable";
}

TEST_F(CollisionTest, WalkableSlopeGivesGroundContact) {
    TestTerrain::Install([](float x, float) { return x > 100 ? 0.5f * (x - 100) : 0.0f; });
    float x = 99.0f, y = 200.5f, z = 1.652f;
    EXPECT_EQ(CameraCollide(x, y, z, 2.0f, 0, -0.05f), 1);
    EXPECT_GT(x, 100.0f); // it climbed onto the slope
}

// A narrow V-shaped gully: the sphere bounces from wall to wall and never settles.
void InstallGully() {
    TestTerrain::Install([](float x, float) { return 8 * std::fabs(x - 100); });
}

TEST_F(CollisionTest, UnsettledSlideFallsBackToTheOlderCentre) {
    InstallGully();
    // Two settled steps high above the gully fill the history.
    float x = 100.0f, y = 200.5f, z = 60.0f;
    const float olderEyeZ = z; // the history keeps the centres held before the last two steps
    EXPECT_EQ(CameraCollide(x, y, z, 0, 0, -1), 0);
    EXPECT_EQ(CameraCollide(x, y, z, 0, 0, -1), 0);
    const float startX = x;
    // A hard dive into the gully does not settle within nine levels.
    CameraCollide(x, y, z, 0.3f, 0, -80);
    EXPECT_FLOAT_EQ(x, startX);
    EXPECT_FLOAT_EQ(z, olderEyeZ);
}

TEST_F(CollisionTest, UnsettledFirstStepKeepsTheEyeInsteadOfJumpingToTheMapCorner) {
    InstallGully();
    float x = 100.0f, y = 200.5f, z = 58.0f;
    CameraCollide(x, y, z, 0.3f, 0, -80);
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 200.5f);
    EXPECT_FLOAT_EQ(z, 58.0f);
}

// One placed object: a vertical wall across the x axis at x = 105, facing -x, 4 units high.
struct WallObject {
    static inline Vector3 position{105, 200, 0};
    static inline Vector3 half{0.5f, 4, 4};
    static inline int noOcclusion = 0;
    static inline CollisionTriangle tris[2];
    static void Build(float facing) {
        // Triangles in object space; the normal faces `facing` along x.
        const Vector3 a{0, -4, 0}, b{0, 4, 0}, c{0, 4, 4}, d{0, -4, 4};
        tris[0] = {a, b, c, {facing, 0, 0}, noOcclusion, -1};
        tris[1] = {a, c, d, {facing, 0, 0}, noOcclusion, -1};
    }
    static void Query(CollisionObjectPass* pass) {
        if (!CollisionObjectInReach(pass, position, half)) return;
        BeginCollisionObject(pass);
        // The same triangle listed twice (two octree leaves) is tested once.
        for (int repeat = 0; repeat < 2; repeat++)
            for (CollisionTriangle& t : tris)
                CollideObjectTriangle(pass, position, t.k0, t.k1, t.k2, t.normal, t.noOcclusion, &t.stamp);
    }
};

TEST_F(CollisionTest, ObjectWallsBlockFromTheFrontAndTwoSidedOnesFromBehind) {
    TestTerrain::Install([](float, float) { return 0.0f; });
    struct Case {
        const char* what;
        float facing;
        int noOcclusion;
        float halfZ;
        bool blocks;
    } cases[] = {
        {"front of an opaque wall", -1, 0, 4, true},
        {"back of an opaque wall", 1, 0, 4, false},
        {"back of a two-sided wall", 1, 1, 4, true},
        {"low object", -1, 0, 1.4f, false},
    };
    for (const Case& c : cases) {
        ResetCollision();
        WallObject::noOcclusion = c.noOcclusion;
        WallObject::half = {0.5f, 4, c.halfZ};
        WallObject::Build(c.facing);
        SetCollisionObjectQuery(WallObject::Query);
        g_switches.flyMode = true;
        float x = 103.0f, y = 200.0f, z = 2.0f;
        CameraCollide(x, y, z, 4, 0, 0);
        if (c.blocks) {
            EXPECT_NEAR(x, 105 - kFlySphereRadius - 0.002f, 1e-3f) << c.what;
            EXPECT_EQ(WallObject::tris[0].stamp, int32_t(NextCollisionStamp() - 1)) << c.what;
        } else {
            EXPECT_NEAR(x, 107.0f, 1e-3f) << c.what;
        }
    }
}

} // namespace
