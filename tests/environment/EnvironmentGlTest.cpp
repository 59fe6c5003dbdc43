// The environment drawn on llvmpipe: the sky box's sides and top meet without seams, the sun
// counts as visible exactly when nothing was drawn at its pixel, and the cube-map clients are
// refreshed by the face schedule.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "camera/Camera.h"
#include "environment/Clouds.h"
#include "environment/CubeMaps.h"
#include "environment/SkyBox.h"
#include "environment/WaterReflection.h"
#include "foundation/Math.h"
#include "foundation/RunValues.h"
#include "render/Caps.h"
#include "render/Frustum.h"
#include "render/StateBits.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "textures/EffectImages.h"
#include "tools/islandgen/SkyImages.h"

namespace {

class EnvironmentGl : public GlFixture {
  protected:
    void SetUp() override {
        const char* why = nullptr;
        if (!EnsureContext(&why)) GTEST_SKIP() << why;
        GlFixture::SetUp();
        g_windowWidth = kWidth, g_windowHeight = kHeight;
        g_waterLevel = 10.0f;
        g_camera = Camera{};
        g_camera.x = 500, g_camera.y = 500, g_camera.z = 30;
    }
    // A 90-degree square view from the camera along f with the given up vector.
    // The view keeps the camera's angles (the sun and flares read them), loaded into GL.
    static View LookFrom(const float f[3], const float up[3]) {
        const Camera& c = g_camera;
        View v;
        v.x = c.x, v.y = c.y, v.z = c.z, v.yaw = c.yaw, v.pitch = c.pitch;
        v.forward = c.forward, v.side = c.side, v.up = c.up;
        MatrixPerspective(v.projection, 90.0, 1.0, 0.5, 1000.0);
        MatrixIdentity(v.modelview);
        MatrixLookAt(v.modelview, c.x, c.y, c.z, c.x + f[0], c.y + f[1], c.z + f[2], up[0], up[1], up[2]);
        v.viewport[2] = kWidth, v.viewport[3] = kHeight;
        LoadView(v);
        BuildFrustum(v, kWidth, kHeight);
        return v;
    }
    std::vector<uint8_t> SkyView(const float f[3], const float up[3]) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawSkyBox(LookFrom(f, up), false, true);
        return ReadPixels(0, 0, kWidth, kHeight);
    }
};

// Mean absolute channel difference between column (or row) a of p and column (or row) b of q.
double LineDifference(const std::vector<uint8_t>& p, int a, const std::vector<uint8_t>& q, int b,
                      bool columns) {
    const int n = GlFixture::kWidth;
    double d = 0;
    for (int i = 0; i < n; ++i) {
        const int ip = columns ? (i * n + a) : (a * n + i), iq = columns ? (i * n + b) : (b * n + i);
        for (int ch = 0; ch < 3; ++ch) d += std::abs(int(p[4 * ip + ch]) - int(q[4 * iq + ch]));
    }
    return d / (3.0 * n);
}

