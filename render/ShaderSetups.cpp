// The four texture-shader / register-combiner setups of the water effects.
#include "render/ShaderSetups.h"

#include <cstring>

#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/GlErrors.h"
#include "textures/BumpMaps.h"

namespace {
// Programs the NV texture-shader stages and register combiners for the water passes. s_setups
// carries the animation textures, their counters, the specular lookup and the glitter level from
// one call to the next. SetupBumpShaders and SetupCombinersForBumpMappingDecal belong to the same
// draw: the first puts the specular lookup on unit 2, and the second's combiner reads it there.
// The setups enable their GL modes and do not turn them off, so the caller has to do that after
// drawing.
constexpr int kSequenceFrames = 32;

struct ShaderSetupState {
    unsigned int waterNormals[kSequenceFrames] = {};
    float waterNormalCounter = 300.0f; // the first use restarts the sequence at 0
    bool waterNormalsEmptied = false;
    unsigned int ripples[kSequenceFrames] = {};
    float rippleCounter = 0.0f;
    bool ripplesEmptied = false;
    unsigned int specularLookup = 0;
    float glitter = 0.0f;
};
ShaderSetupState s_setups;

// Like PreviousInput and LodBias, this changes the active texture unit, so glActiveTexture has to
// come first.
void Operation(GLenum op) {
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(op));
}
void PreviousInput(GLenum unit) {
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GLint(unit));
}
void LodBias(float bias) {
    if (HasLodBias()) glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
}
// The final combiner computes A*B + (1-A)*C + D; with A, B and C zero, the colour is d alone.
void FinalInputsZeroExceptD(GLenum d) {
    glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, d, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
}
} // namespace

float GlitterLevel() {
    return s_setups.glitter;
}
void SetGlitterLevel(float level) {
    s_setups.glitter = level;
}

// Moves the level by half the time factor and stops at 0 or 1: a factor of 0.1 adds 0.05, so a
// full fade takes 20 such steps.
float StepGlitterLevel(float level, bool sunClear, float frameTimeFactor) {
    if (sunClear) {
        level += 0.5f * frameTimeFactor;
        if (level > 1.0f) level = 1.0f;
    } else {
        level -= 0.5f * frameTimeFactor;
        if (level < 0.0f) level = 0.0f;
    }
    return level;
}

// Full glitter with the eye at the water level, falling in a straight line to half at
// kReferenceHeight; a quarter of the way up it is 0.875 of glitter. The two heights must differ,
// or this divides by zero.
float GlitterStrength(float glitter, float eyeZ, float waterLevel) {
    return (1.0f - (eyeZ - waterLevel) / (kReferenceHeight - waterLevel) * 0.5f) * glitter;
}

void ResetShaderSetupsForTest() {
    s_setups = ShaderSetupState{};
}

void SetupWaterReflectionShader(unsigned int reflectionTexture, unsigned int noiseTexture) {
    glEnable(GL_TEXTURE_SHADER_NV);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, noiseTexture);
    LodBias(-1.5f);
    Operation(GL_TEXTURE_2D);

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, reflectionTexture);
    // With rippling on, the noise texel's ds/dt pair shifts the reflection lookup. The matrix
    // scales it, so a ds of 0.5 moves s by 0.005. With rippling off, stage 1 is a plain fetch and
    // the matrix has no effect.
    Operation(g_switches.bRipling ? GL_OFFSET_TEXTURE_2D_NV : GL_TEXTURE_2D);
    PreviousInput(GL_TEXTURE0);
    const float offsetMatrix[4] = {0.01f, 0.0f, 0.0f, 0.01f};
    glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, offsetMatrix);

    // Clears the stages this effect does not use, so operations left by another setup do not run.
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE3}) {
        glActiveTexture(unit);
        Operation(GL_NONE);
    }

    glColor4f(1, 1, 1, 1);
    glEnable(GL_REGISTER_COMBINERS_NV);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    // Only the reflection reaches the screen; the noise bends it but adds no colour.
    FinalInputsZeroExceptD(GL_TEXTURE1);
    glActiveTexture(GL_TEXTURE0);
}

