// The open sea on llvmpipe, on the generated island: from near the map's south edge towards the
// sun and from beyond the edge, in both rendering modes, everything below the horizon is sea --
// water coloured and textured, not the flat haze of the clear colour -- right up to the horizon.
#include <cmath>
#include <cstdio>
#include <vector>

#include "camera/Camera.h"
#include "environment/Clouds.h"
#include "environment/CubeMaps.h"
#include "environment/Fog.h"
#include "environment/Shoreline.h"
#include "environment/SkyBox.h"
#include "environment/Water.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "render/Caps.h"
#include "render/Frustum.h"
#include "render/RenderState.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "textures/BaseTextures.h"
#include "textures/EffectImages.h"
#include "tools/islandgen/SkyImages.h"
#include "tools/islandgen/Terrain.h"
#include "tools/islandgen/WaterImages.h"

namespace {

// Draws the sea off a generated island's south edge and judges the pixels below the horizon. The
// fixture generates terrain, sky and water images in a temporary folder, loads them and sets the
// globals that the passes share. DrawFrame takes its view from g_camera alone and draws back to
// front; the test then reads the pixels back and checks the colour of each row and the spread of
// luminance over all of them. Run settings, capabilities, shoreline and reflection state outlive a
// test, so TearDown puts them back. The shore mask test at the end works without the fixture.
void NoPrint(const char*, ...) {}

class OpenSea : public GlFixture {
  protected:
    void SetUp() override {
        const char* why = nullptr;
        if (!EnsureContext(&why)) GTEST_SKIP() << why;
        GlFixture::SetUp();
        g_windowWidth = kWidth, g_windowHeight = kHeight;
        g_waterLevel = 16.0f * 0.6666f;
        ReadFogColour();
        saved_ = g_run;
        ASSERT_TRUE(GenerateTerrain(dir_.Path(), 1));
        ASSERT_TRUE(GenerateSkyImages(dir_.Path(), 1));
        ASSERT_TRUE(GenerateWaterImages(dir_.Path(), 1));
        ASSERT_NE(terrain.Initialize("Data", "Data\\Textures\\detail.jpg", g_waterLevel, g_fogColor, 0.6666f,
                                     16, 0.25f, 512, 512, 100, kWidth, kHeight, 0, NoPrint, NoPrint, nullptr,
                                     nullptr, 512, false, 0, nullptr, nullptr),
                  nullptr);
        LoadBaseTextures(true, nullptr);
        LoadMapPreviewTexture("Data\\map_preview.jpg", 2);
        ResetShorelineForTest();
    }
    void TearDown() override {
        ResetShorelineForTest();
        terrain.Release();
        EditRunSettings() = saved_;
        ResetCapabilitiesForTest();
        ResetWaterReflectionForTest();
        GlFixture::TearDown();
    }

