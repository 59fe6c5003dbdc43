// Draw cost of the vendor-state emulation: draws alternating between emulated setups and plain
// fixed-function state. The counter builds_in_loop shows that states already seen never
// compile or link again.
#include <benchmark/benchmark.h>

#include "platform/gl/GlEmulation.h"
#include "support/GlFixture.h"

namespace {

// Draws one small quad under three GL setups and counts the programs the emulation builds for
// them. Prepare fills these textures once: 0 is the normal map, 1 the lookup for the bump setup, 2
// the texture of the other two setups. Each setup leaves its state switched on, so the order of
// calls matters: CombinerSetup and PlainState bind to whichever unit is active, and BumpSetup ends
// on unit 0 for that reason.
GLuint s_tex[3];

void SmallQuad() {
    glBegin(GL_QUADS);
    // Set once before the first vertex: these stay current for all four, while the coordinates of
    // unit 0 change per vertex.
    glMultiTexCoord4f(GL_TEXTURE1, 0.2f, 0.4f, 0.8f, 1);
    glMultiTexCoord4f(GL_TEXTURE2, 0.1f, -0.3f, 0.5f, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-0.1f, -0.1f);
    glTexCoord2f(1, 0);
    glVertex2f(0.1f, -0.1f);
    glTexCoord2f(1, 1);
    glVertex2f(0.1f, 0.1f);
    glTexCoord2f(0, 1);
    glVertex2f(-0.1f, 0.1f);
    glEnd();
}

void Prepare() {
    const char* why = nullptr;
    if (!GlFixture::EnsureContext(&why)) return;
    static bool done = false;
    if (done) return;
    done = true;
    const uint8_t white[16 * 16 * 4] = {255};
    glGenTextures(3, s_tex);
    for (GLuint t : s_tex) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // The default filter needs mipmaps; with only level 0 loaded, the texture would be
        // incomplete without this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    // Signed 16-bit values for about 0.3 and -0.2. The third component is derived as sqrt(1 - 0.09
    // - 0.04), about 0.93.
    const int16_t hilo[2] = {9830, -6554};
    glBindTexture(GL_TEXTURE_2D, s_tex[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_HILO_NV, 1, 1, 0, GL_HILO_NV, GL_SHORT, hilo);
}

void ShaderOp(int unit, GLenum op, GLenum previous) {
    // The unit stays active after the call, so a glBindTexture that follows ShaderOp binds to this
    // unit.
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(op));
    // Unit 0 has no earlier unit to take its input from.
    if (unit > 0) glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GLint(previous));
}

// Bump shaders with the decal combiners: N.L, N.H lookup, glitter colour.
void BumpSetup(float glitter) {
    glEnable(GL_TEXTURE_SHADER_NV);
    ShaderOp(0, GL_TEXTURE_2D, GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s_tex[0]);
    ShaderOp(1, GL_DOT_PRODUCT_NV, GL_TEXTURE0);
    // The dot products of units 1 and 2 with the normal form the s and t of this lookup. With
    // SmallQuad's coordinates they are about 0.73 and 0.56.
    ShaderOp(2, GL_DOT_PRODUCT_TEXTURE_2D_NV, GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s_tex[1]);
    ShaderOp(3, GL_NONE, GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_REGISTER_COMBINERS_NV);
    // A glitter of 0.5 gives the colour (0.5, 0.425, 0.3).
    const float c0[4] = {0, 0, 0, 1}, c1[4] = {glitter, 0.85f * glitter, 0.6f * glitter, 1};
    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, c0);
    glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, c1);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE2, GL_UNSIGNED_IDENTITY_NV,
                      GL_RGB);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV,
                      GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_TEXTURE2, GL_UNSIGNED_IDENTITY_NV,
                      GL_ALPHA);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_CONSTANT_COLOR1_NV,
                      GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    // Both products are discarded and only their sum is kept: lookup colour * c0 + lookup alpha *
    // c1. As c0 is black, the glitter colour scaled by alpha remains.
    glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                       GL_FALSE, GL_FALSE, GL_FALSE);
    // The final stage computes A * B + (1 - A) * C + D; with A, B and C at zero, D passes through
    // unchanged.
    glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
}

// Combiners alone over two conventional textures.
void CombinerSetup() {
    glDisable(GL_TEXTURE_SHADER_NV);
    glEnable(GL_REGISTER_COMBINERS_NV);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, s_tex[2]);
    // Only D is set here. A, B and C keep the zeros from BumpSetup, so that must have run before
    // for the texture to come through alone.
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
}

void PlainState() {
    glDisable(GL_TEXTURE_SHADER_NV);
    glDisable(GL_REGISTER_COMBINERS_NV);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, s_tex[2]);
}

void BM_FixedFunctionDraws(benchmark::State& state) {
    Prepare();
    PlainState();
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) SmallQuad();
        glFinish();
    }
    // Four quads per iteration, as in the alternating benchmark, so the two rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_FixedFunctionDraws);

void BM_AlternatingEmulatedAndFixed(benchmark::State& state) {
    Prepare();
    // Warm-up: every state of the loop is seen once.
    BumpSetup(1);
    SmallQuad();
    CombinerSetup();
    SmallQuad();
    PlainState();
    SmallQuad();
    glFinish();
    // Read after the warm-up, so the difference reported below counts only programs built inside
    // the loop.
    unsigned builtBefore = GlEmulationGetStats().programsBuilt;
    float glitter = 0;
    for (auto _ : state) {
        glitter = glitter > 0.9f ? 0 : glitter + 0.1f; // uniforms change, the program does not
        BumpSetup(glitter);
        SmallQuad();
        // Plain state sits between the two emulated setups, so each draw in the loop follows a
        // switch.
        PlainState();
        SmallQuad();
        CombinerSetup();
        SmallQuad();
        PlainState();
        SmallQuad();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 4);
    state.counters["builds_in_loop"] = double(GlEmulationGetStats().programsBuilt - builtBefore);
    state.counters["programs_cached"] = double(GlEmulationGetStats().cachedPrograms);
    PlainState();
}
BENCHMARK(BM_AlternatingEmulatedAndFixed);

} // namespace