TEST_F(EnvironmentGl, SkyBoxSidesAndTopMeetWithoutSeams) {
    TempDir dir;
    ASSERT_TRUE(GenerateSkyImages(dir.Path(), 1));
    ASSERT_TRUE(LoadSquareTexture("data\\Textures\\skyboxpink\\5.jpg", kSkyTopTexture, GL_RGB8));
    ASSERT_TRUE(LoadSquareTexture("data\\Textures\\skyboxpink\\34.jpg", kSkySides01Texture, GL_RGB8));
    ASSERT_TRUE(LoadSquareTexture("data\\Textures\\skyboxpink\\12.jpg", kSkySides23Texture, GL_RGB8));

    // Four level views, each the right-hand neighbour of the one before, so that the edge of
    // one view and the edge of the next are the same vertical line of the box.
    const float z[3] = {0, 0, 1};
    const float dirs[4][3] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    std::vector<uint8_t> views[4];
    for (int k = 0; k < 4; ++k) views[k] = SkyView(dirs[k], z);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& a = views[k];
        const auto& b = views[(k + 1) % 4];
        const double seam = LineDifference(a, kWidth - 1, b, 0, true);
        const double inner = LineDifference(a, kWidth - 2, a, kWidth - 1, true);
        const double across = LineDifference(a, 0, a, kWidth - 1, true); // a wrong pairing
        EXPECT_LT(seam, inner * 3.0 + 4.0);
        EXPECT_LT(seam, across + 0.5);
    }
    // Looking straight up with +y at the top of the screen: the bottom row meets the top row
    // of the view towards -y (both have -x on the right).
    const float upView[3] = {0, 0, 1}, plusY[3] = {0, 1, 0}, minusY[3] = {0, -1, 0};
    const auto top = SkyView(upView, plusY);
    const auto side = SkyView(minusY, z);
    const double seam = LineDifference(top, 0, side, kHeight - 1, false);
    const double inner = LineDifference(top, 0, top, 1, false);
    EXPECT_LT(seam, inner * 3.0 + 4.0);
    // The views are not all one colour, so the comparisons could fail.
    EXPECT_GT(LineDifference(views[0], 0, views[2], 0, true) + LineDifference(top, 0, side, 0, false), 2.0);
}

// An opaque "ground" quad 5 below the eye, reaching the horizon ahead: the lower half of a level
// view.
void DrawGroundQuad(const View& v) {
    ApplyState(kStateDepthTest | kStateDepthWrite | DepthFunc(kDepthLequal),
               kStateTexture0 | kStateBlend | kStateDepthTest | kStateDepthWrite | kStateDepthFunc |
                   kStateFog);
    glColor4f(0.2f, 0.6f, 0.1f, 1);
    glBegin(GL_QUADS);
    glVertex3f(v.x - 400, v.y - 400, v.z - 5), glVertex3f(v.x + 400, v.y - 400, v.z - 5);
    glVertex3f(v.x + 400, v.y + 400, v.z - 5), glVertex3f(v.x - 400, v.y + 400, v.z - 5);
    glEnd();
    glColor4f(1, 1, 1, 1);
}

// The sky box and the clouds drawn after the ground, behind it, give the picture of drawing them
// first and the ground over them, and leave the base depth state.
TEST_F(EnvironmentGl, SkyBehindTheGroundIsThePictureOfTheSkyUnderIt) {
    TempDir dir;
    ASSERT_TRUE(GenerateSkyImages(dir.Path(), 1));
    ASSERT_TRUE(LoadSquareTexture("data\\Textures\\skyboxpink\\34.jpg", kSkySides01Texture, GL_RGB8));
    ASSERT_TRUE(LoadSquareTexture("data\\Textures\\skyboxpink\\12.jpg", kSkySides23Texture, GL_RGB8));
    ASSERT_TRUE(LoadSquareTexture("data\\Textures\\skyboxpink\\5.jpg", kSkyTopTexture, GL_RGB8));
    LoadCloudTexture("Data\\Textures\\clouds.jpg", kCloudTexture);
    const float ahead[3] = {0.3f, 1, -0.1f}, z[3] = {0, 0, 1};
    ForgetState();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    View v = LookFrom(ahead, z);
    DrawSkyBox(v, false, false);
    DrawClouds(v);
    DrawGroundQuad(v);
    const std::vector<uint8_t> under = ReadPixels(0, 0, kWidth, kHeight);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    v = LookFrom(ahead, z);
    DrawGroundQuad(v);
    DrawSkyBox(v, false, false, Backdrop::BehindScene);
    DrawClouds(v, Backdrop::BehindScene);
    const std::vector<uint8_t> behind = ReadPixels(0, 0, kWidth, kHeight);

    size_t ground = 0;
    for (size_t i = 0; i < under.size(); i += 4) ground += under[i] == 51 && under[i + 1] == 153;
    EXPECT_GT(ground, under.size() / 4 / 4) << "the ground covers part of the view";
    EXPECT_LT(ground, under.size() / 4 * 3 / 4) << "and the sky the rest";
    EXPECT_EQ(under, behind);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);
    EXPECT_TRUE(writes);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// The cloud rings left out are too faint to change a pixel here: blended at the opacity of the
