// Vertex stages of our own drawn with the fixed-function fragment stage and with the emulated
// combiners and texture shaders: their outputs reach the fragment stage, their uniforms reach
// every linked program, and each pair of stage and fragment state is linked once.
#include "platform/gl/GlEmulation.h"
#include "platform/gl/VertexStage.h"
#include "tests/gl/NvReference.h"

namespace {

// Moves the geometry right by shift.x, colours it with `tint` and passes an attribute on as
// texture coordinate 1.
const char* const kStageSource = R"(#version 120
uniform vec4 shift[1];
uniform vec4 tint[1];
attribute vec4 extra;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * (gl_Vertex + vec4(shift[0].xyz, 0.0));
    gl_FrontColor = tint[0];
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = extra;
    gl_TexCoord[2] = vec4(0.0);
}
)";

class VertexStageTest : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        const char* attributes[] = {"extra"};
        stage_ = GlCreateVertexStage(kStageSource, attributes, 1);
        ASSERT_NE(stage_, 0u);
        shift_ = GlVertexStageUniform(stage_, "shift", 1);
        tint_ = GlVertexStageUniform(stage_, "tint", 1);
        SetTint(0.2f, 0.6f, 1.0f);
        SetShift(0);
    }
    void TearDown() override {
        GlUseVertexStage(0);
        GlDeleteVertexStage(stage_);
        glDisable(GL_REGISTER_COMBINERS_NV);
        glDisable(GL_TEXTURE_SHADER_NV);
        RefStage plain;
        ApplyStage(GL_COMBINER0_NV, plain);
        ApplyFinal(RefFinal{});
        GlFixture::TearDown();
    }
    void SetTint(float r, float g, float b) {
        const float v[4] = {r, g, b, 1};
        GlSetVertexStageUniform(stage_, tint_, v, 1);
    }
    void SetShift(float x) {
        const float v[4] = {x, 0, 0, 0};
        GlSetVertexStageUniform(stage_, shift_, v, 1);
    }
    // A quad over the left half of the window, attribute `extra` constant.
    void LeftQuad(float ex, float ey, float ez) {
        glColor4f(1, 0, 0, 1); // the stage's tint replaces it
        glBegin(GL_QUADS);
        const float corners[4][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 1}};
        for (const auto& c : corners) {
            glVertexAttrib4f(GlVertexStageAttribute(0), ex, ey, ez, 1);
            glVertex2f(c[0], c[1]);
        }
        glEnd();
    }
    // Final combiner: primary colour times constant colour 0.
    void CombinersTimesConstant(float r, float g, float b) {
        const float c[4] = {r, g, b, 1};
        glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, c);
        glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
        RefStage st;
        st.rgb[0] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        st.rgb[1] = {GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        ApplyStage(GL_COMBINER0_NV, st);
        RefFinal f;
        f.v[0] = f.v[1] = f.v[2] = RefInput{};
        f.v[3] = {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        ApplyFinal(f);
        glEnable(GL_REGISTER_COMBINERS_NV);
    }
    unsigned stage_ = 0;
    int shift_ = -1, tint_ = -1;
};

TEST_F(VertexStageTest, StageOutputsReachTheFixedFragmentStage) {
    GlUseVertexStage(stage_);
    SetShift(1.0f); // the left quad lands on the right half
    LeftQuad(0, 0, 0);
    EXPECT_TRUE(ColourNear(ReadPixel(48, 32), {51, 153, 255, 255}, 2));
    EXPECT_TRUE(ColourNear(ReadPixel(16, 32), {0, 0, 0, 0}, 2));
    // Without the stage the fixed vertex stage draws the quad where it is, in its own colour.
    GlUseVertexStage(0);
    LeftQuad(0, 0, 0);
    EXPECT_TRUE(ColourNear(ReadPixel(16, 32), {255, 0, 0, 255}, 2));
}

TEST_F(VertexStageTest, StageRunsUnderCombinersAndItsUniformsFollowEveryProgram) {
    GlUseVertexStage(stage_);
    CombinersTimesConstant(1.0f, 0.5f, 0.5f);
    LeftQuad(0, 0, 0);
    EXPECT_TRUE(ColourNear(ReadPixel(16, 32), {51, 77, 128, 255}, 2));
    // New values reach the combiner program and, after it, the fixed-fragment pair as well.
    SetTint(1, 1, 1);
    SetShift(1.0f);
    LeftQuad(0, 0, 0);
    EXPECT_TRUE(ColourNear(ReadPixel(48, 32), {255, 128, 128, 255}, 2));
    glDisable(GL_REGISTER_COMBINERS_NV);
    glClear(GL_COLOR_BUFFER_BIT);
    LeftQuad(0, 0, 0);
    EXPECT_TRUE(ColourNear(ReadPixel(48, 32), {255, 255, 255, 255}, 2));
}

