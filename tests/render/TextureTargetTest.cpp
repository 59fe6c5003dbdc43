// Drawing into a texture through a framebuffer: the texture gets the picture with a working depth
// test, whatever size it has, and the window's back buffer is bound again, untouched; one cube
// face's smaller levels are made as the driver's mipmap generation makes them, the other faces'
// left alone.
#include <vector>

#include "render/TextureTarget.h"
#include "support/GlFixture.h"

namespace {

class TextureTargetGl : public GlFixture {
  protected:
    void SetUp() override {
        const char* why = nullptr;
        if (!EnsureContext(&why)) GTEST_SKIP() << why;
        GlFixture::SetUp();
    }
    static unsigned int NewTexture(int side) {
        unsigned int t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }
    static void Quad(float x0, float x1, float z, float r, float g, float b) {
        glColor3f(r, g, b);
        glBegin(GL_QUADS);
        glVertex3f(x0, -1, z), glVertex3f(x1, -1, z), glVertex3f(x1, 1, z), glVertex3f(x0, 1, z);
        glEnd();
    }
};

TEST_F(TextureTargetGl, DrawsIntoTheTextureWithDepthAndGivesTheWindowBack) {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TextureTarget target;
    // Sizes that grow and shrink: the depth buffer follows the texture.
    for (int side : {16, 8, 32}) {
        SCOPED_TRACE(side);
        const unsigned int texture = NewTexture(side);
        ASSERT_TRUE(target.Bind(texture, GL_TEXTURE_2D, side, side));
        glViewport(0, 0, side, side);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        Quad(-1, 0, 0.0f, 0, 1, 0); // the left half, near
        Quad(-1, 1, 0.5f, 1, 1, 1); // the whole square, behind: shows on the right half only
        glDisable(GL_DEPTH_TEST);
        TextureTarget::Unbind();
        glViewport(0, 0, kWidth, kHeight);

        std::vector<unsigned char> texels(size_t(side) * side * 3);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        const unsigned char* left = &texels[(size_t(side / 2) * side + 1) * 3];
        const unsigned char* right = &texels[(size_t(side / 2) * side + side - 2) * 3];
        EXPECT_TRUE(ColourNear({left[0], left[1], left[2], 255}, {0, 255, 0, 255}, 1));
        EXPECT_TRUE(ColourNear({right[0], right[1], right[2], 255}, {255, 255, 255, 255}, 1));
        EXPECT_TRUE(ColourNear(ReadPixel(kWidth / 2, kHeight / 2), {0, 0, 255, 255}, 1));
        glDeleteTextures(1, &texture);
    }
    target.Release();
}

TEST_F(TextureTargetGl, SmallerLevelsOfOneFaceAreTheDriversMipmapsAndTheOtherFacesKeepTheirs) {
    const int side = 16;
    std::vector<unsigned char> pattern(size_t(side) * side * 3), seven(size_t(side) * side * 3, 7);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = (unsigned char)((i * 37 + (i / 48) * 11) & 0xFF);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The driver's levels of the pattern, for comparison.
    unsigned int reference = 0;
    glGenTextures(1, &reference);
    glBindTexture(GL_TEXTURE_2D, reference);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, pattern.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // A cube map: the pattern on positive x, every level of negative x sevens.
    unsigned int cube = 0;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int face = 0; face < 6; ++face)
        for (int level = 0, s = side; s >= 1; ++level, s /= 2)
            glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GL_RGB, s, s, 0, GL_RGB,
                         GL_UNSIGNED_BYTE, face == 1 ? seven.data() : nullptr);
    glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, 0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE,
                    pattern.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    TextureTarget target;
    ASSERT_TRUE(target.MakeSmallerLevels(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X, side, side));
    EXPECT_TRUE(ColourNear(ReadPixel(1, 1), {0, 0, 0, 0}, 0)); // the window, untouched
    for (int level = 1, s = side / 2; s >= 1; ++level, s /= 2) {
        SCOPED_TRACE(level);
        std::vector<unsigned char> want(size_t(s) * s * 3), got(want.size()), other(want.size());
        glBindTexture(GL_TEXTURE_2D, reference);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, want.data());
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, level, GL_RGB, GL_UNSIGNED_BYTE, got.data());
        glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_X, level, GL_RGB, GL_UNSIGNED_BYTE, other.data());
        EXPECT_EQ(got, want);
        EXPECT_EQ(other, std::vector<unsigned char>(other.size(), 7));
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glDeleteTextures(1, &reference);
    glDeleteTextures(1, &cube);
    target.Release();
}

} // namespace