// first ring left out, a white quad leaves the picture as it was; at the last ring drawn it does
// not.
TEST_F(EnvironmentGl, CloudRingsLeftOutChangeNoPixel) {
    GLint bits = 0;
    glGetIntegerv(GL_RED_BITS, &bits);
    int firstLeftOut = 0;
    while (firstLeftOut < 7 && CloudRingChangesPixels(firstLeftOut, bits)) ++firstLeftOut;
    ASSERT_GT(firstLeftOut, 0);
    ASSERT_LT(firstLeftOut, 7) << "with " << bits << " bits every ring counts";
    auto blendWhite = [](float alpha) {
        glClearColor(0.25f, 0.5f, 0.75f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION), glLoadIdentity(), glMatrixMode(GL_MODELVIEW), glLoadIdentity();
        ForgetState();
        ApplyState(kStateBlend | kStateBlendAlpha);
        glColor4f(1, 1, 1, alpha);
        glRectf(-1, -1, 1, 1);
        glColor4f(1, 1, 1, 1);
        ForgetState();
        return ReadPixels(0, 0, kWidth, kHeight);
    };
    const std::vector<uint8_t> before = blendWhite(0.0f);
    const float faintest = std::max(CloudEdgeOpacity(firstLeftOut), CloudEdgeOpacity(firstLeftOut + 1));
    EXPECT_EQ(blendWhite(faintest), before);
    EXPECT_NE(blendWhite(CloudEdgeOpacity(firstLeftOut - 1)), before);
    glClearColor(0, 0, 0, 0);
}

TEST_F(EnvironmentGl, SunVisibleExactlyWhenItsPixelDepthIsOne) {
    // Facing the sun: heading 180 and the view aimed at the sun's offset.
    g_camera.yaw = 180;
    const float f[3] = {kSunOffsetX, kSunOffsetY, kSunOffsetZ}, up[3] = {0, 0, 1};
    struct Case {
        double clearDepth;
        bool visible;
    } cases[] = {{1.0, true}, {0.99999, false}, {0.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clearDepth);
        ResetSunState();
        for (int call = 0; call < 7; ++call) {
            // The test runs on every 6th call only and is answered at the next: the depth of the
            // 6th call's frame decides, whatever the 7th frame holds.
            glClearDepth(call == 5 ? c.clearDepth : (c.visible ? 0.5 : 1.0));
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDepthMask(GL_TRUE);
            DrawSunAndFlares(LookFrom(f, up));
            if (call < 6) {
                EXPECT_FALSE(SunVisible()) << call;
            }
            if (call == 5) {
                // The test leaves the writes and the depth range as they were (the glow, not yet
                // drawn, restores nothing).
                GLboolean depthWrites = GL_FALSE, colourWrites[4] = {};
                GLfloat range[2] = {};
                glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
                glGetBooleanv(GL_COLOR_WRITEMASK, colourWrites);
                glGetFloatv(GL_DEPTH_RANGE, range);
                EXPECT_TRUE(depthWrites && colourWrites[0] && colourWrites[3]);
                EXPECT_EQ(range[0], 0.0f);
                EXPECT_EQ(range[1], 1.0f);
            }
        }
        EXPECT_EQ(SunVisible(), c.visible);
    }
    glClearDepth(1.0);
}

