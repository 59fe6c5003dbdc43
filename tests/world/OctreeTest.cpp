// Triangle lists, octrees and their tests and queries, and the camera collision against objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "QgfTestFile.h"
#include "WorldTestSupport.h"
#include "app/RunSettings.h"
#include "camera/Collision.h"
#include "world/StaticCatalogue.h"
#include "world/StaticQueries.h"

namespace {

StaticTriangle Tri(Vector3 a, Vector3 b, Vector3 c) {
    return MakeStaticTriangle(a, b, c);
}
BoundingBox Box(Vector3 lo, Vector3 hi) {
    BoundingBox b{};
    SetBounds(b, lo, hi);
    return b;
}

TEST(OctreeTests, TriangleTouchesBox) {
    const BoundingBox box = Box({0, 0, 0}, {2, 2, 2});
    struct Case {
        StaticTriangle t;
        bool touches;
    } cases[] = {
        {Tri({1, 1, 1}, {5, 5, 5}, {5, 6, 5}), true},      // a corner inside
        {Tri({3, 0, 0}, {4, 0, 0}, {3, 1, 0}), false},     // wholly beyond x max
        {Tri({-1, -1, 1}, {3, -1, 1}, {1, 3, 1}), true},   // cuts through, no corner inside
        {Tri({-1, -1, 3}, {3, -1, 3}, {1, 3, 3}), false},  // plane above the box
        {Tri({-5, 1, -5}, {5, 1, -5}, {0, 1, 5}), true},   // large, through the middle
        {Tri({-1, -1, 2}, {3, -1, 2}, {1, 3, 2}), true},   // in the top face's plane
        {Tri({3, -1, -1}, {5, -1, -1}, {3, 4, 9}), false}, // beside: all corners beyond x max
    };
    for (const Case& c : cases) EXPECT_EQ(TriangleTouchesBox(c.t, box), c.touches);
}

TEST(OctreeTests, SegmentAgainstTriangleAndBox) {
    const StaticTriangle t = Tri({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    struct Case {
        Vector3 a, b;
        bool hits;
    } cases[] = {
        {{0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true},
        {{0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.1f}, false}, // stops short
        {{0.5f, 0.5f, 0}, {0.5f, 0.5f, -1}, true},    // starts on it (t = 0)
        {{1.5f, 1.5f, 1}, {1.5f, 1.5f, -1}, false},   // beside the hypotenuse
        {{0, 0, 1}, {2, 2, 1}, false},                // parallel
    };
    for (const Case& c : cases) EXPECT_EQ(SegmentHitsTriangle(MakeSegment(c.a, c.b), t), c.hits);

    const BoundingBox box = Box({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(SegmentTouchesBox(MakeSegment({0.5f, 0.5f, 0.5f}, {9, 9, 9}), box)); // starts inside
    EXPECT_TRUE(SegmentTouchesBox(MakeSegment({-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}), box));
    EXPECT_TRUE(SegmentTouchesBox(MakeSegment({1, 1, 1}, {3, 3, 3}), box)); // on a corner
    EXPECT_FALSE(SegmentTouchesBox(MakeSegment({-1, 2, 0.5f}, {2, 2, 0.5f}), box));
    EXPECT_FALSE(SegmentTouchesBox(MakeSegment({-3, 0.5f, 0.5f}, {-2, 0.5f, 0.5f}), box)); // short of it
}

// A field of random triangles in a 40-unit cube.
list<StaticTriangle> RandomTriangles(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-20, 20), off(-2, 2);
    list<StaticTriangle> out;
    for (int i = 0; i < n; ++i) {
        const Vector3 a{pos(rng), pos(rng), pos(rng)};
        out.Add(Tri(a, a + Vector3{off(rng), off(rng), off(rng)}, a + Vector3{off(rng), off(rng), off(rng)}));
    }
    return out;
}

void Leaves(OctreeNode* node, std::vector<OctreeLeaf*>& out) {
    if (auto* leaf = dynamic_cast<OctreeLeaf*>(node)) return out.push_back(leaf);
    for (auto& c : static_cast<OctreeBranch*>(node)->children)
        if (c) Leaves(c.get(), out);
}

TEST(OctreeTests, LeavesHoldExactlyTheTrianglesTouchingThemInOrder) {
    list<StaticTriangle> triangles = RandomTriangles(600, 3);
    const auto tree = BuildOctree(triangles, kOctreeNormalMode);
    std::vector<OctreeLeaf*> leaves;
    Leaves(tree->root.get(), leaves);
    ASSERT_EQ(int(leaves.size()), tree->leafCount);
    for (size_t i = 0; i < leaves.size(); ++i) {
        const OctreeLeaf& leaf = *leaves[i];
        EXPECT_EQ(leaf.id, int(i)); // depth-first octant order
        EXPECT_LE(leaf.box.maxX - leaf.box.minX, 4.0f + 1e-4f);
        std::vector<StaticTriangle*> want;
        for (int t = 0; t < triangles.Count(); ++t)
            if (TriangleTouchesBox(triangles[t], leaf.box)) want.push_back(&triangles[t]);
        EXPECT_EQ(
            std::vector<StaticTriangle*>(leaf.triangles.get(), leaf.triangles.get() + leaf.triangleCount),
            want);
    }
    // The point lookup lands in the leaf whose box holds the point.
    const Vector3 p = triangles[10].Position(0);
    OctreeLeaf* found = tree->root->FindLeaf(p.x, p.y, p.z);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(p.x >= found->box.minX && p.x <= found->box.maxX && p.z >= found->box.minZ &&
                p.z <= found->box.maxZ);
    EXPECT_EQ(tree->root->FindLeaf(100, 0, 0), nullptr);
}

TEST(OctreeTests, OccluderSkipsTheIgnoredPlaneAndSeeThroughTriangles) {
    list<StaticTriangle> triangles;
    triangles.Add(Tri({-10, -10, 0}, {10, -10, 0}, {-10, 10, 0})); // the wall's own triangle
    triangles.Add(Tri({10, -10, 0}, {10, 10, 0}, {-10, 10, 0}));   // same plane
    StaticTriangle leaves = Tri({-10, -10, 2}, {10, -10, 2}, {0, 10, 2});
    leaves.noOcclusion = 1;
    triangles.Add(leaves);
    triangles.Add(Tri({-10, -10, 5}, {10, -10, 5}, {0, 10, 5})); // a real occluder above
    const auto tree = BuildOctree(triangles, kOctreeNormalMode);
    // From the wall towards the sky: the wall's plane and the leaves are skipped, the roof is hit.
    const Segment up = MakeSegment({1, 1, 0}, {1, 1, 8});
    EXPECT_EQ(tree->root->FindOccluder(up, &triangles[0]), &triangles[3]);
    const Segment low = MakeSegment({1, 1, 0}, {1, 1, 3});
    EXPECT_EQ(tree->root->FindOccluder(low, &triangles[0]), nullptr);
}

TEST(OctreeTests, NearTrianglesCoverEveryTriangleInTheCube) {
    StaticObjectType type;
    type.triangleList.triangles = RandomTriangles(800, 9);
    type.octree = BuildOctree(type.triangleList.triangles, kOctreeNormalMode);
    list<TriangleRun> runs;
    const Vector3 point{3, -2, 1};
    const float r = 2.7f;
    GetNearTriangles(type, point, r, runs);
    std::set<const StaticTriangle*> got;
    for (int i = 0; i < runs.Count(); ++i)
        for (int t = 0; t < runs[i].count; ++t) got.insert(runs[i].triangles[t]);
    const BoundingBox cube = Box(point - Vector3{r, r, r}, point + Vector3{r, r, r});
    int inCube = 0;
    for (int t = 0; t < type.triangleList.triangles.Count(); ++t)
        if (TriangleTouchesBox(type.triangleList.triangles[t], cube)) {
            ++inCube;
            EXPECT_TRUE(got.count(&type.triangleList.triangles[t])) << t;
        }
    EXPECT_GT(inCube, 0);
    EXPECT_LT(int(got.size()), type.triangleList.triangles.Count() / 4); // and not much else
}

// Types loaded through the catalogue from box models.
class StaticTypeTest : public WorldGlTest {
  protected:
    void SetUp() override {
        WorldGlTest::SetUp();
        saved_ = g_run;
        EditRunSettings().veget = 1;
        EditRunSettings().useLMaps = true;
        EditRunSettings().shadows = 0;
        WriteJpeg("data\\models\\wood.jpg", 120, 80, 40);
        WriteJpeg("data\\models\\leaf.jpg", 20, 180, 40);
        WriteJpeg("data\\models\\leaf_opa.jpg", 255, 255, 255);
    }
    void TearDown() override {
        EditRunSettings() = saved_;
        UseTerrainLibraryForCollision();
        WorldGlTest::TearDown();
    }
    // A model of `boxes` boxes side by side (12 faces each). With mixed materials box b uses
    // material b % 3: wood, alpha-tested leaves, half-transparent (not opaque) wood.
    static void WriteBoxes(const std::string& name, int boxes, float height, bool leafMaterial = false) {
        TestQgf q;
        TestGeometry g;
        for (int b = 0; b < boxes; ++b) {
            TestGeometry box = BoxGeometry(1, 1, height, leafMaterial ? b % 3 : 0);
            const int base = int(g.vertices.size());
            for (auto v : box.vertices) {
                v[0] += float(b) * 1.5f;
                g.vertices.push_back(v);
            }
            for (auto f : box.faces) g.faces.push_back({f[0] + base, f[1] + base, f[2] + base, f[3]});
            for (auto t : box.texCoords) g.texCoords.push_back(t);
        }
        q.geometries = {g};
        q.materials = {{"wood.jpg"}, {"leaf.jpg"}, {"wood.jpg", 0.5f}};
        WriteFile("data\\models\\" + name, q.Build());
    }
    static const StaticObjectType* LoadOne(const std::string& name, float size, int lightmapFlag = 0) {
        WriteFile("data\\static.dat", "data\\models\\" + name + " " + std::to_string(size) + " 0 0 0 0 0 0 " +
                                          std::to_string(lightmapFlag) + "\n");
        ResetStaticCatalogue();
        LoadStaticObjectType(1);
        return GetStaticObjectType(1);
    }
    RunSettings saved_;
};

TEST_F(StaticTypeTest, OctreeFromFiveHundredAndOneFacesOrWhenLightmapped) {
    // 42 boxes of 12 faces = 504 faces; 41 boxes = 492.
    WriteBoxes("many.qgf", 42, 2);
    WriteBoxes("few.qgf", 41, 2);
    const StaticObjectType* many = LoadOne("many.qgf", 60);
    ASSERT_NE(many, nullptr);
    EXPECT_NE(many->octree, nullptr);
    EXPECT_TRUE(many->flat.empty());
    const StaticObjectType* few = LoadOne("few.qgf", 60);
    ASSERT_NE(few, nullptr);
    EXPECT_EQ(few->octree, nullptr);
    EXPECT_EQ(int(few->flat.size()), few->triangleList.triangles.Count());
    const StaticObjectType* lit = LoadOne("few.qgf", 60, 1);
    ASSERT_NE(lit, nullptr);
    EXPECT_NE(lit->octree, nullptr);
    EXPECT_TRUE(lit->lightmapped);
}

TEST_F(StaticTypeTest, TriangleListKeepsOpaqueStandingTrianglesOnly) {
    WriteBoxes("mixed.qgf", 3, 2, true);
    const StaticObjectType* type = LoadOne("mixed.qgf", 4);
    ASSERT_NE(type, nullptr);
    const list<StaticTriangle>& t = type->triangleList.triangles;
    ASSERT_EQ(t.Count(), 24); // the half-transparent box is left out
    for (int i = 0; i < t.Count(); ++i) {
        EXPECT_EQ(t[i].material, i < 12 ? 0 : 1); // grouped by material slot
        EXPECT_EQ(t[i].noOcclusion, i < 12 ? 0 : 1);
        EXPECT_EQ(t[i].stamp, -1);
        EXPECT_GE(t[i].corner[0].z, -0.0061f); // raised by lift: stands on z = 0, sunk by 0.3 % of h = 2
    }
    EXPECT_NEAR(type->HalfExtents().z, 1 + type->lift, 1e-4f); // top at h / 2 + lift

    // Low and flat: no triangles for any query; "reeds" neither; a cave always keeps them.
    WriteBoxes("flat.qgf", 4, 0.05f);
    EXPECT_EQ(LoadOne("flat.qgf", 4)->triangleList.triangles.Count(), 0);
    WriteBoxes("tall_reeds.qgf", 1, 3);
    EXPECT_EQ(LoadOne("tall_reeds.qgf", 4)->triangleList.triangles.Count(), 0);
    WriteBoxes("flat_cave.qgf", 4, 0.05f);
    EXPECT_GT(LoadOne("flat_cave.qgf", 4)->triangleList.triangles.Count(), 0);
}

// The collision's object query with one placed hut: the sphere stops at the wall and slides.
list<CStaticObject> s_objects;
list<list<CStaticObject>*> s_sectors;
void HutQuery(CollisionObjectPass* pass) {
    CollideWithStaticObjects(pass, &s_sectors);
}

TEST_F(StaticTypeTest, WalkingIntoAWallSlidesAlongIt) {
    WriteBoxes("hut.qgf", 1, 1);
    const StaticObjectType* hut = LoadOne("hut.qgf", 8); // 8 x 8 x 8, walls at x = 96 and 104
    ASSERT_NE(hut, nullptr);
    SetCollisionTerrain(
        {[](int, int) { return 0.0f; }, [](int, int) { return 1; }, [](float, float) { return 0.0f; }});
    ResetCollision();
    s_objects.Clear();
    s_sectors.Clear();
    s_objects.Add({0, 0, 100, 100, 1, 1, 0, 0, 0, 0, 0, 0});
    s_sectors.Add(&s_objects);
    SetCollisionObjectQuery(HutQuery);
    g_switches.flyMode = true; // sphere at the eye, no gravity to think about
    float x = 94, y = 100, z = 3;
    for (int i = 0; i < 40; ++i) CameraCollide(x, y, z, 0.25f, 0.1f, 0);
    EXPECT_LT(x, 96 - 0.45f); // stopped by the wall at x = 96 (sphere radius 0.5)
    EXPECT_GT(x, 95.0f);
    EXPECT_GT(y, 101.5f); // slid along it
    SetCollisionObjectQuery(nullptr);
    s_sectors.Clear();
    s_objects.Clear();
}

} // namespace
