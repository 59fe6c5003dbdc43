// The ground's shading program against the fixed-function layers it stands in for: the same
// pixels (within the last step of rounding) with and without the detail layer and fog.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "external/terrain/TerrainProgram.h"
#include "support/GlFixture.h"

namespace {

// Fills a square RGB texture with repeatable noise: the same seed gives the same texels. Each
// texel byte is the top byte of the generator's state, since the low bits of such a sequence
// repeat quickly.
GLuint MakeTexture(int side, uint32_t seed) {
    std::vector<uint8_t> rgb(size_t(side) * side * 3);
    for (size_t i = 0; i < rgb.size(); i++) {
        seed = seed * 1664525u + 1013904223u;
        rgb[i] = uint8_t(seed >> 24);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are packed at side * 3 bytes. Sides of 32 and 64 would also fit the default alignment
    // of 4, but a side of 33 gives 99 bytes and would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, side, side, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

// Generates s = scale * x + offset and t = scale * y + offset from the object position; with 1/16
// and 0.5/16, x = 8 gives s = 0.53125. The given unit is left active.
void Planes(GLenum unit, float scale, float offset) {
    const float s[4] = {scale, 0, 0, offset}, t[4] = {0, scale, 0, offset};
    glActiveTexture(unit);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

// A ground plane seen at a slant from just above it, so the layers are magnified near the
// viewer, minified far off and fogged between.
std::vector<uint8_t> DrawGround(bool detail, bool fog, bool program, GLuint cover, GLuint detailTex) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(70, 1, 0.2, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -2, 3, 0, 40, 0, 0, 0, 1);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, cover);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    Planes(GL_TEXTURE0, 1.0f / 16, 0.5f / 16);
    if (detail) {
        glActiveTexture(GL_TEXTURE1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, detailTex);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // The sum is previous + detail - 0.5, so a mid-grey detail texel leaves the cover nearly
        // unchanged while others darken or brighten it.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD_SIGNED);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
        Planes(GL_TEXTURE1, 0.5f, 0);
    }
    glColor4f(1, 1, 1, 1);
    const float fogColour[4] = {0.4f, 0.6f, 0.8f, 0};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Linear fog: none up to a distance of 8, half at 34, full from 60 on.
    glFogf(GL_FOG_START, 8);
    glFogf(GL_FOG_END, 60);
    glFogfv(GL_FOG_COLOR, fogColour);
    if (fog) glEnable(GL_FOG);
    const bool bound = program && BindGroundProgram(detail, fog);
    // A program that failed to bind would leave fixed-function drawing in place, and the test
    // would compare that with itself; this check prevents it.
    EXPECT_EQ(bound, program);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(-60, -2, 0);
    glVertex3f(60, -2, 0);
    glVertex3f(-60, 120, 0);
    glVertex3f(60, 120, 0);
    glEnd();
    if (bound) UnbindGroundProgram();
    // Everything switched on above is switched off again, the detail unit even when it was not
    // used, so the next call starts from the same state and from unit 0.
    glDisable(GL_FOG);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    return GlFixture::ReadPixelsForCheck();
}

class GroundProgram : public GlFixture {};

} // namespace

TEST_F(GroundProgram, DrawsWhatTheFixedFunctionLayersDraw) {
    // Needs the current context made by the fixture's SetUp and has to run before DrawGround binds
    // a program.
    CreateGroundPrograms();
    const GLuint cover = MakeTexture(32, 7), detailTex = MakeTexture(64, 99);
    for (bool detail : {false, true})
        for (bool fog : {false, true}) {
            const std::vector<uint8_t> fixed = DrawGround(detail, fog, false, cover, detailTex);
            const std::vector<uint8_t> shaded = DrawGround(detail, fog, true, cover, detailTex);
            ASSERT_EQ(fixed.size(), shaded.size());
            int worst = 0, ground = 0;
            for (size_t i = 0; i < fixed.size(); i += 4) {
                // Counts pixels that are not the black clear colour, so two empty images cannot
                // pass as equal; more than 1365 of the 4096 must be ground.
                if (fixed[i] || fixed[i + 1] || fixed[i + 2]) ground++;
                for (int c = 0; c < 3; c++)
                    worst = std::max(worst, std::abs(int(fixed[i + c]) - int(shaded[i + c])));
            }
            // The plane fills the lower part of the view; rounding may differ in the last step.
            EXPECT_GT(ground, kWidth * kHeight / 3) << "detail " << detail << " fog " << fog;
            EXPECT_LE(worst, 1) << "detail " << detail << " fog " << fog;
        }
    // Released inside the test body, while the fixture's context is still current.
    glDeleteTextures(1, &cover);
    glDeleteTextures(1, &detailTex);
    ReleaseGroundPrograms();
}
