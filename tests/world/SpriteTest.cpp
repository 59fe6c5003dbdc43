// Far sprites: the view choice and fade, the views rendered once and then loaded from "_far",
// a sprite matching its mesh at the switch distance, and a far list drawn in one call.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "QgfTestFile.h"
#include "WorldTestSupport.h"
#include "camera/Camera.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"
#include "render/DistanceFade.h"
#include "world/FarSprites.h"
#include "world/SpriteViews.h"
#include "world/StaticObjects.h"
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

TEST(FarSprites, ViewsFollowTheDirectionInFifteenDegreeSteps) {
    EXPECT_EQ(SpriteView(0, 10), 0); // straight in +y
    for (int k = 0; k < kSpriteViews; ++k) {
        const double a = (15.0 * k + 1.0) * M_PI / 180.0;
        EXPECT_EQ(SpriteView(float(std::sin(a)), float(std::cos(a))), k) << k;
    }
    struct Fade {
        float distance, alpha;
    };
    for (const Fade f : {Fade{300, 0}, Fade{275, 1}, Fade{287.5f, 0.5f}, Fade{10, 1}, Fade{310, 0}})
        EXPECT_NEAR(SpriteFade(f.distance, 300), f.alpha, 1e-4) << f.distance;
}

// A tall red box tree with a side branch, of size 10 (nearDistance 83, spriteSize 5.71) in slot 1, with the
// drawing steps and the sprite views installed.
class SpriteTest : public WorldGlTest {
  protected:
    void SetUp() override {
        WorldGlTest::SetUp();
        saved_ = g_run;
        EditRunSettings().veget = 1;
        EditRunSettings().shadows = 0;
        EditRunSettings().useLMaps = false;
        g_switches.bShadows = 0;
        g_switches.bDetailTex = 0;
        g_switches.bGLFog = 0;
        g_windowWidth = kWidth;
        g_windowHeight = kHeight;
        dir_->Write("engine.ini", "debug_mode=oryx\r\npip_buff_size=4000\r\n");
        ForgetDeveloperMode();
        GLCaps.vertexArrayRange = true;
        GLCaps.textureCompression = true; // the views are cached compressed
        CreateVertexPipeline();
        InstallStaticObjectDrawing();
        WriteJpeg("data\\models\\red.jpg", 230, 40, 30);
        // A trunk with a branch stub to one side, so a mirrored or turned view shows.
        TestGeometry stub = BoxGeometry(0.6f, 0.4f, 0.4f);
        for (auto& v : stub.vertices) v[0] += 0.8f, v[2] += 0.3f;
        TestQgf q;
        q.geometries = {BoxGeometry(0.4f, 0.4f, 2.0f), stub};
        q.materials = {{"red.jpg"}};
        WriteFile("data\\models\\tree.qgf", q.Build());
        WriteFile("data\\static.dat", "data\\models\\tree.qgf 10 0 0 0 0 0 0 0\n"
                                      "data\\models\\tree.qgf 6 0 0 0 0 0 0 0\n");
        g_camera = Camera{};
    }
    void TearDown() override {
        ResetStaticCatalogue();
        ReleaseSpriteSheet();
        DestroyVertexPipeline();
        ResetRenderState();
        glDisableClientState(GL_VERTEX_ARRAY);
        ResetCapabilitiesForTest();
        EditRunSettings() = saved_;
        g_switches.bShadows = 1;
        g_switches.bDetailTex = 1;
        g_switches.bGLFog = 1;
        WorldGlTest::TearDown();
        ForgetDeveloperMode();
    }
    StaticObjectType& Load() {
        ResetStaticCatalogue();
        EXPECT_TRUE(LoadStaticObjectType(0));
        StaticObjectType* type = GetStaticObjectType(1);
        EXPECT_NE(type, nullptr);
        return *type;
    }
    static CStaticObject Instance(int x, int y) {
        CStaticObject o{};
        o.x = uint16_t(x), o.y = uint16_t(y), o.type = 1, o.lit = 1, o.notHidden = 1;
        return o;
    }
    RunSettings saved_;
};

