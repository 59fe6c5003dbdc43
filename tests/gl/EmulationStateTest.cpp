// State of the emulated vendor extensions: initial values, the attribute stack, unknown operations.
#include <cstring>

#include "foundation/Log.h"
#include "platform/gl/GlEmulation.h"
#include "support/GlFixture.h"

namespace {

class EmulationStateTest : public GlFixture {};

TEST_F(EmulationStateTest, InitialValuesFollowTheExtensionTexts) {
    if (!GlEmulationActive()) GTEST_SKIP() << "no emulation on this driver";
    GLboolean clamp = GL_FALSE;
    // The variable starts as the opposite of the expected value, so a query that writes nothing
    // fails the check.
    glGetBooleanv(GL_COLOR_SUM_CLAMP_NV, &clamp);
    EXPECT_EQ(clamp, GL_TRUE);
    for (int unit = 0; unit < 4; ++unit) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        // The nines stand for "not written". Each unit has its own 2x2 offset matrix, and it must
        // start as the identity.
        float m[4] = {9, 9, 9, 9};
        glGetTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, m);
        EXPECT_FLOAT_EQ(m[0], 1);
        EXPECT_FLOAT_EQ(m[1], 0);
        EXPECT_FLOAT_EQ(m[2], 0);
        EXPECT_FLOAT_EQ(m[3], 1);
    }
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(EmulationStateTest, TextureBitCarriesCombinerAndShaderState) {
    if (!GlEmulationActive()) GTEST_SKIP() << "no emulation on this driver";
    // The shader operation and offset matrix belong to the active unit, so a unit other than 0 is
    // used to show that the stack restores per-unit state as well.
    glActiveTexture(GL_TEXTURE1);
    glPushAttrib(GL_TEXTURE_BIT);
    glEnable(GL_TEXTURE_SHADER_NV);
    glEnable(GL_REGISTER_COMBINERS_NV);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
    // These values differ from the initial ones in the elements checked below: 0.5 against 0 for
    // the constant, 2 against 1 for the matrix. A pop that restored nothing would therefore show.
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f}, skew[4] = {2, 1, 0, 3};
    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, half);
    glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_FALSE);
    glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, skew);
    glPopAttrib();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_SHADER_NV));
    EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
    GLint op = -1;
    glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &op);
    EXPECT_EQ(GLenum(op), GLenum(GL_NONE));
    float m[4], c0[4];
    glGetTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, m);
    EXPECT_FLOAT_EQ(m[0], 1);
    glGetFloatv(GL_CONSTANT_COLOR0_NV, c0);
    EXPECT_FLOAT_EQ(c0[0], 0);
    GLboolean clamp = GL_FALSE;
    glGetBooleanv(GL_COLOR_SUM_CLAMP_NV, &clamp);
    EXPECT_EQ(clamp, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(EmulationStateTest, UnknownOperationsAreRefusedOrReported) {
    if (!GlEmulationActive()) GTEST_SKIP() << "no emulation on this driver";
    // Paired with the call at the end of the test, so the setting does not outlast it.
    ForceConsoleWindow(true);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_MODULATE); // not an operation at all
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
    // This one is a real operation of the extension, so it is reported on the console by its enum
    // value, 0x86E9, instead of being refused as an invalid enum.
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_DEPENDENT_AR_TEXTURE_2D_NV);
    EXPECT_NE(std::strstr(ConsoleLine(0), "texture shader operation 0x86E9 is not emulated"), nullptr)
        << ConsoleLine(0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
    ForceConsoleWindow(false);
}

} // namespace
