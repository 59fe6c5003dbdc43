// Display lists on the emulation: lists hold geometry, and a called list draws through the
// program of the vendor state current at the call, whatever was drawn or compiled before.
#include "support/GlFixture.h"

namespace {

const Rgba8 kBlue = {0, 0, 255, 255};
const Rgba8 kWhite = {255, 255, 255, 255};
const Rgba8 kRed = {255, 0, 0, 255};

// Combiners whose output is constant colour 0 (blue), whatever the vertex colour.
void CombinersShowBlue() {
    const float blue[4] = {0, 0, 1, 1};
    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, blue);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV})
        glFinalCombinerInputNV(v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    glEnable(GL_REGISTER_COMBINERS_NV);
}

// A quad over the left or right half of the window in the current colour.
void HalfQuad(bool right) {
    const float x0 = right ? 0.0f : -1.0f, x1 = right ? 1.0f : 0.0f;
    glBegin(GL_QUADS);
    glVertex2f(x0, -1);
    glVertex2f(x1, -1);
    glVertex2f(x1, 1);
    glVertex2f(x0, 1);
    glEnd();
}

class DisplayListTest : public GlFixture {
  protected:
    void TearDown() override {
        glDisable(GL_REGISTER_COMBINERS_NV);
        if (list_) glDeleteLists(list_, 1);
        GlFixture::TearDown();
    }
    // A white quad over the left half, compiled with the vendor state as it is now.
    void CompileWhiteQuad(GLenum mode = GL_COMPILE) {
        list_ = glGenLists(1);
        glNewList(list_, mode);
        glColor4f(1, 1, 1, 1);
        HalfQuad(false);
        glEndList();
    }
    GLuint list_ = 0;
};

TEST_F(DisplayListTest, ListAfterEmulatedDrawUsesTheFixedStageWhenTheVendorStateIsOff) {
    CompileWhiteQuad();
    CombinersShowBlue();
    glColor4f(1, 0, 0, 1);
    HalfQuad(true); // binds the generated program
    EXPECT_TRUE(ColourNear(ReadPixel(48, 32), kBlue, 2));
    glDisable(GL_REGISTER_COMBINERS_NV);
    glCallList(list_);
    EXPECT_TRUE(ColourNear(ReadPixel(16, 32), kWhite, 2));
}

TEST_F(DisplayListTest, ListCalledWithTheVendorStateOnDrawsThroughTheGeneratedProgram) {
    CompileWhiteQuad();
    glColor4f(1, 0, 0, 1);
    HalfQuad(true); // fixed function: the emulation binds nothing
    CombinersShowBlue();
    glCallList(list_);
    EXPECT_TRUE(ColourNear(ReadPixel(16, 32), kBlue, 2));
    EXPECT_TRUE(ColourNear(ReadPixel(48, 32), kRed, 2));
}

// Compiling while the vendor state is on must neither record the generated program into the
// list nor leave the emulation believing it is bound.
TEST_F(DisplayListTest, CompilingUnderTheVendorStateRecordsNoProgram) {
    struct Case {
        GLenum mode;
        Rgba8 leftAfterCompile; // what COMPILE_AND_EXECUTE drew at once (black: nothing)
    };
    for (const Case& c : {Case{GL_COMPILE, {0, 0, 0, 0}}, Case{GL_COMPILE_AND_EXECUTE, kBlue}}) {
        SCOPED_TRACE(c.mode == GL_COMPILE ? "compile" : "compile and execute");
        glClear(GL_COLOR_BUFFER_BIT);
        CombinersShowBlue();
        CompileWhiteQuad(c.mode);
        EXPECT_TRUE(ColourNear(ReadPixel(16, 32), c.leftAfterCompile, 2));
        glDisable(GL_REGISTER_COMBINERS_NV);
        glColor4f(1, 0, 0, 1);
        HalfQuad(true);
        glCallList(list_);
        EXPECT_TRUE(ColourNear(ReadPixel(16, 32), kWhite, 2));
        EXPECT_TRUE(ColourNear(ReadPixel(48, 32), kRed, 2));
        glDeleteLists(list_, 1);
        list_ = 0;
    }
}

TEST_F(DisplayListTest, CallListsResolvesTheStateOnceForAllLists) {
    CompileWhiteQuad();
    CombinersShowBlue();
    const GLuint ids[2] = {list_, list_};
    glCallLists(2, GL_UNSIGNED_INT, ids);
    EXPECT_TRUE(ColourNear(ReadPixel(16, 32), kBlue, 2));
}

} // namespace
