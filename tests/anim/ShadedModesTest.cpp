// The shaded render modes (refraction, shimmer, the two bump modes) change the pixels they
// should, and hardware skinning draws every mode with the pixels of CPU skinning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "external/anim/OrbAnim.h"
#include "platform/gl/GlEmulation.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "tests/anim/AnimTestFiles.h"

namespace {

const uint8_t kSkin[4] = {200, 40, 40, 255};
GLuint OneTexel(const void* texel, GLint internal, GLenum format, GLenum type) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, 1, 1, 0, format, type, texel);
    return t;
}
unsigned SkinTexture(const char*, int* kind) {
    *kind = 1;
    return OneTexel(kSkin, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
}
// What the map loaders make, and the names they were asked for.
uint8_t s_normal[4] = {128, 128, 255, 255};
int8_t s_hilo[2] = {0, 0};
std::string s_lastMapName;
unsigned NormalMap(const char* name) {
    s_lastMapName = name;
    return OneTexel(s_normal, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
}
unsigned HiloMap(const char* name, bool) {
    s_lastMapName = name;
    return OneTexel(s_hilo, GL_SIGNED_HILO_NV, GL_HILO_NV, GL_BYTE);
}

// Six faces of one texel each, +x red, -x green, +y blue, -y yellow, +z white, -z magenta.
GLuint FaceColouredCubeMap() {
    const uint8_t faces[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},     {0, 0, 255, 255},
                                 {255, 255, 0, 255}, {255, 255, 255, 255}, {255, 0, 255, 255}};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_CUBE_MAP, t);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(f), 0, GL_RGBA, 1, 1, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, faces[f]);
    return t;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kTurnY[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}; // +z to +x

class ShadedModesTest : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        ASSERT_TRUE(GlEmulationActive());
        Init(false);
        cube_ = FaceColouredCubeMap();
        // The model 5 in front of the eye, as the creature pass sees it.
        glMatrixMode(GL_PROJECTION);
        glOrtho(-1, 1, -1, 1, 1, 10);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(0, 0, -5);
        OrbAnimSetCubemapMatrix(kIdentity);
    }
    void TearDown() override {
        model_.reset();
        InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
        OrbAnimSetCubemapMatrix(kIdentity);
        OrbAnimSetBumpFactor(1.0f);
        glDeleteTextures(1, &cube_);
        GlFixture::TearDown();
    }
    void Init(bool hw) { InitOrbAnimationSubsystem(nullptr, hw, hw, SkinTexture, NormalMap, HiloMap); }
    // A fresh model (its bump maps are made on its first bump draw).
    void Load(const TestModel& m, float lightX = 0, float specular = 0) {
        WriteBytes("m.qgf", WriteTestQgf(m));
        WriteBytes("m.qaf", WriteTestQaf(m));
        model_ = std::make_unique<OrbModel>();
        int bytes = model_->LoadModel("m.qgf", "m.qaf");
        ASSERT_GT(bytes, 0);
        memory_.assign(size_t(bytes), 0);
        model_->SetVARPointer(memory_.data());
        float light[3] = {lightX, 0, 100}, eye[3] = {0, 0, 10};
        float diffuse[4] = {0.5f, 0.5f, 0.5f, 1}, ambient[4] = {0.25f, 0.25f, 0.25f, 1},
              spec[4] = {specular, specular, specular, 1};
        model_->SetUpLighting(light, diffuse, ambient, spec, eye);
        model_->rootBone->PoseFirstTime();
    }
    int Draw(int mode, int value) {
        glClearColor(0, 0, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        model_->Calculate(0, nullptr, mode);
        return model_->Draw(mode, value);
    }
    Rgba8 Centre() { return ReadPixel(kWidth / 2, kHeight / 2); }
    TempDir dir_;
    std::unique_ptr<OrbModel> model_;
    std::vector<unsigned char> memory_;
    GLuint cube_ = 0;
};

