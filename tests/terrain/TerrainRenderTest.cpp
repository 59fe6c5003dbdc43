// The library on the generated island: start-up, refusal of bad files, the per-frame
// triangle budget from many viewpoints at 1024 x 768, and what a frame shows.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "external/terrain/TerrainDLL.h"
#include "foundation/Math.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "tools/islandgen/Terrain.h"

namespace {

float s_fog[4] = {0.4166667f, 0.5833333f, 0.8333333f, 0};

void NoPrint(const char*, ...) {}

CTerrainDLL* Start(CTerrainDLL& t) {
    return t.Initialize("Data", "Data\\Textures\\detail.jpg", 16 * 0.6666f, s_fog, 0.6666f, 16, 0.25f, 512,
                        512, 100, 1024, 768, 0, NoPrint, NoPrint, nullptr, nullptr, 512, false, 0, nullptr,
                        nullptr);
}

// The program's view: field of view 95 / aspect, far plane 512, looking along yaw and pitch.
void SetView(int w, int h, float x, float y, float z, float yawDeg, float pitchDeg) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double aspect = double(w) / h;
    gluPerspective(95.0 / aspect, aspect, 0.2, 512);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    double yaw = yawDeg * M_PI / 180, pitch = pitchDeg * M_PI / 180;
    gluLookAt(x, y, z, x + std::cos(pitch) * std::sin(yaw), y + std::cos(pitch) * std::cos(yaw),
              z + std::sin(pitch), 0, 0, 1);
}

// The view of the matrices just set, seen from (x, y, z) (the tests set GL's matrices directly).
View GlView(float x, float y, float z, TerrainView kind = TerrainView::Main) {
    View v;
    v.x = x, v.y = y, v.z = z;
    v.terrainPass = kind;
    glGetFloatv(GL_PROJECTION_MATRIX, v.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, v.modelview);
    glGetIntegerv(GL_VIEWPORT, v.viewport);
    return v;
}

class TerrainOnIsland : public GlFixture {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        ASSERT_TRUE(GenerateTerrain(dir_->Path(), 1));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* TerrainOnIsland::dir_ = nullptr;

} // namespace

TEST_F(TerrainOnIsland, EveryViewpointStaysWithinTheTriangleBudget) {
    CTerrainDLL t;
    ASSERT_NE(Start(t), nullptr);
    int largest = 0, views = 0;
    for (float x : {100.0f, 300.0f, 512.0f, 700.0f, 950.0f})
        for (float y : {80.0f, 400.0f, 512.0f, 640.0f, 900.0f})
            for (float above : {2.0f, 15.0f, 60.0f, 150.0f})
                for (float yaw : {0.0f, 90.0f, 200.0f, 300.0f})
                    for (float pitch : {-60.0f, -15.0f, 5.0f}) {
                        float z = CTerrainDLL::GetZ(int(x), int(y)) + above;
                        SetView(1024, 768, x, y, z, yaw, pitch);
                        int n = t.Render(GlView(x, y, z), true, true, true, 0, nullptr, 1.0f);
                        ASSERT_LE(n, kTerrainTriangleBudget) << x << "," << y << "," << z << " yaw " << yaw;
                        largest = std::max(largest, n);
                        views++;
                    }
    // The budget is used, not undershot by a degenerate mesh.
    EXPECT_GT(largest, kTerrainTriangleBudget / 4);
    std::printf("largest terrain pass: %d triangles over %d views\n", largest, views);
    t.Release();
}