    // The frame's view setup and its passes down to the water seen from above, as the frame
    // driver runs them.
    static View DrawFrame() {
        const Camera& c = g_camera;
        if (c.pitch < 45.0f && c.z > g_waterLevel && CTerrainDLL::IsWaterVisible())
            RenderWaterReflectionTexture({});
        glClearColor(fog_r, fog_g, fog_b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float nearPlane = std::fabs(CTerrainDLL::GetFlyHight(c.x, c.y, c.z) * 0.02f) +
                                std::fabs(c.z - g_waterLevel) * 0.00390625f + 0.2f;
        View v = MakePerspectiveView(c.x, c.y, c.z, c.yaw, c.pitch, 0, c.forward, c.side, c.up, 95.0, 1.0,
                                     nearPlane, 512.0, kWidth, kHeight);
        LoadView(v);
        BuildFrustum(v, kWidth, kHeight);
        PublishMainView(v);
        terrain.Render(v, true, true, true, 0, nullptr, 1.0f);
        DrawSkyBox(v, false, false, Backdrop::BehindScene);
        DrawClouds(v, Backdrop::BehindScene);
        if (c.z > g_waterLevel + 4.0f) DrawFarSea(v, Backdrop::BehindScene);
        ResetRenderState();
        if (CTerrainDLL::IsWaterVisible()) {
            ResetRenderState();
            DrawSeaBed(v);
            if (!GLCaps.textureShader) {
                SetReflectionClipPlane(v, kWidth, kHeight);
                DrawSkyBox(v, true, false);
                glDisable(GL_CLIP_PLANE0);
                glDisable(GL_CLIP_PLANE1);
                if (c.z - g_waterLevel < 100.0f) DrawMirroredWorld(v, nullptr);
            }
            DrawWater(v, false, true);
        }
        ResetRenderState();
        return v;
    }

    TempDir dir_;
    RunSettings saved_;
};

TEST_F(OpenSea, SeaFillsTheViewBelowTheHorizon) {
    struct Case {
        const char* what;
        float x, y, z, yaw, pitch;
    } views[] = {
        {"near the south edge, towards the sun", 492, 120, 56, 180, 10},
        {"beyond the south edge, out to sea", 492, -300, 56, 180, 10},
    };
    for (int mode : {0, 1}) {
        ResetCapabilitiesForTest();
        ASSERT_TRUE(CheckCapabilities(mode, true));
        EditRunSettings().advancedMode = mode == 0;
        EditRunSettings().demoMode = 1;
        for (const Case& v : views) {
            SCOPED_TRACE(std::string(v.what) + (mode == 0 ? ", advanced mode" : ", basic mode"));
            g_camera = Camera{};
            g_camera.x = v.x, g_camera.y = v.y, g_camera.z = v.z;
            g_camera.yaw = v.yaw, g_camera.pitch = v.pitch;
            SetAngles(g_camera, v.yaw, v.pitch);
            // Twice: the first frame's terrain pass decides whether the second draws the water.
            DrawFrame();
            const View view = DrawFrame();
            const std::vector<uint8_t> px = ReadPixels(0, 0, kWidth, kHeight);

            // The horizon: where a point far out at eye height lands on the screen.
            double hx, hy, hz;
            ASSERT_TRUE(ProjectPoint(view, v.x + 1e5 * g_camera.forward.x, v.y + 1e5 * g_camera.forward.y,
                                     v.z, &hx, &hy, &hz));
            const int horizon = int(hy);
            ASSERT_GT(horizon, kHeight / 4);
            ASSERT_LT(horizon, kHeight);
            const int fog[3] = {int(fog_r * 255 + 0.5f), int(fog_g * 255 + 0.5f), int(fog_b * 255 + 0.5f)};
            double sum = 0, sumSq = 0;
            int n = 0;
            for (int row = 0; row < horizon - 1; ++row) {
                double mean[3] = {0, 0, 0};
                for (int col = 0; col < kWidth; ++col)
                    for (int ch = 0; ch < 3; ++ch)
                        mean[ch] += px[4 * (row * kWidth + col) + ch] / double(kWidth);
                // Sea, not haze: bluish, and well away from the clear colour.
                const double away =
                    std::fabs(mean[0] - fog[0]) + std::fabs(mean[1] - fog[1]) + std::fabs(mean[2] - fog[2]);
                EXPECT_GT(away, 30.0) << "row " << row << " of " << horizon;
                EXPECT_GT(mean[2], mean[0]) << "row " << row;
                for (int col = 0; col < kWidth; ++col) {
                    const uint8_t* p = &px[4 * (row * kWidth + col)];
                    const double lum = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
                    sum += lum, sumSq += lum * lum, ++n;
                }
            }
            // Not one flat colour: the near sea has its texture and caustics.
            const double mean = sum / n, deviation = std::sqrt(std::fmax(sumSq / n - mean * mean, 0.0));
            EXPECT_GT(deviation, 3.0);
            std::printf("%s, mode %d: horizon row %d, luminance %.1f +- %.1f\n", v.what, mode, horizon, mean,
                        deviation);
        }
    }
}

// The ground's look does not depend on the texture coordinates the pass before it left behind
// (its layers generate s and t; r and q were inherited, and the detail layer came out softer).
TEST_F(OpenSea, GroundLooksTheSameWhateverCoordinatesWereLeftCurrent) {
    ResetCapabilitiesForTest();
    ASSERT_TRUE(CheckCapabilities(1, true));
    EditRunSettings().advancedMode = false;
    g_camera = Camera{};
    g_camera.x = 492, g_camera.y = 420, g_camera.z = 40;
    SetAngles(g_camera, 180, 30);
    auto ground = [](float r, float q) {
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) glMultiTexCoord4f(unit, 0.7f, -0.3f, r, q);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const Camera& c = g_camera;
        View v = MakePerspectiveView(c.x, c.y, c.z, c.yaw, c.pitch, 0, c.forward, c.side, c.up, 95.0, 1.0,
                                     0.5, 512.0, kWidth, kHeight);
        LoadView(v);
        EXPECT_GT(terrain.Render(v, true, true, true, 0, nullptr, 1.0f), 0);
        return ReadPixels(0, 0, kWidth, kHeight);
    };
    const std::vector<uint8_t> plain = ground(0, 1);
    EXPECT_EQ(ground(0.4f, 1), plain);
    EXPECT_EQ(ground(0.9f, 0.5f), plain);
}

int s_vegetationSectors = 0;
void CountVegetationSectors(const View&, list<CStaticObject>* objects, list<CStaticObject>*, float,
                            unsigned char) {
    if (objects && objects->count > 0) ++s_vegetationSectors;
}

// The mirrored world, the reflection texture and a cube map's faces draw the vegetation through
// the callback the frame hands each of them.
TEST_F(OpenSea, ReflectionsDrawTheVegetationTheyAreHanded) {
    ResetCapabilitiesForTest();
    ASSERT_TRUE(CheckCapabilities(0, true));
    EditRunSettings().advancedMode = true;
    EditRunSettings().demoMode = 1;
    GLCaps.cubeMap = true;
    const int veget = g_switches.bVeget, ground = g_switches.bShowGround;
    g_switches.bVeget = 1, g_switches.bShowGround = 1;
    for (int x = 32; x < 1024; x += 64)
        for (int y = 32; y < 1024; y += 64) CTerrainDLL::PutStaticObject(x, y, 1);
    g_camera = Camera{};
    g_camera.x = 492, g_camera.y = 420, g_camera.z = 40;
    SetAngles(g_camera, 180, 10);
    const View v = DrawFrame();
    struct Case {
        const char* what;
        void (*draw)(const View& v, StaticObjectsCallback objects);
    } cases[] = {
        {"mirrored world",
         [](const View& v, StaticObjectsCallback objects) { DrawMirroredWorld(v, objects); }},
        {"reflection texture",
         [](const View&, StaticObjectsCallback objects) {
             ResetWaterReflectionForTest();
             ReflectedScene scene;
             scene.vegetation = objects;
             RenderWaterReflectionTexture(scene);
         }},
        {"cube map",
         [](const View& v, StaticObjectsCallback objects) {
             CubeMapClient client;
             client.UpdateCubeMap(v.x, v.y, v.z, 1.0f, objects);
             GLuint t = client.texture;
             glDeleteTextures(1, &t);
         }},
    };
    for (const Case& c : cases) {
        s_vegetationSectors = 0;
        c.draw(v, CountVegetationSectors);
        EXPECT_GT(s_vegetationSectors, 0) << c.what;
    }
    g_switches.bVeget = veget, g_switches.bShowGround = ground;
}

// The basic modes' mirrored world lies on a plane just under the water, so the water surface
// drawn next covers all of it. Low over the shallows, the ground under the viewer (mirrored up
// to the eye's height) was flattened out towards the horizon, in front of the water: for a
// frame the shallows showed the bare sea floor.
TEST_F(OpenSea, MirroredWorldStaysBehindTheWaterSurface) {
    ResetCapabilitiesForTest();
    ASSERT_TRUE(CheckCapabilities(1, true));
    EditRunSettings().advancedMode = false;
    EditRunSettings().demoMode = 1;
    const float W = g_waterLevel;
    const float x = 483.07f, y = 186.14f;
    const float below = CTerrainDLL::GetAprZ(x, y);
    ASSERT_LT(below, W - 1.0f) << "the viewer should stand over the shallows";
    // Along the beach as the fly-through passes it, and at the heights where the ground under
    // the viewer is mirrored to just under, at and just over the eye.
    const float heights[] = {14.7386f, 2 * W - below - 0.05f, 2 * W - below, 2 * W - below + 0.05f};
    auto readDepth = [] {
        std::vector<float> d(size_t(kWidth) * kHeight);
        glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
        return d;
    };
    for (float z : heights) {
        SCOPED_TRACE("eye at " + std::to_string(z));
        g_camera = Camera{};
        g_camera.x = x, g_camera.y = y, g_camera.z = z;
        SetAngles(g_camera, 28.08f, 0.515f);
        DrawFrame();
        const View v = DrawFrame();
        // The frame's passes up to the mirrored world, then the depth it left.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LoadView(v);
        terrain.Render(v, true, true, true, 0, nullptr, 1.0f);
        ResetRenderState();
        DrawSeaBed(v);
        const std::vector<float> before = readDepth();
        DrawMirroredWorld(v, nullptr);
        const std::vector<float> mirrored = readDepth();
        // The water plane's own depth.
        glClear(GL_DEPTH_BUFFER_BIT);
        LoadView(v);
        ResetRenderState();
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glBegin(GL_QUADS);
        glVertex3f(x - 800, y - 800, W);
        glVertex3f(x + 800, y - 800, W);
        glVertex3f(x + 800, y + 800, W);
        glVertex3f(x - 800, y + 800, W);
        glEnd();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthFunc(GL_LEQUAL);
        const std::vector<float> water = readDepth();
        int drawn = 0, inFront = 0;
        for (size_t i = 0; i < water.size(); ++i) {
            if (mirrored[i] == before[i]) continue;
            ++drawn;
            if (mirrored[i] < water[i]) ++inFront;
        }
        EXPECT_EQ(inFront, 0) << drawn << " pixels of mirrored world";
    }
    ResetRenderState();
}

// The mask falls in a straight line from 255 one unit below the water to 0 one unit above it: 255
// * (1 - d) / 2 for ground d above the water, rounded. At 10.5 that is 63.75, so 64; at 9.5 it is
// 191.25, so 191; at 10 it is 127.5, so 128. Further away it is clamped, as 5 and 30 show.
TEST(ShoreMask, HalfWayAtTheWaterLevelAndFullOneUnitAway) {
    struct Case {
        float ground;
        int value;
    } cases[] = {{10, 128}, {9, 255}, {5, 255}, {11, 0}, {30, 0}, {10.5f, 64}, {9.5f, 191}};
    for (const Case& c : cases) EXPECT_EQ(ShoreMaskValue(c.ground, 10.0f), c.value) << c.ground;
}

} // namespace