void SetupBumpShaders() {
    ShaderSetupState& s = s_setups;
    DrainGLErrors("Pre SetupBumpShaders");
    glEnable(GL_TEXTURE_SHADER_NV);
    glActiveTexture(GL_TEXTURE0);
    if (!s.waterNormalsEmptied) {
        std::memset(s.waterNormals, 0, sizeof s.waterNormals);
        s.waterNormalsEmptied = true;
    }
    SetAnimTex("Data\\textures\\animation\\water\\caust%02d.jpg", kSequenceFrames, s.waterNormals,
               &s.waterNormalCounter, 1.0f, true, 0.15f);
    LodBias(1.0f);
    Operation(GL_TEXTURE_2D);

    glActiveTexture(GL_TEXTURE1);
    // Stage 1 samples no texture: its dot product with the stage 0 normal is the first coordinate
    // of the lookup, and stage 2 computes the second and fetches with both.
    Operation(GL_DOT_PRODUCT_NV);
    PreviousInput(GL_TEXTURE0);

    glActiveTexture(GL_TEXTURE2);
    // Made on first use and kept; zero means not made yet.
    if (!s.specularLookup) s.specularLookup = GenLookupTexture(100.0f);
    glBindTexture(GL_TEXTURE_2D, s.specularLookup);
    Operation(GL_DOT_PRODUCT_TEXTURE_2D_NV);
    PreviousInput(GL_TEXTURE0);

    glActiveTexture(GL_TEXTURE3);
    Operation(GL_NONE);
    glActiveTexture(GL_TEXTURE0);
    DrainGLErrors("SetupBumpShaders");
}

void SetupCombinersForBumpMappingDecal(bool sunClear, float eyeZ) {
    ShaderSetupState& s = s_setups;
    glEnable(GL_REGISTER_COMBINERS_NV);
    // Each call advances the shared level, so a second call in a frame makes the fade run twice as
    // fast.
    s.glitter = StepGlitterLevel(s.glitter, sunClear, g_frameClock.timeFactor);
    const float e = GlitterStrength(s.glitter, eyeZ, g_waterLevel);
    const float black[4] = {0, 0, 0, 1};
    // A warm tint scaled by the strength: e = 0.5 gives 0.5, 0.425, 0.3.
    const float glitterColour[4] = {e, 0.85f * e, 0.6f * e, 1};
    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, black);
    glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, glitterColour);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    // spare0 = lookup alpha (the specular term) x glitter colour.
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE2, GL_UNSIGNED_IDENTITY_NV,
                      GL_RGB);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV,
                      GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_TEXTURE2, GL_UNSIGNED_IDENTITY_NV,
                      GL_ALPHA);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_CONSTANT_COLOR1_NV,
                      GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    // Only the sum A*B + C*D is kept. B is black, so the lookup's colour drops out and its alpha
    // times the tint remains: alpha 0.5 with e = 0.8 gives red 0.4.
    glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                       GL_FALSE, GL_FALSE, GL_FALSE);
    // Out = fog factor x spare0: the glitter is added to the water, so fogging it means fading it
    // to black; it then thins out towards the horizon with the water it lies on, instead of
    // ending at its last ring.
    glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    DrainGLErrors("SetupCombinersForBumpMappingDecal");
}

void SetupTexShaders_SHADER_BUMP_WATER(unsigned int cubeMapTexture) {
    ShaderSetupState& s = s_setups;
    glEnable(GL_TEXTURE_SHADER_NV);
    glActiveTexture(GL_TEXTURE0);
    if (!s.ripplesEmptied) {
        std::memset(s.ripples, 0, sizeof s.ripples);
        s.ripplesEmptied = true;
    }
    // Frames made late in the sequence come out flatter.
    const float factor = (32.0f - s.rippleCounter) * 0.03125f * 0.5f;
    // The factor was worked out from the counter before this call receives its address: 0.5 at
    // counter 0, 0.25 at 16. The %4d in the name pads with spaces, not zeros.
    SetAnimTex("Data\\textures\\animation\\riple\\ripple%4d.jpg", kSequenceFrames, s.ripples,
               &s.rippleCounter, 0.5f, false, factor);
    Operation(GL_TEXTURE_2D);
    // Stages 1 to 3 each take a dot product with the stage 0 normal. Together they form the vector
    // that stage 3 reflects and looks up in the cube map, so none of them can be left out.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE2}) {
        glActiveTexture(unit);
        Operation(GL_DOT_PRODUCT_NV);
        PreviousInput(GL_TEXTURE0);
    }
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMapTexture);
    Operation(GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV);
    PreviousInput(GL_TEXTURE0);
    // This applies to unit 3, which stays active on return, whereas the other two texture-shader
    // setups go back to unit 0.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    DrainGLErrors("SetupTexShaders_SHADER_BUMP_WATER");
}