TEST_F(EnvironmentGl, SunGlowFadesInOverTenCallsAndIsKeptWhenFacingAway) {
    g_camera.yaw = 180;
    const float f[3] = {kSunOffsetX, kSunOffsetY, kSunOffsetZ}, up[3] = {0, 0, 1};
    ResetSunState();
    int calls = 0;
    while (SunGlowLevel() < 1.0f && calls < 40) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawSunAndFlares(LookFrom(f, up));
        ++calls;
    }
    // Tested at the 6th call, visible from the 7th on, full after ten more.
    EXPECT_EQ(calls, 16);
    // Drawn additively: the glow and the flares brighten the black frame.
    const auto px = ReadPixels(0, 0, kWidth, kHeight);
    int lit = 0;
    for (size_t i = 0; i < px.size(); i += 4) lit += px[i + 2] > 8;
    EXPECT_GT(lit, 0);
    // Turned 60 degrees away: nothing is drawn, the glow stays, the sun is not visible.
    g_camera.yaw = 120;
    glClear(GL_COLOR_BUFFER_BIT);
    DrawSunAndFlares(LookFrom(f, up));
    EXPECT_FALSE(SunVisible());
    EXPECT_FLOAT_EQ(SunGlowLevel(), 1.0f);
    EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2), (Rgba8{0, 0, 0, 0}));
}

// The lit pixels' bounding box of a frame drawn on black: width and height.
void LitExtent(const std::vector<uint8_t>& px, int* w, int* h) {
    int x0 = GlFixture::kWidth, x1 = -1, y0 = GlFixture::kHeight, y1 = -1;
    for (int y = 0; y < GlFixture::kHeight; ++y)
        for (int x = 0; x < GlFixture::kWidth; ++x)
            if (px[size_t(y * GlFixture::kWidth + x) * 4] > 40)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    *w = x1 - x0 + 1, *h = y1 - y0 + 1;
}

TEST_F(EnvironmentGl, SunGlowIsRoundInTheMiddleAndAtTheCornerOfAWideView) {
    // A disc as the glow picture; no flares (they need the pitch near 30 degrees).
    std::vector<uint8_t> disc(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
            if (dx * dx + dy * dy < 15.0f * 15.0f)
                std::fill_n(&disc[size_t(y * 32 + x) * 4], 4, uint8_t(255));
        }
    glBindTexture(GL_TEXTURE_2D, kSunGlowTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, disc.data());
    g_camera.yaw = 180;
    g_camera.pitch = -60;
    const float s =
        std::sqrt(kSunOffsetX * kSunOffsetX + kSunOffsetY * kSunOffsetY + kSunOffsetZ * kSunOffsetZ);
    const float sun[3] = {kSunOffsetX / s, kSunOffsetY / s, kSunOffsetZ / s}, up[3] = {0, 0, 1};
    // Looking 30 degrees to the side of the sun and 26 below it puts it in a corner of the view.
    const float turn = 30.0f * kDegToRad, dip = 26.0f * kDegToRad;
    const float side[3] = {sun[0] * std::cos(turn) - sun[1] * std::sin(turn),
                           sun[0] * std::sin(turn) + sun[1] * std::cos(turn), sun[2] - std::sin(dip)};
    struct Look {
        const char* name;
        const float* look;
        bool corner;
    } views[] = {{"middle", sun, false}, {"corner", side, true}};
    int sizes[2][2];
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE(views[v].name);
        ResetSunState();
        View view;
        for (int call = 0; call < 16; ++call) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            view = LookFrom(views[v].look, up);
            DrawSunAndFlares(view);
        }
        ASSERT_FLOAT_EQ(SunGlowLevel(), 1.0f);
        double wx, wy, wz;
        ASSERT_TRUE(ProjectPoint(view, g_camera.x + kSunOffsetX, g_camera.y + kSunOffsetY,
                                 g_camera.z + kSunOffsetZ, &wx, &wy, &wz));
        if (views[v].corner) {
            // Far off the axis of a 90-degree view, where a quad in the world stretches most.
            EXPECT_GT(std::fabs(wx - kWidth / 2.0), kWidth * 0.25);
            EXPECT_GT(std::fabs(wy - kHeight / 2.0), kHeight * 0.25);
        }
        LitExtent(ReadPixels(0, 0, kWidth, kHeight), &sizes[v][0], &sizes[v][1]);
        EXPECT_GT(sizes[v][0], 6);
        EXPECT_NEAR(sizes[v][0], sizes[v][1], 1);
    }
    // As big at the corner as in the middle.
    EXPECT_NEAR(sizes[1][0], sizes[0][0], 1);
    g_camera.pitch = 0;
}