TEST_F(TerrainOnIsland, IslandFromAboveShowsLandInTheMiddleAndSeaAtTheEdge) {
    CTerrainDLL t;
    ASSERT_NE(Start(t), nullptr);
    // Straight down from high above the centre, the whole island in view.
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 0, 1024, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_GT(t.Render(GlView(512, 512, 900), false, false, true, 0, nullptr, 1.0f), 0);
    Rgba8 centre = ReadPixel(kWidth / 2 + 6, kHeight / 2 + 6), edge = ReadPixel(1, 1);
    EXPECT_FALSE(ColourNear(centre, {255, 0, 255, 255}, 10)) << "the terrain covers the view";
    EXPECT_FALSE(ColourNear(edge, {255, 0, 255, 255}, 10));
    // Sand or sea bed at the edge is brighter and yellower than the inland grass and rock.
    EXPECT_GT(int(edge[0]) + edge[1], int(centre[0]) + centre[1]);
    EXPECT_LT(CTerrainDLL::GetZ(2, 2), 16 * 0.6666f);
    EXPECT_GT(CTerrainDLL::GetZ(512, 512), 40.0f);
    EXPECT_LT(CTerrainDLL::GetZ(512, 512), 173.316f - 40);
    t.Release();
}

TEST_F(TerrainOnIsland, DamagedTerrainFilesAreRefused) {
    TempDir bad;
    std::string heights = dir_->Read("data/terrain.hgt");
    std::string cover = dir_->Read("data/cover.ctc");
    ASSERT_GT(heights.size(), 16u);
    struct Case {
        const char* name;
        std::string heightFile, coverFile;
    } cases[] = {
        {"truncated heights", heights.substr(0, heights.size() - 1), cover},
        {"oversized heights", heights + "x", cover},
        {"foreign heights", "JFIF" + heights.substr(4), cover},
        {"empty heights", "", cover},
        {"truncated cover", heights, cover.substr(0, cover.size() / 2)},
        {"cover claiming a huge size", heights,
         cover.substr(0, 8) + std::string("\x00\x00\x01\x00\x00\x00\x01\x00", 8) + cover.substr(16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bad.Write("Data/terrain.hgt", c.heightFile);
        bad.Write("Data/cover.ctc", c.coverFile);
        CTerrainDLL t;
        EXPECT_EQ(Start(t), nullptr);
        EXPECT_EQ(CTerrainDLL::GetZ(512, 512), 0.0f);
        EXPECT_EQ(t.Render(GlView(512, 512, 100), true, true, true, 0, nullptr, 1.0f), 0);
        t.Release();
    }
}

TEST_F(TerrainOnIsland, WaterReflectionFormDrawsTheIslandMirroredUnderTheHorizon) {
    CTerrainDLL t;
    ASSERT_NE(Start(t), nullptr);
    // Out at sea south of the island, looking at it just below the horizon.
    const float x = 492, y = 120, z = 16, water = 16 * 0.6666f;
    SetView(kWidth, kHeight, x, y, z, 0, -3);
    ASSERT_GT(t.Render(GlView(x, y, z), false, false, true, 0, nullptr, 1.0f), 0);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The basic modes' mirrored world: flattened from the eye onto a plane just under the water,
    // then mirrored in the water plane.
    const float eye[4] = {x, y, z, 1}, plane[4] = {0, 0, 1, (z - water) / 256.0f - water};
    float flatten[16];
    PlanarProjectionMatrix(eye, plane, flatten);
    glMultMatrixf(flatten);
    glScalef(1, 1, -1);
    glTranslatef(0, 0, -2 * water);
    const int triangles =
        CTerrainDLL::RenderForWaterReflections(GlView(x, y, z, TerrainView::Mirrored), nullptr);
    EXPECT_GT(triangles, 50);
    int land = 0;
    for (int row = 0; row < kHeight / 2; row++)
        for (int col = kWidth / 4; col < kWidth * 3 / 4; col++)
            if (!ColourNear(ReadPixel(col, row), {255, 0, 255, 255}, 10)) land++;
    // The volcano's mirror image covers a band of the lower middle of the view.
    EXPECT_GT(land, 32) << triangles << " triangles";
    t.Release();
}

namespace {
// Which marker objects a RenderStaticObjects call walks.
struct Walked {
    bool north = false, south = false;
};
Walked s_walked;
constexpr int kNorthX = 512, kNorthY = 640, kSouthX = 512, kSouthY = 384;
void NoteMarkers(const View&, list<CStaticObject>* objects, list<CStaticObject>*, float, unsigned char) {
    for (int i = 0; i < objects->count; i++) {
        const CStaticObject& o = objects->items[i];
        if (o.x == kNorthX && o.y == kNorthY) s_walked.north = true;
        if (o.x == kSouthX && o.y == kSouthY) s_walked.south = true;
    }
}
Walked WalkObjects(CTerrainDLL& t, TerrainView view) {
    s_walked = {};
    View v;
    v.terrainPass = view;
    t.RenderStaticObjects(v, NoteMarkers);
    return s_walked;
}
} // namespace

// The main view looks north; a reflection or the mirrored world then looks south before the
// main object pass runs, as in the basic modes' frame. The main object pass still gets the
// main view's sectors, and each other pass its own.
TEST_F(TerrainOnIsland, MainObjectPassKeepsTheMainViewsSectorsAfterOtherPasses) {
    CTerrainDLL t;
    ASSERT_NE(Start(t), nullptr);
    CTerrainDLL::PutStaticObject(kNorthX, kNorthY, 3);
    CTerrainDLL::PutStaticObject(kSouthX, kSouthY, 3);
    const float x = 512, y = 512, z = 120;
    const TerrainView between[] = {TerrainView::Reflection, TerrainView::Mirrored};
    for (TerrainView view : between) {
        SetView(kWidth, kHeight, x, y, z, 0, -20);
        ASSERT_GT(t.Render(GlView(x, y, z), false, false, true, 0, nullptr, 1.0f), 0);
        const Walked main = WalkObjects(t, TerrainView::Main);
        ASSERT_TRUE(main.north && !main.south);

        SetView(kWidth, kHeight, x, y, z, 180, -20);
        if (view == TerrainView::Reflection)
            t.RenderReflections(GlView(x, y, z, TerrainView::Reflection), true);
        else
            CTerrainDLL::RenderForWaterReflections(GlView(x, y, z, TerrainView::Mirrored), nullptr);
        const Walked other = WalkObjects(t, view);
        EXPECT_TRUE(other.south && !other.north) << int(view);
        const Walked mainAgain = WalkObjects(t, TerrainView::Main);
        EXPECT_TRUE(mainAgain.north && !mainAgain.south) << int(view);
    }
    // The mirrored world's own call back walks its sectors too.
    s_walked = {};
    CTerrainDLL::RenderForWaterReflections(GlView(x, y, z, TerrainView::Mirrored), NoteMarkers);
    EXPECT_TRUE(s_walked.south && !s_walked.north);
    CTerrainDLL::DeleteStaticObject(kNorthX, kNorthY);
    CTerrainDLL::DeleteStaticObject(kSouthX, kSouthY);
    t.Release();
}

TEST_F(TerrainOnIsland, WaterIsVisibleWhereverTheViewReachesTheSea) {
    CTerrainDLL t;
    ASSERT_NE(Start(t), nullptr);
    struct Case {
        const char* what;
        float x, y, z, yaw, pitch;
        bool water;
    } cases[] = {
        {"near the south edge, towards the sun", 492, 120, 56, 180, 10, true},
        {"beyond the south edge, out to sea", 492, -300, 60, 180, 0, true},
        {"beyond the east edge, along it", 1400, 512, 40, 0, -5, true},
        {"beyond the edge, back at the island", 492, -300, 60, 0, -5, true},
        {"beyond the edge, at the sky", 492, -300, 60, 180, 80, false},
        {"over the island, at the sky", 512, 512, 150, 90, 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetView(1024, 768, c.x, c.y, c.z, c.yaw, c.pitch);
        t.Render(GlView(c.x, c.y, c.z), false, false, true, 0, nullptr, 1.0f);
        EXPECT_EQ(CTerrainDLL::IsWaterVisible(), c.water);
    }
    t.Release();
}