TEST_F(SpriteTest, ViewsAreRenderedOnceCachedAndSharedByTheScaledVariant) {
    const int before = RenderedSpriteViews();
    StaticObjectType& type = Load();
    EXPECT_EQ(RenderedSpriteViews() - before, kSpriteViewsAll);
    for (int k = 0; k < kSpriteViewsAll; ++k) {
        EXPECT_NE(type.spriteTextures[k], 0u);
        EXPECT_TRUE(FsExists(SpriteFileName(type, k).c_str())) << k;
    }
    EXPECT_EQ(SpriteFileName(type, 3), "data\\models\\tree_far\\far_10.00_3.cct");
    // The variant of size 6 takes the same views.
    StaticObjectType* variant = GetStaticObjectType(2);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->spriteTextures[5], type.spriteTextures[5]);
    // The view image: background transparent, the model opaque.
    glBindTexture(GL_TEXTURE_2D, type.spriteTextures[0]);
    std::vector<uint8_t> rgba(128 * 128 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    EXPECT_EQ(rgba[3], 0);
    int opaque = 0, red = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_TRUE(rgba[i + 3] == 0 || rgba[i + 3] == 255);
        opaque += rgba[i + 3] == 255;
        red += rgba[i + 3] == 255 && rgba[i] > 100 && rgba[i] > 2 * rgba[i + 2];
    }
    EXPECT_GT(opaque, 500);
    EXPECT_GT(red, opaque / 2);

    const int second = RenderedSpriteViews();
    // A load replaces the catalogue's types, so the type is taken again after each.
    StaticObjectType& again = Load();
    EXPECT_EQ(RenderedSpriteViews(), second) << "a second start renders nothing";
    WriteFile(SpriteFileName(again, 7), "cctf foreign");
    std::filesystem::resize_file(FsResolvePath(SpriteFileName(again, 9).c_str()), 40);
    Load();
    EXPECT_EQ(RenderedSpriteViews(), second + 2) << "damaged views are rendered again";
}

// The bounding box (x0, y0, x1, y1) of the pixels that are not the black background, and the
// mean colour of its inner half (edges blend with the background).
struct Footprint {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    double r = 0, g = 0, b = 0;
};
Footprint Measure(const std::vector<uint8_t>& pixels, int w, int h) {
    Footprint f;
    int n;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            if (p[0] + p[1] + p[2] < 40) continue;
            f.x0 = std::min(f.x0, x), f.x1 = std::max(f.x1, x), f.y0 = std::min(f.y0, y),
            f.y1 = std::max(f.y1, y);
        }
    n = 0;
    const int qx = (f.x1 - f.x0) / 4, qy = (f.y1 - f.y0) / 4;
    for (int y = f.y0 + qy; y <= f.y1 - qy; ++y)
        for (int x = f.x0 + qx; x <= f.x1 - qx; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            f.r += p[0], f.g += p[1], f.b += p[2], ++n;
        }
    if (n) f.r /= n, f.g /= n, f.b /= n;
    return f;
}

