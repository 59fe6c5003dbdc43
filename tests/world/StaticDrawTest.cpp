// Static-object drawing: material batches and the detail batches, the distance rules of the
// near meshes, the far list and the reflection sprites, shadows laid on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "QgfTestFile.h"
#include "WorldTestSupport.h"
#include "camera/Camera.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "environment/CubeMaps.h"
#include "render/Caps.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"
#include "render/StateBits.h"
#include "world/StaticBuffers.h"
#include "world/StaticObjects.h"
#include "world/StaticShadows.h"
#include "render/Frustum.h"
#include "world/StaticTypeDraw.h"

namespace {

// The camera as the view the objects are drawn for (its eye and axes; no frustum).
View CameraView() {
    const Camera& c = g_camera;
    View v;
    v.x = c.x, v.y = c.y, v.z = c.z, v.yaw = c.yaw, v.pitch = c.pitch;
    v.forward = c.forward, v.side = c.side, v.up = c.up;
    return v;
}

int ConsoleCount(const char* text) {
    int n = 0;
    for (int i = 0; i < kConsoleSlots; ++i) n += strstr(ConsoleLine(i), text) != nullptr;
    return n;
}

// Catalogues of small models written by each test, loaded with the drawing steps installed.
class StaticDrawTest : public WorldGlTest {
  protected:
    void SetUp() override {
        WorldGlTest::SetUp();
        saved_ = g_run;
        EditRunSettings().veget = 1;
        EditRunSettings().shadows = 0;
        EditRunSettings().useLMaps = false;
        g_switches.bShadows = 0;
        g_windowWidth = kWidth;
        g_windowHeight = kHeight;
        dir_->Write("engine.ini", "pip_buff_size=4000\r\n");
        GLCaps.vertexArrayRange = true;
        CreateVertexPipeline();
        InstallStaticObjectDrawing();
        WriteJpeg("data\\models\\red.jpg", 230, 20, 20);
        WriteJpeg("data\\models\\blue.jpg", 20, 20, 230);
        StaticDrawCount() = StaticDrawCounters{};
        g_camera = Camera{};
    }
    void TearDown() override {
        ResetStaticCatalogue();
        DestroyVertexPipeline();
        ResetRenderState();
        glDisableClientState(GL_VERTEX_ARRAY);
        EditRunSettings() = saved_;
        g_switches.bShadows = 1;
        WorldGlTest::TearDown();
    }
    // A catalogue of one box model of size 10 (slot 1).
    StaticObjectType& LoadBox() {
        TestQgf q;
        q.geometries = {BoxGeometry(1, 1, 1)};
        q.materials = {{"red.jpg"}};
        WriteFile("data\\models\\box.qgf", q.Build());
        WriteFile("data\\static.dat", "data\\models\\box.qgf 10 0 0 0 0 0 0 0\n");
        EXPECT_TRUE(LoadStaticObjectType(0));
        StaticObjectType* type = GetStaticObjectType(1);
        EXPECT_NE(type, nullptr);
        return *type;
    }
    // The second geometry's faces (red box, then a blue quad) come before the first geometry's
    // (a blue quad): three batches, of which the last is the first geometry's.
    StaticObjectType& LoadTwoGeometries() {
        TestGeometry second = BoxGeometry(1, 1, 1, 0);
        const TestGeometry quad = QuadGeometry(2, 0, 1, 1);
        const int base = int(second.vertices.size());
        second.vertices.insert(second.vertices.end(), quad.vertices.begin(), quad.vertices.end());
        second.texCoords.insert(second.texCoords.end(), quad.texCoords.begin(), quad.texCoords.end());
        for (auto f : quad.faces) second.faces.push_back({f[0] + base, f[1] + base, f[2] + base, f[3]});
        TestQgf q;
        q.geometries = {QuadGeometry(0, 0, 1, 1), second};
        q.materials = {{"red.jpg"}, {"blue.jpg"}};
        WriteFile("data\\models\\two.qgf", q.Build());
        WriteFile("data\\static.dat", "data\\models\\two.qgf 4 0 0 0 0 0 0 0\n");
        EXPECT_TRUE(LoadStaticObjectType(0));
        StaticObjectType* type = GetStaticObjectType(1);
        EXPECT_NE(type, nullptr);
        return *type;
    }
    // The type's buffer as lightmap generation leaves it: every face in vertex colours.
    static void MakeLightmapped(StaticObjectType& type) {
        std::vector<FaceLightmap> records(size_t(type.faceCount));
        for (FaceLightmap& r : records) {
            r = FaceLightmap{};
            r.lightmapId = -1;
            for (auto& c : r.colour) c[0] = c[1] = c[2] = 0.5f;
        }
        CreateBufferForPip(type, records.data());
    }
    static CStaticObject Instance(int x, int y, float z, uint8_t type = 1) {
        CStaticObject o{};
        o.x = uint16_t(x);
        o.y = uint16_t(y);
        o.z = z;
        o.type = type;
        o.lit = 1;
        return o;
    }
    RunSettings saved_;
};

// Batches by pass, then material.
TEST_F(StaticDrawTest, BatchesFollowPassThenMaterialAndMarkTheDetailBatches) {
    StaticObjectType& type = LoadTwoGeometries();
    const StaticTypeDrawing& d = type.drawing;
    ASSERT_EQ(d.batchStart.count, 3);
    const int materials[3] = {0, 1, 1};
    for (int b = 0; b < 3; ++b) EXPECT_EQ(d.batchMaterial[b], materials[b]) << b;
    EXPECT_EQ(d.batchStart[0], 0);
    EXPECT_EQ(d.batchEnd[2], int(d.indices.size()));
    EXPECT_EQ(int(d.indices.size()), type.faceCount * 3);
    EXPECT_EQ(d.firstDetailBatch, -1); // only lightmapped types have them
    EXPECT_GE(d.vertexBuffer, 0);
    for (int b = 0; b < 3; ++b) {
        for (int i = d.batchStart[b]; i < d.batchEnd[b]; ++i) {
            EXPECT_GE(d.indices[size_t(i)], d.batchLow[size_t(b)]);
            EXPECT_LE(d.indices[size_t(i)], d.batchHigh[size_t(b)]);
        }
    }

    // Lightmapped: the first batch of the first geometry starts the detail batches; a face
    // without a lightmap takes its vertex colours in the drawn range.
    MakeLightmapped(type);
    EXPECT_EQ(type.drawing.batchStart.count, 3);
    EXPECT_EQ(type.drawing.firstDetailBatch, 2);
    EXPECT_NEAR(type.drawing.vertices[0].r, 0.5f * 0.6666f + 0.3333f, 1e-5);
    char name[256];
    StaticIndexCacheName(type, true, name, sizeof(name));
    EXPECT_STREQ(name, "data\\models\\two4.00i.qgf");
    StaticIndexCacheName(type, false, name, sizeof(name));
    EXPECT_STREQ(name, "data\\models\\two4.00o.qgf");
}

// Far away only the detail batches are drawn; the frame's polygon count says so too.
TEST_F(StaticDrawTest, FarLightmappedTypeCountsOnlyItsDetailBatches) {
    StaticObjectType& type = LoadTwoGeometries();
    MakeLightmapped(type);
    type.lightmapped = true;
    type.octree = std::make_unique<Octree>();
    const int detail = type.faceCount - type.drawing.batchStart[type.drawing.firstDetailBatch] / 3;
    ASSERT_GT(detail, 0);
    ASSERT_LT(detail, type.faceCount);
    const float position[3] = {0, 0, 0};
    for (const auto& c : {std::pair{50.0f, type.faceCount}, std::pair{150.0f, detail}}) {
        SCOPED_TRACE(c.first);
        StaticDrawCount() = StaticDrawCounters{};
        g_frameClock.polygons = 0;
        DrawStaticType(CameraView(), type, false, c.first, position);
        EXPECT_EQ(StaticDrawCount().triangles, c.second);
        EXPECT_EQ(g_frameClock.polygons, c.second);
    }
    ResetRenderState();
}

// Size 10: nearDistance 83, maxDistance 300. The instance stands at (500, 500, 0); the viewer
// is on its line, `distance` away and `above` higher.
TEST_F(StaticDrawTest, DistanceRulesChooseMeshSpriteOrNothing) {
    StaticObjectType& type = LoadBox();
    for (unsigned int& t : type.spriteTextures) t = unsigned(type.materials[0].texture);
    struct Case {
        const char* name;
        float distance, above;
        int triangles; // 12: mesh, 2: sprite, 14: both, 0: dropped
    };
    const Case cases[] = {
        {"Near", 70, 0, 12},
        {"InTheFadeBandBothForms", 82, 0, 14}, // the band: the last eighth before 83
        {"JustFar", 85, 0, 2},
        {"HigherViewerMovesTheSwitchOut", 85, 10, 14}, // 83 + 0.4 x 10 > 85, inside its band
        {"HigherViewerMeshOnly", 75, 10, 12},
        {"ExactlyAtMaxDistanceIsKept", 300, 0, 2},
        {"BeyondMaxDistance", 301, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list<CStaticObject> objects;
        objects.Add(Instance(500, 500, 0));
        g_camera.x = 500.0f - c.distance;
        g_camera.y = 500.0f;
        g_camera.z = c.above;
        StaticDrawCount() = StaticDrawCounters{};
        DrawStaticObjects(CameraView(), &objects, &objects, 200.0f, 1);
        EXPECT_EQ(StaticDrawCount().triangles, c.triangles);
        EXPECT_FLOAT_EQ(objects[0].distance, c.distance);
    }
}

TEST_F(StaticDrawTest, AViewerCrossingTheFadeBandAtOnceStillSeesTheFade) {
    // A fast flight: from the mesh's side to far beyond its switch (and back) between two
    // frames. Mesh and sprite are both drawn for a few frames, then only the new form.
    StaticObjectType& type = LoadBox();
    for (unsigned int& t : type.spriteTextures) t = unsigned(type.materials[0].texture);
    list<CStaticObject> objects;
    objects.Add(Instance(500, 500, 0));
    objects[0].notHidden = 1;
    auto frame = [&](float distance) {
        g_camera.x = 500.0f - distance;
        g_camera.y = 500.0f;
        g_camera.z = 0;
        StaticDrawCount() = StaticDrawCounters{};
        DrawStaticObjects(CameraView(), &objects, &objects, 200.0f, 1);
        return StaticDrawCount().triangles; // 12: mesh, 2: sprite, 14: both
    };
    EXPECT_EQ(frame(70), 12);
    const int both[] = {frame(120), frame(120), frame(120)};
    for (int t : both) EXPECT_EQ(t, 14);
    int frames = 3;
    while (frame(120) != 2 && frames < 20) ++frames;
    EXPECT_LE(frames, 10) << "the sprite alone within a few frames";
    EXPECT_EQ(frame(70), 14) << "and back: the mesh returns through the fade";
    // An instance not drawn lately takes its distance's form at once.
    objects[0].fadeLevel = 0;
    EXPECT_EQ(frame(120), 2);
}

TEST_F(StaticDrawTest, AnInstanceTheTerrainHidesGoesOverAFewFrames) {
    // The terrain test runs on every other frame; on the frame between, the last answer holds,
    // so an answer set here is the frame's answer.
    StaticObjectType& type = LoadBox();
    for (unsigned int& t : type.spriteTextures) t = unsigned(type.materials[0].texture);
    struct Case {
        const char* name;
        float distance;
        bool drawnBefore;
        int triangles; // in the frame the instance is found hidden
    } cases[] = {
        {"a mesh thins out", 70, true, 12},
        {"a sprite thins out", 120, true, 2},
        {"never drawn: not drawn", 70, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list<CStaticObject> objects;
        objects.Add(Instance(500, 500, 0));
        objects[0].notHidden = 1;
        g_camera.x = 500.0f - c.distance, g_camera.y = 500.0f, g_camera.z = 0;
        auto frame = [&] {
            StaticDrawCount() = StaticDrawCounters{};
            DrawStaticObjects(CameraView(), &objects, &objects, 200.0f, 1);
            return StaticDrawCount().triangles;
        };
        if (c.drawnBefore)
            for (int i = 0; i < 3; ++i) frame();
        else
            objects[0].fadeLevel = objects[0].shownLevel = 0;
        objects[0].testPhase = 1; // no test this frame
        objects[0].notHidden = 0;
        EXPECT_EQ(frame(), c.triangles);
    }
}

TEST_F(StaticDrawTest, FarListOverflowIsReportedOncePerExcessObject) {
    StaticObjectType& type = LoadBox();
    for (unsigned int& t : type.spriteTextures) t = unsigned(type.materials[0].texture);
    list<CStaticObject> objects;
    for (int i = 0; i < kMaxFarObjects + 2; ++i) objects.Add(Instance(200 + i, 600, 0));
    g_camera.x = 300;
    g_camera.y = 400; // every instance about 200 away: far
    DrawStaticObjects(CameraView(), &objects, &objects, 200.0f, 1);
    EXPECT_EQ(ConsoleCount("Error: DrawStaticObjects: far_objects_count<MAX_FAR_OBJECTS"), 2);
    EXPECT_EQ(StaticDrawCount().objects, kMaxFarObjects);
}

// Reflection sprites: the pass's distance limit, the stored or current distance, hidden ones out.
TEST_F(StaticDrawTest, ReflectionSpritesKeepToTheirShareOfTheDrawDistance) {
    StaticObjectType& type = LoadBox(); // lift 5, maxDistance 300
    for (unsigned int& t : type.spriteTextures) t = unsigned(type.materials[0].texture);
    struct Case {
        const char* name;
        bool mirrored; // second callback (measures the distance now)
        float passDistance, storedDistance, viewerDistance;
        uint8_t notHidden;
        int sprites;
    };
    const Case cases[] = {
        {"FirstWithinAThird", false, 100, 99, 150, 1, 1}, {"FirstBeyondAThird", false, 100, 100, 50, 1, 0},
        {"FirstHidden", false, 100, 50, 50, 0, 0},        {"FirstFarSector", false, 129, 50, 50, 1, 0},
        {"SecondWithinHalf", true, 200, 500, 149, 1, 1},  {"SecondBeyondHalf", true, 200, 10, 150, 1, 0},
        {"SecondFarSector", true, 205, 10, 10, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list<CStaticObject> objects;
        CStaticObject o = Instance(500, 500, 0);
        o.distance = c.storedDistance;
        o.notHidden = c.notHidden;
        objects.Add(o);
        g_camera.x = 500.0f - c.viewerDistance;
        g_camera.y = 500.0f;
        StaticDrawCount() = StaticDrawCounters{};
        if (c.mirrored)
            DrawMirroredObjects(CameraView(), &objects, &objects, c.passDistance, 0);
        else
            DrawReflectionObjects(CameraView(), &objects, &objects, c.passDistance, 0);
        EXPECT_EQ(StaticDrawCount().objects, c.sprites);
    }
}

TEST_F(StaticDrawTest, ShadowSizeAndFade) {
    struct Case {
        float spriteSize;
        int window, size;
    };
    // 256 from 1.4 / 1.75 on, halved below 5 / 1.75, doubled above 10 / 1.75 in a big window.
    for (const Case& c : {Case{0.5f, 1024, 64}, Case{1.0f, 1024, 128}, Case{4.0f, 1024, 256},
                          Case{8.0f, 1024, 512}, Case{8.0f, 500, 256}, Case{8.0f, 64, 64}}) {
        EXPECT_EQ(ShadowTextureSize(c.spriteSize, c.window, c.window), c.size)
            << c.spriteSize << " " << c.window;
    }
    EXPECT_FLOAT_EQ(ShadowAlpha(0, 20), 0.4f);
    EXPECT_FLOAT_EQ(ShadowAlpha(15, 20), 0.4f * 0.25f * 2.25f);
}

// A box seen from straight above on white ground: its shadow darkens the ground under it, and a
// second frame calls the recorded mesh instead of building it again.
TEST_F(StaticDrawTest, ShadowDarkensTheGroundUnderTheObject) {
    g_switches.bShadows = 1;
    StaticObjectType& type = LoadBox();
    CreateShadow(type);
    ASSERT_NE(type.drawing.shadowTexture, 0u);
    CStaticObject o = Instance(500, 500, 0);
    o.distance = 0;

    for (int frame = 0; frame < 2; ++frame) {
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(480, 520, 480, 520, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ResetRenderState();
        ApplyState(kStateDepthTest, kStateTexture0 | kStateDepthTest);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS); // the ground, at the terrain's height 0
        glVertex3f(480, 480, 0);
        glVertex3f(520, 480, 0);
        glVertex3f(520, 520, 0);
        glVertex3f(480, 520, 0);
        glEnd();
        ClearShadowList();
        ASSERT_TRUE(AddShadow(&o, "overflow"));
        DrawShadowPass();
        const uint16_t list = o.shadowList;
        EXPECT_NE(list, 0);
        const Rgba8 under = ReadPixel(kWidth / 2, kHeight / 2);
        const Rgba8 away = ReadPixel(2, kHeight - 3);
        EXPECT_LT(under[0], 200) << "frame " << frame;
        EXPECT_GT(away[0], 250) << "frame " << frame;
        if (frame == 1) {
            EXPECT_EQ(o.shadowList, list);
        }
    }
    EXPECT_GT(type.drawing.shadowTriangles, 0);
}

// Size 10: nearDistance 83, its fade band from 72.6. Every instance drawn as a mesh casts its
// shadow, fully out to half its reach and fading to nothing at the band, where the mesh starts
// giving way to its sprite; beyond, neither.
TEST_F(StaticDrawTest, AShadowGoesWithTheMeshAndFadesOutBeforeIt) {
    g_switches.bShadows = 1;
    StaticObjectType& type = LoadBox();
    CreateShadow(type);
    ASSERT_NE(type.drawing.shadowTexture, 0u);
    for (unsigned int& t : type.spriteTextures) t = unsigned(type.materials[0].texture);
    const float reach = ShadowReach(type);
    EXPECT_NEAR(reach, 83 - 83 / 8.0f, 0.01f);
    struct Case {
        float distance;
        bool shadow;
        float alpha;
    } cases[] = {{5, true, 0.4f},
                 {30, true, 0.4f},
                 {50, true, 0.4f * std::min(1.0f, (1 - 50 / reach) * 2.25f)},
                 {72, true, 0.4f * (1 - 72 / reach) * 2.25f},
                 {73, false, 0},
                 {100, false, 0}};
    float last = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        list<CStaticObject> objects;
        objects.Add(Instance(500, 500, 0));
        // Looking along +y at the instance, from c.distance before it (the shadow falls beyond).
        g_camera.x = 500.0f, g_camera.y = 500.0f - c.distance, g_camera.z = 0;
        View view = CameraView();
        MatrixPerspective(view.projection, 40, 1, 0.5, 1000);
        MatrixIdentity(view.modelview);
        MatrixLookAt(view.modelview, 500, 500 - c.distance, 0, 500, 500, 0, 0, 0, 1);
        view.viewport[2] = kWidth, view.viewport[3] = kHeight;
        LoadView(view);
        BuildFrustum(view, kWidth, kHeight);
        ClearShadowList();
        StaticDrawCount() = StaticDrawCounters{};
        DrawStaticObjects(view, &objects, &objects, 50.0f, 0);
        const bool mesh = StaticDrawCount().triangles >= type.faceCount;
        EXPECT_EQ(ShadowListCount(), c.shadow ? 1 : 0);
        if (c.shadow) {
            EXPECT_TRUE(mesh) << "a shadow only under a mesh";
        }
        const float alpha = ShadowAlpha(c.distance, reach);
        if (c.shadow) {
            EXPECT_NEAR(alpha, c.alpha, 1e-4f);
            EXPECT_LE(alpha, last) << "fading, never coming back";
            last = alpha;
        }
    }
    EXPECT_LT(last, 0.01f) << "almost nothing left where the shadows end";
}

// A near box in front of the viewer shows its texture, lit by the sun.
TEST_F(StaticDrawTest, NearObjectIsDrawnWithItsMaterial) {
    LoadBox();
    list<CStaticObject> objects;
    objects.Add(Instance(500, 500, 0));
    g_camera.x = 500;
    g_camera.y = 480;
    g_camera.z = 5;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 0.2, 512);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(500, 480, 5, 500, 500, 5, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    g_switches.bDetailTex = 0;
    EnableLights();
    DrawStaticObjects(CameraView(), &objects, &objects, 200.0f, 1);
    LightsOff();
    g_switches.bDetailTex = 1;
    const Rgba8 centre = ReadPixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(centre[0], 60);
    EXPECT_GT(centre[0], 3 * centre[2]);
    EXPECT_EQ(StaticDrawCount().objects, 1);
    EXPECT_EQ(StaticDrawCount().drawCalls, 1);
}

// Every way a type, its sprites and the shadows are drawn keeps the state bits true: the pass
// after them sets only what differs from what the bits say.
TEST_F(StaticDrawTest, DrawingKeepsTheStateBitsTrue) {
    WriteJpeg("data\\models\\seawater_water.jpg", 20, 60, 120);
    const GLCapabilities savedCaps = GLCaps;
    GLCaps.cubeMap = true;
    const int ground = g_switches.bShowGround;
    g_switches.bShowGround = 0; // the cube faces without terrain
    struct Case {
        const char* what;
        const char* texture;
        void (*prepare)(StaticObjectType& type);
        bool detail;
    } cases[] = {
        {"plain", "red.jpg", [](StaticObjectType&) {}, false},
        {"plain with the detail texture", "red.jpg", [](StaticObjectType&) {}, true},
        {"alpha-tested", "red.jpg", [](StaticObjectType& t) { t.materials[0].alphaTested = 1; }, true},
        {"blended", "red.jpg",
         [](StaticObjectType& t) {
             t.materials[0].blended = 1;
             t.hasBlended = true;
         },
         true},
        {"water surface", "red.jpg", [](StaticObjectType& t) { t.materials[0].surfaceKind = kSurfaceWater; },
         false},
        {"reflective water", "seawater_water.jpg", [](StaticObjectType&) {}, true},
        {"lightmapped", "red.jpg",
         [](StaticObjectType& t) {
             MakeLightmapped(t);
             t.lightmapped = true;
             t.octree = std::make_unique<Octree>();
         },
         false},
    };
    const float position[3] = {500, 500, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestQgf q;
        q.geometries = {BoxGeometry(1, 1, 1)};
        q.materials = {{c.texture}};
        WriteFile("data\\models\\box.qgf", q.Build());
        WriteFile("data\\static.dat", "data\\models\\box.qgf 10 0 0 0 0 0 0 0\n");
        ResetStaticCatalogue();
        ASSERT_TRUE(LoadStaticObjectType(0));
        StaticObjectType& type = *GetStaticObjectType(1);
        c.prepare(type);
        for (unsigned int& t : type.spriteTextures) t = unsigned(type.materials[0].texture);
        g_camera.x = 440, g_camera.y = 500, g_camera.z = 5;
        ForgetState();
        ResetRenderState();
        EnableLights();
        // Twice, with the cube maps refreshed between: reflective water takes another way once
        // its map is made.
        for (int round = 0; round < 2; ++round) {
            SetObjectState(c.detail);
            DrawStaticType(CameraView(), type, false, 60.0f, position);
            EXPECT_EQ(StaleStateFields(), 0u) << "after the mesh, round " << round;
            UpdateCubeMapClients(nullptr);
        }
        LightsOff();
        list<CStaticObject> objects;
        CStaticObject o = Instance(500, 500, 0);
        o.distance = 60, o.notHidden = 1;
        objects.Add(o);
        DrawMirroredObjects(CameraView(), &objects, &objects, 100.0f, 0);
        EXPECT_EQ(StaleStateFields(), 0u) << "after the reflection sprites";
        ReleaseStaticObjectDrawing();
    }
    g_switches.bShowGround = ground;
    GLCaps = savedCaps;
}

// Reflective water materials share one cube-map client, placed where the water was last drawn.
TEST_F(StaticDrawTest, ReflectiveWaterSharesOneCubeMapClient) {
    WriteJpeg("data\\models\\seawater_water.jpg", 20, 60, 120);
    TestQgf q;
    q.geometries = {BoxGeometry(1, 1, 1, 0)};
    q.materials = {{"seawater_water.jpg"}};
    WriteFile("data\\models\\pool.qgf", q.Build());
    WriteFile("data\\static.dat", "data\\models\\pool.qgf 4 0 0 0 0 0 0 0\n");
    ASSERT_TRUE(LoadStaticObjectType(0));
    StaticObjectType& type = *GetStaticObjectType(1);
    ASSERT_EQ(type.materials[0].surfaceKind, kSurfaceBumpWater);
    ReleaseCubeMapClients();
    list<CStaticObject> objects;
    objects.Add(Instance(500, 500, 3));
    objects.Add(Instance(504, 500, 3));
    g_camera.x = 500;
    g_camera.y = 490;
    DrawStaticObjects(CameraView(), &objects, &objects, 200.0f, 1);
    EXPECT_EQ(CubeMapClientCount(), 1);
    EXPECT_FLOAT_EQ(type.drawing.lastDrawn[0], 504);
    EXPECT_FLOAT_EQ(type.drawing.lastDrawn[2], 3);
    EXPECT_EQ(StaticDrawCount().drawCalls, 2); // unrefreshed maps draw the water plainly
    ReleaseStaticObjectDrawing();              // gives the client back
    EXPECT_EQ(CubeMapClientCount(), 0);
}

} // namespace
