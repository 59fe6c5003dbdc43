// Register combiners on the emulation, pixel by pixel against the extension's equations.
#include <functional>
#include <string>

#include "platform/gl/GlEmulation.h"
#include "tests/gl/NvReference.h"

namespace {

// The scene every case combines: primary and secondary colours, two constant colours and
// two one-texel textures.
const uint8_t kTex0[4] = {51, 153, 255, 178};
// As fractions this texel is about 0.7, 0.3, 0.5 with alpha 0.4, against 0.2, 0.6, 1.0 with alpha
// 0.7 for texture 0, so mixing the two up shifts a channel by far more than the pixel tolerance.
const uint8_t kTex1[4] = {178, 77, 128, 102};
const uint8_t kPri[4] = {204, 102, 51, 153};
const uint8_t kSec[3] = {26, 51, 77};

// setup receives default-built stages and a default final combiner, so a case writes just what
// differs from them. stages may be 1 or 2, because the test keeps an array of two.
struct CombinerCase {
    const char* name;
    Vec4 cc0, cc1;
    std::function<void(RefStage*, RefFinal&)> setup; // edits up to two stages and the final
    int stages;
};

RefInput In(GLenum reg, GLenum mapping = GL_UNSIGNED_IDENTITY_NV, GLenum usage = GL_RGB) {
    return {reg, mapping, usage};
}
RefInput InA(GLenum reg, GLenum mapping = GL_UNSIGNED_IDENTITY_NV) {
    return {reg, mapping, GL_ALPHA};
}
// Register ZERO reads 0 and the inverted mapping turns it into 1 - 0 = 1, which gives a one
// without spending a constant colour.
const RefInput kOne = {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB};
const RefInput kOneA = {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA};

// Final combiner that shows spare0 as it is.
void ShowSpare0(RefFinal& f) {
    // With A, B and C at zero, A*B + (1-A)*C + D comes down to D. Alpha is left to input G, which
    // still reads spare0 alpha. D maps negatives to zero, so a negative spare0 would show as
    // black.
    f.v[0] = In(GL_ZERO);
    f.v[1] = In(GL_ZERO);
    f.v[2] = In(GL_ZERO);
    f.v[3] = In(GL_SPARE0_NV);
}

// spare0 = 0.5 * map(x) + 0.5, so signed results stay visible.
void HalfMapped(RefStage& s, GLenum mapping, GLenum reg) {
    // The formula holds when the case passes kHalf as cc1. Primary green 0.4 under
    // HALF_BIAS_NORMAL maps to -0.1 and gives 0.5 * -0.1 + 0.5 = 0.45, a visible 115 in the output
    // byte.
    s.rgb[0] = In(reg, mapping);
    s.rgb[1] = In(GL_CONSTANT_COLOR1_NV);
    s.rgb[2] = kOne;
    s.rgb[3] = In(GL_CONSTANT_COLOR1_NV);
    s.alpha[0] = InA(reg, mapping);
    s.alpha[1] = InA(GL_CONSTANT_COLOR1_NV);
    s.alpha[2] = kOneA;
    s.alpha[3] = InA(GL_CONSTANT_COLOR1_NV);
}

const Vec4 kHalf = {0.5f, 0.5f, 0.5f, 0.5f};
const Vec4 kC0 = {0.25f, 0.5f, 0.75f, 0.3f};
const Vec4 kC1 = {0.9f, 0.1f, 0.6f, 0.8f};

std::function<void(RefStage*, RefFinal&)> Mapping(GLenum m, GLenum reg) {
    // Captured by value because the closure outlives this call: it stays in kCases until the test
    // runs.
    return [m, reg](RefStage* s, RefFinal& f) {
        HalfMapped(s[0], m, reg);
        ShowSpare0(f);
    };
}

std::function<void(RefStage*, RefFinal&)> Scaled(GLenum scale, GLenum bias) {
    return [scale, bias](RefStage* s, RefFinal& f) {
        // The sum is texture 0 * constant 0 + texture 1, about 0.75, 0.60 and 1.25. Halved, blue
        // comes out as 0.63, which shows that the clamp follows the scale. With bias and a scale
        // of two, red is (0.75 - 0.5) * 2 = 0.5, whereas scaling first would give 1.0.
        s[0].rgb[0] = In(GL_TEXTURE0);
        s[0].rgb[1] = In(GL_CONSTANT_COLOR0_NV);
        s[0].rgb[2] = In(GL_TEXTURE1);
        s[0].rgb[3] = kOne;
        s[0].rgbOut.scale = s[0].alphaOut.scale = scale;
        s[0].rgbOut.bias = s[0].alphaOut.bias = bias;
        s[0].alpha[0] = InA(GL_TEXTURE1);
        ShowSpare0(f);
    };
}

// The Mapping rows pass kHalf as the second constant because HalfMapped depends on it.
// DefaultState edits nothing: spare0 takes the primary colour, the fog factor is one, and the
// result is primary plus secondary, 204 + 26 = 230 in red.
const CombinerCase kCases[] = {
    {"DefaultState", kC0, kC1, [](RefStage*, RefFinal&) {}, 1},
    {"UnsignedIdentity", kC0, kHalf, Mapping(GL_UNSIGNED_IDENTITY_NV, GL_TEXTURE0), 1},
    {"UnsignedInvert", kC0, kHalf, Mapping(GL_UNSIGNED_INVERT_NV, GL_TEXTURE0), 1},
    {"ExpandNormal", kC0, kHalf, Mapping(GL_EXPAND_NORMAL_NV, GL_TEXTURE0), 1},
    {"ExpandNegate", kC0, kHalf, Mapping(GL_EXPAND_NEGATE_NV, GL_TEXTURE1), 1},
    {"HalfBiasNormal", kC0, kHalf, Mapping(GL_HALF_BIAS_NORMAL_NV, GL_PRIMARY_COLOR_NV), 1},
    {"HalfBiasNegate", kC0, kHalf, Mapping(GL_HALF_BIAS_NEGATE_NV, GL_TEXTURE0), 1},
    {"SignedIdentity", kC0, kHalf, Mapping(GL_SIGNED_IDENTITY_NV, GL_TEXTURE1), 1},
    {"SignedNegate", kC0, kHalf, Mapping(GL_SIGNED_NEGATE_NV, GL_CONSTANT_COLOR0_NV), 1},
    {"ScaleNone", kC0, kC1, Scaled(GL_NONE, GL_NONE), 1},
    {"ScaleTwo", kC0, kC1, Scaled(GL_SCALE_BY_TWO_NV, GL_NONE), 1},
    {"ScaleFour", kC0, kC1, Scaled(GL_SCALE_BY_FOUR_NV, GL_NONE), 1},
    {"ScaleHalf", kC0, kC1, Scaled(GL_SCALE_BY_ONE_HALF_NV, GL_NONE), 1},
    {"BiasHalf", kC0, kC1, Scaled(GL_NONE, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV), 1},
    {"ScaleTwoBias", kC0, kC1, Scaled(GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV), 1},
    {"AlphaReplicatedAndBlue", kC0, kC1,
     [](RefStage* s, RefFinal& f) {
         // ALPHA usage spreads one value over the three channels: 0.4 * (0.2, 0.6, 1.0) = (0.08,
         // 0.24, 0.4).
         s[0].rgb[0] = In(GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
         s[0].rgb[1] = In(GL_TEXTURE0);
         // An alpha input can take the blue channel: 1.0 * 0.8 = 0.8, where texture 0's alpha
         // would have given about 0.56.
         s[0].alpha[0] = In(GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_BLUE);
         s[0].alpha[1] = InA(GL_CONSTANT_COLOR1_NV);
         ShowSpare0(f);
     },
     1},
    {"DotProducts", kC0, kC1,
     [](RefStage* s, RefFinal& f) {
         s[0].rgb[0] = In(GL_TEXTURE0, GL_EXPAND_NORMAL_NV);
         s[0].rgb[1] = In(GL_TEXTURE1, GL_EXPAND_NORMAL_NV);
         s[0].rgb[2] = In(GL_PRIMARY_COLOR_NV);
         s[0].rgb[3] = In(GL_CONSTANT_COLOR0_NV);
         // The extension refuses a sum output beside a dot product, hence DISCARD in third place.
         // CD is 0.8*0.25 + 0.4*0.5 + 0.2*0.75 = 0.55 in all three channels of spare0; AB is
         // negative, about -0.31, in spare1.
         s[0].rgbOut =
             RefOutput{GL_SPARE1_NV, GL_SPARE0_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, true, true, false};
         f.v[0] = In(GL_ZERO);
         f.v[1] = In(GL_ZERO);
         f.v[2] = In(GL_SPARE0_NV);
         f.v[3] = In(GL_SPARE1_NV, GL_UNSIGNED_INVERT_NV);
     },
     1},
    {"MuxPicksCdWhenSpare0AlphaHigh", kC0, kC1,
     [](RefStage* s, RefFinal& f) {
         // spare0 alpha starts as texture 0 alpha (0.7).
         s[0].rgb[0] = In(GL_TEXTURE0);
         s[0].rgb[1] = kOne;
         s[0].rgb[2] = In(GL_TEXTURE1);
         s[0].rgb[3] = kOne;
         s[0].alpha[0] = InA(GL_TEXTURE0);
         s[0].alpha[1] = kOneA;
         s[0].alpha[2] = InA(GL_TEXTURE1);
         s[0].alpha[3] = kOneA;
         // Both portions choose by the spare0 alpha from before the stage, so 0.7 selects CD,
         // texture 1, for colour and alpha alike.
         s[0].rgbOut.mux = s[0].alphaOut.mux = true;
         ShowSpare0(f);
     },
     1},
    {"MuxPicksAbAfterLowSpare0Alpha", kC0, kC1,
     [](RefStage* s, RefFinal& f) {
         // Stage 0 writes spare0 alpha = 0.3 (constant 0 alpha), stage 1 muxes on it.
         s[0].alpha[0] = InA(GL_CONSTANT_COLOR0_NV);
         s[1].rgb[0] = In(GL_TEXTURE0);
         s[1].rgb[1] = kOne;
         s[1].rgb[2] = In(GL_TEXTURE1);
         s[1].rgb[3] = kOne;
         s[1].rgbOut.mux = true;
         // Without this the initial alpha portion would write the primary alpha over the 0.3 from
         // stage 0, and the final combiner would show 0.6.
         s[1].alphaOut.sum = GL_DISCARD_NV;
         ShowSpare0(f);
     },
     2},
    {"DiscardAndWritableRegisters", kC0, kC1,
     [](RefStage* s, RefFinal& f) {
         // Stage 0 writes AB into texture 1's register and CD into the primary colour; the
         // sum is discarded. Stage 1 adds them up into spare1.
         s[0].rgb[0] = In(GL_TEXTURE0);
         s[0].rgb[1] = In(GL_CONSTANT_COLOR1_NV);
         s[0].rgb[2] = In(GL_SECONDARY_COLOR_NV);
         s[0].rgb[3] = kOne;
         // RGB outputs leave the alpha of their registers alone, so the alpha portion of stage 1
         // still finds 0.6 in the primary colour.
         s[0].rgbOut = RefOutput{GL_TEXTURE1, GL_PRIMARY_COLOR_NV, GL_DISCARD_NV};
         s[1].rgb[0] = In(GL_TEXTURE1);
         s[1].rgb[1] = kOne;
         s[1].rgb[2] = In(GL_PRIMARY_COLOR_NV);
         s[1].rgb[3] = kOne;
         s[1].rgbOut = RefOutput{GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV};
         f.v[0] = In(GL_ZERO);
         f.v[1] = In(GL_ZERO);
         f.v[2] = In(GL_ZERO);
         f.v[3] = In(GL_SPARE1_NV);
     },
     2},
    {"FinalEtimesFAndInvert", kC0, kC1,
     [](RefStage*, RefFinal& f) {
         f.v[4] = In(GL_TEXTURE0);
         f.v[5] = In(GL_CONSTANT_COLOR1_NV);
         // A is 0.3 in each channel, so red is about 0.3 * (0.2 * 0.9) + 0.7 * (1 - 0.7) = 0.26.
         f.v[0] = In(GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
         f.v[1] = In(GL_E_TIMES_F_NV);
         f.v[2] = In(GL_TEXTURE1, GL_UNSIGNED_INVERT_NV);
         f.v[3] = In(GL_ZERO);
         f.v[6] = In(GL_TEXTURE1, GL_UNSIGNED_INVERT_NV, GL_BLUE);
     },
     1},
    {"Spare0PlusSecondaryUnclamped", kC0, kC1,
     [](RefStage* s, RefFinal& f) {
         s[0].rgb[0] = In(GL_TEXTURE0);
         // Doubling gives 0.4, 1.2 and 2.0, which the stage clamps to 0.4, 1 and 1. The secondary
         // colour then takes green to 1.2, and A's 0.5 leaves 0.6.
         s[0].rgbOut.scale = GL_SCALE_BY_TWO_NV;
         f.v[0] = In(GL_CONSTANT_COLOR0_NV);
         f.v[1] = In(GL_SPARE0_PLUS_SECONDARY_COLOR_NV);
         f.v[2] = In(GL_ZERO);
     },
     1},
    {"Spare0PlusSecondaryClamped", kC0, kC1,
     [](RefStage* s, RefFinal& f) {
         s[0].rgb[0] = In(GL_TEXTURE0);
         s[0].rgbOut.scale = GL_SCALE_BY_TWO_NV;
         f.v[0] = In(GL_CONSTANT_COLOR0_NV);
         f.v[1] = In(GL_SPARE0_PLUS_SECONDARY_COLOR_NV);
         f.v[2] = In(GL_ZERO);
         // Green's sum of 1.2 is now cut to 1 before the multiplication, so the result is 0.5
         // instead of 0.6.
         f.colorSumClamp = true;
     },
     1},
};

void PrintTo(const CombinerCase& c, std::ostream* os) {
    *os << c.name;
}

class CombinerPixelTest : public GlFixture, public ::testing::WithParamInterface<CombinerCase> {};

TEST_P(CombinerPixelTest, MatchesEquations) {
    ASSERT_TRUE(GlEmulationActive());
    const CombinerCase& c = GetParam();
    RefStage stages[2];
    RefFinal final;
    c.setup(stages, final);

    glActiveTexture(GL_TEXTURE0);
    GLuint t0 = MakeTexture2D(1, 1, kTex0);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE1);
    GLuint t1 = MakeTexture2D(1, 1, kTex1);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);

    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, c.cc0.data());
    glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, c.cc1.data());
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, c.stages);
    for (int i = 0; i < c.stages; ++i) ApplyStage(GL_COMBINER0_NV + GLenum(i), stages[i]);
    ApplyFinal(final);
    glEnable(GL_REGISTER_COMBINERS_NV);
    glColor4ubv(kPri);
    glSecondaryColor3ubv(kSec);
    DrawFullQuad(2);
    glDisable(GL_REGISTER_COMBINERS_NV);

    RefRegisters regs;
    regs[GL_CONSTANT_COLOR0_NV] = c.cc0;
    regs[GL_CONSTANT_COLOR1_NV] = c.cc1;
    regs[GL_FOG] = {0, 0, 0, 1}; // fog off: factor one
    regs[GL_PRIMARY_COLOR_NV] = FromBytes(kPri[0], kPri[1], kPri[2], kPri[3]);
    regs[GL_SECONDARY_COLOR_NV] = FromBytes(kSec[0], kSec[1], kSec[2], 0);
    regs[GL_TEXTURE0] = FromBytes(kTex0[0], kTex0[1], kTex0[2], kTex0[3]);
    regs[GL_TEXTURE1] = FromBytes(kTex1[0], kTex1[1], kTex1[2], kTex1[3]);
    // Spare0 alpha starts as texture 0's alpha, which the first mux case relies on.
    regs[GL_SPARE0_NV] = {0, 0, 0, regs[GL_TEXTURE0][3]};
    // The order matters: a second stage reads registers that the first one wrote.
    for (int i = 0; i < c.stages; ++i) RefStageRun(regs, stages[i]);
    Rgba8 want = ToBytes(RefFinalRun(regs, final));
    EXPECT_TRUE(AllPixelsMatch([&](int, int) { return want; })) << GlEmulationLastShaderSource();

    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &t0);
    glDeleteTextures(1, &t1);
    // Back to the initial combiner state for the next case.
    RefStage plain;
    RefFinal plainFinal;
    for (int i = 0; i < 2; ++i) ApplyStage(GL_COMBINER0_NV + GLenum(i), plain);
    ApplyFinal(plainFinal);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, CombinerPixelTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CombinerCase>& info) {
                             // GoogleTest builds the test name from this, so case names must be
                             // unique and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

} // namespace