TEST_F(ShadedModesTest, CubeRefractionMixesRefractionAndReflectionByFresnel) {
    Load(FacingSquare());
    // Head on: the refracted ray goes on along -z (magenta), the reflected one back along +z
    // (white), weighted 0.9 : 0.1.
    EXPECT_EQ(Draw(ORB_CUBE_REFRACT, int(cube_)), 2);
    EXPECT_TRUE(ColourNear(Centre(), {255, 25, 255, 255}, 6));
    // The cube matrix turns both: -z to -x (green), +z to +x (red).
    OrbAnimSetCubemapMatrix(kTurnY);
    Draw(ORB_CUBE_REFRACT, int(cube_));
    EXPECT_TRUE(ColourNear(Centre(), {25, 230, 0, 255}, 6));
    EXPECT_TRUE(ColourNear(ReadPixel(1, 1), {0, 0, 51, 255}, 2)); // outside the model
}

TEST_F(ShadedModesTest, PredatorRefractionIsBentByTheNormalMap) {
    struct Case {
        uint8_t normal[4];
        Rgba8 want; // the face looked up, times the tint (0.85, 0.95, 0.9)
    } cases[] = {
        {{128, 128, 255, 255}, {217, 0, 230, 255}}, // flat: along the refracted ray (-z, magenta)
        {{255, 128, 128, 255}, {217, 0, 0, 255}},   // slope along u: towards the tangent (+x, red)
        {{128, 255, 128, 255}, {0, 0, 230, 255}},   // slope along v: towards the bitangent (+y, blue)
    };
    for (const Case& c : cases) {
        std::copy(c.normal, c.normal + 4, s_normal);
        Load(FacingSquare());
        EXPECT_EQ(Draw(ORB_PREDATOR, int(cube_)), 2);
        EXPECT_TRUE(ColourNear(Centre(), c.want, 6)) << int(c.normal[0]) << " " << int(c.normal[1]);
    }
    std::copy(cases[0].normal, cases[0].normal + 4, s_normal);
}

// skin x (ambient 0.25 + diffuse 0.5 x N.L), N.L with the map's slopes scaled by the factor.
Rgba8 BumpExpected(const uint8_t texel[4], float lightX, float factor) {
    float n[3], l[3] = {lightX, 0, 100};
    float len = std::sqrt(l[0] * l[0] + l[2] * l[2]);
    for (int k = 0; k < 3; ++k) n[k] = 2 * texel[k] / 255.0f - 1;
    float nl = std::max(0.0f, factor * n[0] * l[0] / len + n[2] * l[2] / len);
    float light = std::min(1.0f, 0.25f + 0.5f * nl);
    return {uint8_t(std::lround(kSkin[0] * light)), uint8_t(std::lround(kSkin[1] * light)),
            uint8_t(std::lround(kSkin[2] * light)), 255};
}

TEST_F(ShadedModesTest, BumpLightsEachPixelByItsNormalMap) {
    struct Case {
        uint8_t normal[4];
        float lightX, factor;
    } cases[] = {
        {{128, 128, 255, 255}, 0, 1},      // flat, light in front: as lit decal
        {{255, 128, 128, 255}, 0, 1},      // normal along u, light in front: ambient only
        {{255, 128, 128, 255}, 1000, 1},   // normal along u, light along +x
        {{128, 128, 255, 255}, 1000, 1},   // flat, light along +x
        {{204, 128, 230, 255}, 100, 1},    // sloped normal, light at 45 degrees
        {{204, 128, 230, 255}, 100, 0.1f}, // the same with the slopes flattened
        {{128, 128, 255, 255}, 100, 0.1f}, // a flat map does not care about the factor
    };
    for (const Case& c : cases) {
        std::copy(c.normal, c.normal + 4, s_normal);
        Load(FacingSquare(), c.lightX);
        OrbAnimSetBumpFactor(c.factor);
        EXPECT_EQ(Draw(ORB_BUMP, -1), 2);
        EXPECT_TRUE(ColourNear(Centre(), BumpExpected(c.normal, c.lightX, c.factor), 5))
            << int(c.normal[0]) << " light " << c.lightX << " factor " << c.factor;
    }
    const uint8_t flat[4] = {128, 128, 255, 255};
    std::copy(flat, flat + 4, s_normal);
    EXPECT_EQ(s_lastMapName, "skin.jpg");
}