TEST_F(VertexStageTest, StageFeedsTextureShaderDotProducts) {
    // Unit 0: an RGBA normal (expanded), unit 1: dot product with the stage's attribute, unit 2:
    // the dot products look up a 2D ramp whose red is the first coordinate.
    const uint8_t normal[4] = {255, 128, 128, 255}; // expands to about (1, 0, 0)
    GLuint n = MakeTexture2D(1, 1, normal);
    uint8_t ramp[16 * 4];
    for (int i = 0; i < 16; ++i) {
        ramp[i * 4 + 0] = uint8_t(i * 17);
        ramp[i * 4 + 1] = ramp[i * 4 + 2] = 0;
        ramp[i * 4 + 3] = 255;
    }
    glActiveTexture(GL_TEXTURE2);
    GLuint r = MakeTexture2D(16, 1, ramp);
    glEnable(GL_TEXTURE_SHADER_NV);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, n);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE1);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_NV);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV);
    glActiveTexture(GL_TEXTURE2);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_TEXTURE_2D_NV);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glActiveTexture(GL_TEXTURE0);
    GlUseVertexStage(stage_);
    // Unit 2's coordinates are the stage's set 2, which it sets to zero: the lookup's second
    // coordinate is 0, its first the attribute's x (the normal is +x; unit 0 modulates red by 1).
    LeftQuad(0.6f, 0.3f, 0.9f);
    Rgba8 got = ReadPixel(16, 32);
    EXPECT_NEAR(got[0], 9 * 17, 18) << GlEmulationLastShaderSource(); // texel 9 of 16 at 0.6
    LeftQuad(0.1f, 0.3f, 0.9f);
    EXPECT_NEAR(ReadPixel(16, 32)[0], 1 * 17, 18);
    for (int u = 2; u >= 0; --u) {
        glActiveTexture(GL_TEXTURE0 + GLenum(u));
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_UNSIGNED_IDENTITY_NV);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glDeleteTextures(1, &n);
    glDeleteTextures(1, &r);
}

TEST_F(VertexStageTest, OneProgramPerPairOfStageAndFragmentState) {
    GlUseVertexStage(stage_);
    CombinersTimesConstant(1, 1, 1);
    LeftQuad(0, 0, 0);
    unsigned built = GlEmulationGetStats().programsBuilt;
    // Same pair, other uniform values: no new program.
    CombinersTimesConstant(0.5f, 1, 1);
    SetTint(1, 0, 0);
    LeftQuad(0, 0, 0);
    EXPECT_EQ(GlEmulationGetStats().programsBuilt, built);
    // The same fragment state without the stage, and a second stage: one program each.
    GlUseVertexStage(0);
    LeftQuad(0, 0, 0);
    EXPECT_EQ(GlEmulationGetStats().programsBuilt, built + 1);
    unsigned other = GlCreateVertexStage(kStageSource, nullptr, 0);
    ASSERT_NE(other, 0u);
    GlUseVertexStage(other);
    LeftQuad(0, 0, 0);
    EXPECT_EQ(GlEmulationGetStats().programsBuilt, built + 2);
    GlUseVertexStage(stage_);
    LeftQuad(0, 0, 0);
    EXPECT_EQ(GlEmulationGetStats().programsBuilt, built + 2);
    GlDeleteVertexStage(other);
    EXPECT_EQ(GlCurrentVertexStage(), stage_);
}

TEST_F(VertexStageTest, ApplicationProgramTakesPrecedenceAndBadStagesAreRefused) {
    const char* vs = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
    const char* fs = "#version 120\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        GLuint sh = glCreateShader(type);
        glShaderSource(sh, 1, &text, nullptr);
        glCompileShader(sh);
        glAttachShader(program, sh);
        glDeleteShader(sh);
    }
    glLinkProgram(program);
    GlUseVertexStage(stage_);
    glUseProgram(program);
    LeftQuad(0, 0, 0);
    EXPECT_TRUE(ColourNear(ReadPixel(16, 32), {0, 255, 0, 255}, 2));
    glUseProgram(0);
    glDeleteProgram(program);
    EXPECT_EQ(GlCreateVertexStage("#version 120\nvoid main() { nonsense; }\n", nullptr, 0), 0u);
    GlUseVertexStage(12345); // unknown: the fixed vertex stage
    EXPECT_EQ(GlCurrentVertexStage(), 0u);
}

} // namespace