TEST_F(SpriteTest, ASpriteMatchesItsMeshAtTheSwitchDistance) {
    StaticObjectType& type = Load();
    const float lift = type.lift, viewerZ = lift;
    // The viewer level with the model's centre, lift above the instance's ground.
    const float switchAt = type.nearDistance + 0.4f * lift;
    auto frame = [&](float distance) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(12, 1, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        g_camera.x = 500.0f, g_camera.y = 500.0f - distance, g_camera.z = viewerZ;
        gluLookAt(500, 500 - distance, viewerZ, 500, 500, viewerZ, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        list<CStaticObject> objects;
        objects.Add(Instance(500, 500));
        StaticDrawCount() = StaticDrawCounters{};
        EnableLights();
        DrawStaticObjects(CameraView(), &objects, &objects, 100.0f, 1);
        LightsOff();
        ResetRenderState();
        return StaticDrawCount().triangles;
    };
    ASSERT_EQ(frame(switchAt + 0.05f), 2) << "the sprite just beyond";
    const Footprint sprite = Measure(ReadPixels(0, 0, kWidth, kHeight), kWidth, kHeight);
    // The mesh alone at the same distance: a switch moved out of the way.
    const float nearDistance = type.nearDistance;
    type.nearDistance += 50;
    ASSERT_EQ(frame(switchAt + 0.05f), type.faceCount) << "the mesh";
    const Footprint mesh = Measure(ReadPixels(0, 0, kWidth, kHeight), kWidth, kHeight);
    type.nearDistance = nearDistance;
    ASSERT_GE(mesh.x1, 0);
    ASSERT_GE(sprite.x1, 0);
    EXPECT_NEAR(sprite.y1 - sprite.y0, mesh.y1 - mesh.y0, 2) << "height";
    EXPECT_NEAR(sprite.x0, mesh.x0, 2) << "left edge";
    EXPECT_NEAR(sprite.x1, mesh.x1, 2) << "right edge (the branch)";
    EXPECT_NEAR(sprite.y0, mesh.y0, 2) << "standing on the same ground";
    EXPECT_NEAR(sprite.r, mesh.r, 25);
    EXPECT_NEAR(sprite.g, mesh.g, 25);
    EXPECT_NEAR(sprite.b, mesh.b, 25);
}

// Across the band before the switch every pixel is the mesh's or the sprite's, and the sprite's
// share of them grows with the distance: no step of the way changes much of the picture.
TEST_F(SpriteTest, TheMeshGivesWayToItsSpritePixelByPixelAcrossTheBand) {
    StaticObjectType& type = Load();
    const float lift = type.lift;
    const float switchAt = type.nearDistance + 0.4f * lift, bandStart = switchAt - FadeBandWidth(switchAt);
    const float nearDistance = type.nearDistance;
    auto picture = [&](float distance, float near, int* triangles) {
        type.nearDistance = near;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(12, 1, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        g_camera.x = 500.0f, g_camera.y = 500.0f - distance, g_camera.z = lift;
        gluLookAt(500, 500 - distance, lift, 500, 500, lift, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        list<CStaticObject> objects;
        objects.Add(Instance(500, 500));
        StaticDrawCount() = StaticDrawCounters{};
        EnableLights();
        DrawStaticObjects(CameraView(), &objects, &objects, 100.0f, 1);
        LightsOff();
        ResetRenderState();
        if (triangles) *triangles = StaticDrawCount().triangles;
        type.nearDistance = nearDistance;
        return ReadPixels(0, 0, kWidth, kHeight);
    };
    auto same = [](const uint8_t* a, const uint8_t* b) {
        return std::abs(a[0] - b[0]) <= 12 && std::abs(a[1] - b[1]) <= 12 && std::abs(a[2] - b[2]) <= 12;
    };
    for (int step = 0; step < 8; ++step) {
        const float d = bandStart + (switchAt - bandStart) * (float(step) + 0.5f) / 8.0f;
        SCOPED_TRACE(d);
        int triangles = 0;
        const std::vector<uint8_t> both = picture(d, nearDistance, &triangles);
        EXPECT_EQ(triangles, type.faceCount + 2);
        const std::vector<uint8_t> mesh = picture(d, nearDistance + 50, nullptr);
        const std::vector<uint8_t> sprite = picture(d, nearDistance - 50, nullptr);
        int differing = 0, fromSprite = 0, neither = 0;
        for (size_t i = 0; i < both.size(); i += 4) {
            if (same(&mesh[i], &sprite[i])) continue;
            ++differing;
            if (same(&both[i], &sprite[i]))
                ++fromSprite;
            else if (!same(&both[i], &mesh[i]))
                ++neither;
        }
        ASSERT_GT(differing, 40);
        EXPECT_LT(neither, differing / 20 + 2);
        EXPECT_NEAR(double(fromSprite) / differing, FarShare(d, switchAt),
                    0.2); // a 4 x 4 dither over a small picture
    }
}

// Seen from high above (50 degrees, the raised views' own elevation) the sprite is the view
// taken from up there, on a quad leaning to match: its outline is the mesh's.
TEST_F(SpriteTest, FromHighAboveTheSpriteIsTheViewFromAbove) {
    StaticObjectType& type = Load();
    EXPECT_NE(type.spriteTextures[kSpriteViewsAll - 1], 0u);
    const float distance = type.nearDistance + 20.0f;
    const float up = std::tan(kSpriteRaisedElevation * float(M_PI) / 180.0f) * distance;
    const float nearDistance = type.nearDistance;
    auto picture = [&](float near, bool fromAbove) {
        type.nearDistance = near;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(12, 1, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        g_camera.x = 500.0f, g_camera.y = 500.0f - distance, g_camera.z = type.lift + up;
        gluLookAt(500, 500 - distance, type.lift + up, 500, 500, type.lift, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        CStaticObject o = Instance(500, 500);
        o.distance = distance;
        if (near > distance) {
            list<CStaticObject> objects;
            objects.Add(o);
            EnableLights();
            DrawStaticObjects(CameraView(), &objects, &objects, 100.0f, 1);
            LightsOff();
        } else {
            glEnableClientState(GL_VERTEX_ARRAY);
            SetSpriteState();
            AddSprite(CameraView(), type, o, distance, type.maxDistance, fromAbove);
            FlushSprites();
        }
        ResetRenderState();
        type.nearDistance = nearDistance;
        return Measure(ReadPixels(0, 0, kWidth, kHeight), kWidth, kHeight);
    };
    const Footprint mesh = picture(distance + 50, true), raised = picture(0, true), level = picture(0, false);
    ASSERT_GE(mesh.x1, 0);
    ASSERT_GE(raised.x1, 0);
    ASSERT_GE(level.x1, 0);
    EXPECT_NEAR(raised.y1 - raised.y0, mesh.y1 - mesh.y0, 2) << "height";
    EXPECT_NEAR(raised.y0, mesh.y0, 2) << "bottom";
    EXPECT_NEAR(raised.x1 - raised.x0, mesh.x1 - mesh.x0, 2) << "width";
    // The level view on its upright quad comes out squashed.
    EXPECT_LT(level.y1 - level.y0, raised.y1 - raised.y0) << "the level view";
    EXPECT_FLOAT_EQ(RaisedShare(20), 0.0f);
    EXPECT_FLOAT_EQ(RaisedShare(30), 0.5f);
    EXPECT_FLOAT_EQ(RaisedShare(40), 1.0f);
}

// Towards its limit a sprite fades to nothing: no step where it goes from part of its
// opacity to none at once.
TEST_F(SpriteTest, ASpriteFadesOutContinuouslyAtItsLimit) {
    StaticObjectType& type = Load();
    const float distance = type.nearDistance + 20.0f;
    auto light = [&](float fade) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(12, 1, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        g_camera.x = 500.0f, g_camera.y = 500.0f - distance, g_camera.z = type.lift;
        gluLookAt(500, 500 - distance, type.lift, 500, 500, type.lift, 0, 0, 1);
        CStaticObject o = Instance(500, 500);
        glEnableClientState(GL_VERTEX_ARRAY);
        SetSpriteState();
        // The same picture; only the distance the fade is taken at changes.
        const float limit = type.maxDistance, at = limit * (1.0f - fade / 12.0f);
        AddSprite(CameraView(), type, o, at, limit, false);
        FlushSprites();
        ResetRenderState();
        double sum = 0;
        for (uint8_t v : ReadPixels(0, 0, kWidth, kHeight)) sum += v;
        return sum;
    };
    const double whole = light(1.0f);
    ASSERT_GT(whole, 0.0);
    double last = whole;
    for (float fade : {0.75f, 0.5f, 0.3f, 0.2f, 0.1f, 0.05f}) {
        const double now = light(fade);
        EXPECT_LT(now, last) << fade;
        EXPECT_GT(now, whole * fade * 0.5) << "still there, in proportion, at " << fade;
        last = now;
    }
    EXPECT_EQ(light(0.0f), 0.0) << "gone at the limit";
}

TEST_F(SpriteTest, AFarListIsOneDrawCallOfTwoTrianglesPerObject) {
    Load();
    list<CStaticObject> objects;
    for (int i = 0; i < 100; ++i) objects.Add(Instance(300 + 2 * i, 700 + (i % 7)));
    g_camera.x = 400, g_camera.y = 500; // all about 200 away: far
    StaticDrawCount() = StaticDrawCounters{};
    SpriteCount() = SpriteCounters{};
    DrawStaticObjects(CameraView(), &objects, &objects, 100.0f, 1);
    EXPECT_EQ(SpriteCount().sprites, 100);
    EXPECT_EQ(SpriteCount().drawCalls, 1);
    EXPECT_EQ(StaticDrawCount().triangles, 200);
}

// Trees in shade have darker sprites; buildings' sprites are lit wherever they stand.
TEST_F(SpriteTest, ABuildingsSpriteIsLitInTheShade) {
    StaticObjectType& type = Load();
    const float distance = type.nearDistance + 20.0f;
    auto colour = [&](uint8_t lit, bool building) {
        ResetRenderState();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(12, 1, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        g_camera.x = 500.0f, g_camera.y = 500.0f - distance, g_camera.z = type.lift;
        gluLookAt(500, 500 - distance, type.lift, 500, 500, type.lift, 0, 0, 1);
        CStaticObject o = Instance(500, 500);
        o.lit = lit;
        o.distance = distance;
        glEnableClientState(GL_VERTEX_ARRAY);
        SetSpriteState();
        if (building)
            DrawFunctionalObjectSprite(CameraView(), type, o);
        else
            DrawSprite(CameraView(), type, o, distance, type.maxDistance);
        ResetRenderState();
        return Measure(ReadPixels(0, 0, kWidth, kHeight), kWidth, kHeight);
    };
    const Footprint sunny = colour(1, false), shaded = colour(0, false), building = colour(0, true);
    ASSERT_GE(sunny.x1, 0);
    ASSERT_GE(building.x1, 0);
    EXPECT_LT(shaded.r, sunny.r * 0.85) << "a tree in shade";
    EXPECT_NEAR(building.r, sunny.r, 2);
}
} // namespace
