// Render modes of a skinned model on llvmpipe: each mode changes the pixels it should.
#include <gtest/gtest.h>

#include "external/anim/OrbAnim.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "tests/anim/AnimTestFiles.h"

namespace {

// Texture loads of the library: every name gives one solid texel of this colour.
const uint8_t kTexel[4] = {200, 40, 40, 255};
unsigned SolidTexture(const char*, int* kind) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexel);
    *kind = 1;
    return t;
}

class RenderModesTest : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        InitOrbAnimationSubsystem(nullptr, false, false, SolidTexture, nullptr, nullptr);
        TestModel m = FacingSquare();
        WriteBytes("sq.qgf", WriteTestQgf(m));
        WriteBytes("sq.qaf", WriteTestQaf(m));
        int bytes = model_.LoadModel("sq.qgf", "sq.qaf");
        ASSERT_GT(bytes, 0);
        memory_.assign(size_t(bytes), 0);
        model_.SetVARPointer(memory_.data());
        // Light straight in front, half diffuse and a quarter ambient.
        float light[3] = {0, 0, 100}, eye[3] = {0, 0, 10};
        float diffuse[4] = {0.5f, 0.5f, 0.5f, 1}, ambient[4] = {0.25f, 0.25f, 0.25f, 1},
              specular[4] = {0, 0, 0, 1};
        model_.SetUpLighting(light, diffuse, ambient, specular, eye);
        model_.rootBone->PoseFirstTime();
    }
    void TearDown() override {
        InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
        GlFixture::TearDown();
    }
    Rgba8 DrawMode(int mode, int value) {
        glClearColor(0, 0, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        model_.Calculate(0, nullptr, mode);
        triangles_ = model_.Draw(mode, value);
        return ReadPixel(kWidth / 2, kHeight / 2);
    }
    TempDir dir_;
    OrbModel model_;
    std::vector<unsigned char> memory_;
    int triangles_ = 0;
};

TEST_F(RenderModesTest, FlatModesColourTheSilhouette) {
    struct Case {
        int mode, value;
        Rgba8 want;
    } cases[] = {
        {ORB_FULL_WHITE, -1, {255, 255, 255, 255}},
        {ORB_SHADOW_GEN_STAGE, 128, {128, 128, 128, 255}},
        {ORB_SHADOW_GEN_STAGE, 0, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ColourNear(DrawMode(c.mode, c.value), c.want, 2)) << OrbRenderModeName(c.mode);
        EXPECT_EQ(triangles_, 2);
        EXPECT_TRUE(ColourNear(ReadPixel(1, 1), {0, 0, 51, 255}, 2)); // outside the square
    }
}

TEST_F(RenderModesTest, LitModesAreAmbientPlusDiffuseTimesTheirColour) {
    // Light along the normal: ambient 0.25 + diffuse 0.5.
    EXPECT_TRUE(ColourNear(DrawMode(ORB_COLORED, -1), {191, 191, 191, 255}, 3));
    EXPECT_TRUE(ColourNear(DrawMode(ORB_DECAL, -1), {150, 30, 30, 255}, 3));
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

TEST_F(RenderModesTest, CubeReflectionLooksUpTheMirroredViewTurnedByTheCubeMatrix) {
    GLuint cube = FaceColouredCubeMap();
    // The square 5 in front of the eye (reflection vectors need an eye that is not in its plane).
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -5);
    // Looking down -z at a face with normal +z: the reflection goes back along +z (white face).
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OrbAnimSetCubemapMatrix(identity);
    EXPECT_TRUE(ColourNear(DrawMode(ORB_CUBE_REFLEX, int(cube)), {191, 191, 191, 255}, 3));
    // Turned 90 degrees about y, +z goes to +x (red face).
    const float turn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    OrbAnimSetCubemapMatrix(turn);
    EXPECT_TRUE(ColourNear(DrawMode(ORB_CUBE_REFLEX, int(cube)), {191, 0, 0, 255}, 3));
    OrbAnimSetCubemapMatrix(identity);
    glDeleteTextures(1, &cube);
}

TEST_F(RenderModesTest, SkinnedPoseMovesThePixels) {
    // The model memory is what is drawn: moving the vertices off to the right leaves the centre empty.
    for (size_t i = 0; i < memory_.size() / 44; ++i)
        reinterpret_cast<float*>(memory_.data() + i * 44)[0] += 1.7f;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    model_.Draw(ORB_FULL_WHITE, -1);
    EXPECT_TRUE(ColourNear(ReadPixel(kWidth / 2 - 4, kHeight / 2), {0, 0, 0, 255}, 2));
    EXPECT_TRUE(ColourNear(ReadPixel(kWidth - 2, kHeight / 2), {255, 255, 255, 255}, 2));
}

} // namespace