TEST_F(ShadedModesTest, BumpTsLightsByTheHiloMapWithSpecular) {
    struct Case {
        int8_t hilo[2];
        float specular;
        Rgba8 want;
    } cases[] = {
        {{0, 0}, 0, {150, 30, 30, 255}},   // flat: skin x (0.25 + 0.5)
        {{0, 0}, 1, {255, 255, 255, 255}}, // flat, white highlight: N.H = 1
        {{89, 0}, 0, {121, 24, 24, 255}},  // tilted 44 degrees: N.L = 0.71
        {{89, 0}, 1, {121, 24, 24, 255}},  // and 0.71^24 leaves no highlight
    };
    dir_.Write("skin_bump.jpg", "height"); // the loaders are asked for the height image
    for (const Case& c : cases) {
        std::copy(c.hilo, c.hilo + 2, s_hilo);
        Load(FacingSquare(), 0, c.specular);
        EXPECT_EQ(Draw(ORB_BUMP_TS, -1), 2);
        EXPECT_TRUE(ColourNear(Centre(), c.want, 5)) << int(c.hilo[0]) << " specular " << c.specular;
    }
    s_hilo[0] = s_hilo[1] = 0;
    EXPECT_EQ(s_lastMapName, "skin_bump.jpg");
}

TEST_F(ShadedModesTest, DrawsFromClientMemoryWhateverBufferIsBoundAndGivesTheBindingBack) {
    // The vertex pipeline may leave its buffer bound: the model is drawn all the same.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    for (bool hw : {false, true}) {
        Init(hw);
        Load(FacingSquare());
        EXPECT_EQ(Draw(ORB_DECAL, -1), 2);
        EXPECT_TRUE(ColourNear(Centre(), {150, 30, 30, 255}, 3)) << hw;
        GLint bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), buffer);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

// A strip of 4 bones bent at frame 20, seen from its front.
class SkinningPathsTest : public ShadedModesTest {};

TEST_F(SkinningPathsTest, HardwareSkinningDrawsTheCpuPixelsInEveryMode) {
    TestModel m = ChainModel(4, 40, 1.6f);
    m.texture = "skin.jpg";
    const int modes[] = {ORB_FULL_WHITE,   ORB_SHADOW_GEN_STAGE, ORB_COLORED, ORB_DECAL,  ORB_CUBE_REFLEX,
                         ORB_CUBE_REFRACT, ORB_PREDATOR,         ORB_BUMP,    ORB_BUMP_TS};
    glLoadIdentity();
    glTranslatef(-0.8f, -0.3f, -5);
    glRotatef(-90, 1, 0, 0);
    for (int mode : modes) {
        int value = mode == ORB_SHADOW_GEN_STAGE ? 100 : int(cube_);
        std::vector<uint8_t> image[2];
        for (int hw = 0; hw < 2; ++hw) {
            Init(hw != 0);
            Load(m, 0, 0.5f);
            model_->rootBone->PoseSimple(20.0f);
            EXPECT_EQ(OrbAnimHardwareSkinning(), hw != 0);
            EXPECT_EQ(Draw(mode, value), 38) << OrbRenderModeName(mode);
            image[hw] = ReadPixels(0, 0, kWidth, kHeight);
        }
        int covered = 0, worst = 0;
        for (size_t i = 0; i < image[0].size(); i += 4) {
            bool background = image[0][i] == 0 && image[0][i + 1] == 0 && image[0][i + 2] == 51;
            covered += !background;
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(int(image[0][i + k]) - int(image[1][i + k])));
        }
        EXPECT_GT(covered, kWidth * kHeight / 10) << OrbRenderModeName(mode);
        EXPECT_LE(worst, 3) << OrbRenderModeName(mode);
    }
}

} // namespace