// A face's texels at a mipmap level (RGB).
std::vector<uint8_t> FaceTexels(unsigned int texture, int face, int level, int side) {
    std::vector<uint8_t> texels(size_t(side) * side * 3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GetCubeMapFace(face).target, level, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texels;
}

TEST_F(EnvironmentGl, CubeMapFacesAreDrawnIntoTheTextureAndTheWindowIsLeftAlone) {
    const GLCapabilities saved = GLCaps;
    GLCaps.cubeMap = true;
    GLCaps.generateMipmap = true;
    const int ground = g_switches.bShowGround;
    g_switches.bShowGround = 0; // only the water, 10 units below the client
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    CubeMapClient client;
    client.position[0] = 100, client.position[1] = 200, client.position[2] = 20;
    RegisterCubeMapClient(&client);
    UpdateCubeMapClients(nullptr);
    ASSERT_EQ(client.facesRendered, 6);
    EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(ReadPixel(1, 1), (Rgba8{0, 255, 0, 255}));

    // Each face in its side of the texture, in the cube map's own axes: the water below the
    // client fills the middle of two faces and is missing from three; the smaller level is
    // made from each face.
    const int side = client.faceSize;
    const Rgba8 clear{51, 102, 153, 255};
    struct Case {
        int face;
        bool waterInTheMiddle, allClear;
    } cases[] = {{0, true, false}, {1, false, false}, {2, false, true},
                 {3, false, true}, {4, false, true},  {5, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const std::vector<uint8_t> top = FaceTexels(client.texture, c.face, 0, side);
        const std::vector<uint8_t> half = FaceTexels(client.texture, c.face, 1, side / 2);
        const int mid = (side / 2 * side + side / 2) * 3, halfMid = (side / 4 * (side / 2) + side / 4) * 3;
        const Rgba8 centre{top[mid], top[mid + 1], top[mid + 2], 255};
        bool allClear = true;
        for (size_t i = 0; i < top.size(); i += 3)
            allClear = allClear && ColourNear({top[i], top[i + 1], top[i + 2], 255}, clear, 1);
        EXPECT_EQ(allClear, c.allClear);
        EXPECT_EQ(!ColourNear(centre, clear, 8), c.waterInTheMiddle);
        EXPECT_TRUE(ColourNear({half[halfMid], half[halfMid + 1], half[halfMid + 2], 255}, centre, 24));
    }

    ReleaseCubeMapClients();
    GLuint t = client.texture;
    glDeleteTextures(1, &t);
    glClearColor(0, 0, 0, 0);
    g_switches.bShowGround = ground;
    GLCaps = saved;
}

TEST_F(EnvironmentGl, CubeMapClientsFollowTheFaceSchedule) {
    const GLCapabilities saved = GLCaps;
    GLCaps.cubeMap = true;
    const int ground = g_switches.bShowGround;
    g_switches.bShowGround = 0; // no terrain in this test
    CubeMapClient client, other;
    client.position[0] = 100, client.position[1] = 200, client.position[2] = 20;
    other.updated = 1; // drawn in no frame
    RegisterCubeMapClient(&client);
    RegisterCubeMapClient(&other);

    UpdateCubeMapClients(nullptr);
    EXPECT_EQ(client.facesRendered, 6);
    EXPECT_EQ(client.nextFace, 0);
    EXPECT_NE(client.texture, 0u);
    EXPECT_EQ(client.faceSize, 16); // a 64 x 64 window
    EXPECT_EQ(other.facesRendered, 0);
    EXPECT_EQ(other.texture, 0u);
    glBindTexture(GL_TEXTURE_CUBE_MAP, client.texture);
    for (int face = 0; face < 6; ++face) {
        GLint w = 0;
        glGetTexLevelParameteriv(GetCubeMapFace(face).target, 0, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, 16) << face;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    // Not drawn since: the mark stays set and nothing is rendered.
    UpdateCubeMapClients(nullptr);
    EXPECT_EQ(client.facesRendered, 6);
    // Drawn at rest: one face per update, in turn.
    for (int i = 1; i <= 7; ++i) {
        client.updated = 0;
        UpdateCubeMapClients(nullptr);
        EXPECT_EQ(client.facesRendered, 6 + i);
        EXPECT_EQ(client.nextFace, i % 6);
        EXPECT_EQ(client.updated, 1);
    }
    // Drawn somewhere else: three faces.
    client.updated = 0;
    client.position[0] = 130;
    UpdateCubeMapClients(nullptr);
    EXPECT_EQ(client.facesRendered, 16);
    EXPECT_EQ(client.nextFace, 4);
    EXPECT_EQ(other.facesRendered, 0);

    // Without the capability nothing is rendered.
    GLCaps.cubeMap = false;
    client.updated = 0;
    client.position[0] = 160;
    UpdateCubeMapClients(nullptr);
    EXPECT_EQ(client.facesRendered, 16);

    ReleaseCubeMapClients();
    GLuint t = client.texture;
    glDeleteTextures(1, &t);
    GLCaps = saved;
    g_switches.bShowGround = ground;
}

} // namespace

namespace {
struct ReflectedObjectsProbe {
    int calls = 0;
    bool plane0 = false, plane1 = false;
};
ReflectedObjectsProbe s_probe;
void ProbeReflectedObjects(const View&) {
    ++s_probe.calls;
    s_probe.plane0 = glIsEnabled(GL_CLIP_PLANE0);
    s_probe.plane1 = glIsEnabled(GL_CLIP_PLANE1);
}

// reflect_func_obj draws the buildings into the water reflection, clipped at the water plane.
TEST_F(EnvironmentGl, ReflectionDrawsTheBuildingsOnlyWhenAskedAndClipsThem) {
    struct Case {
        const char* ini;
        int calls;
        bool plane0, plane1;
    };
    const Case cases[] = {
        {"reflect_func_obj=0\r\n", 0, false, false},
        {"reflect_func_obj=1\r\n", 1, false, true},
        {"reflect_func_obj=1\r\nnv20_refl_double_clip=1\r\n", 1, true, true},
    };
    const RunSettings saved = g_run;
    const int savedGround = g_switches.bShowGround, savedSky = g_switches.bSkyBox;
    EditRunSettings().advancedMode = true;
    EditRunSettings().demoMode = 1;
    g_switches.bShowGround = 0; // no terrain in this test
    g_switches.bSkyBox = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempDir dir;
        dir.Write("engine.ini", c.ini);
        ResetWaterReflectionForTest();
        s_probe = ReflectedObjectsProbe{};
        ReflectedScene scene;
        scene.objects = ProbeReflectedObjects;
        RenderWaterReflectionTexture(scene);
        EXPECT_EQ(s_probe.calls, c.calls);
        EXPECT_EQ(s_probe.plane0, c.plane0);
        EXPECT_EQ(s_probe.plane1, c.plane1);
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1)); // switched off after the scene
    }
    ResetWaterReflectionForTest();
    EditRunSettings() = saved;
    g_switches.bShowGround = savedGround;
    g_switches.bSkyBox = savedSky;
}
} // namespace
