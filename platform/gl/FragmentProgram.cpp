// The generated fragment program standing in for register combiners and texture shaders, and
// its pairing with the program's own vertex stages.
//
// At each draw with combiners or texture shaders on, the structural state (operations,
// registers, mappings, texture targets and formats, fog mode) is gathered into a key; one
// GLSL 1.20 fragment shader is generated, compiled and linked per distinct key and kept.
// Values that change often (constant colours, offset matrices, the constant eye) are
// uniforms. The shader reads gl_TexCoord, gl_Color, gl_SecondaryColor and gl_FogFragCoord,
// which the fixed-function vertex stage or a vertex stage of ours (VertexStage.h) writes; the
// key names that vertex stage, so each pair of vertex stage and fragment state is one program.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/EmulationState.h"
#include "platform/gl/GlEmulation.h"

namespace {

// What a texture unit produces.
enum UnitSource : uint8_t {
    // Must stay first, with value 0: a zeroed UnitKey then means a unit that fetches nothing,
    // which is what memset and UnitKey{} rely on below.
    kSrcNone,
    kSrc1D,
    kSrc2D,
    kSrc3D,
    kSrcCube,
    kSrcOffset2D,
    // Yields a scalar only. It has no sampler, and later stages combine its dot into their texture
    // coordinates.
    kSrcDot,
    kSrcDotTex2D,
    kSrcReflectCube,
    kSrcDotTexCube,
    kSrcConstEyeReflectCube,
    // Its lookup needs the dot product of the stage after it, so EmitUnit writes that lookup while
    // emitting the reflection stage that follows.
    kSrcDiffuseCube,
};

// Made of single bytes, so it has no hidden padding and can be hashed and compared as raw memory.
// Assigning UnitKey{} turns the unit off completely.
struct UnitKey {
    uint8_t source;
    uint8_t kind;      // TexKind of the texture the unit fetches
    uint8_t prevUnit;  // previous-texture input
    uint8_t prevKind;  // TexKind of that unit's texture
    uint8_t expandDot; // unsigned RGBA dot mapping is EXPAND_NORMAL
    uint8_t envMode;   // texture environment (texture shaders without combiners)
    uint8_t hasAlpha;  // texture has an alpha channel (for REPLACE / DECAL)
    uint8_t pad;
};

// Hashed and compared as raw bytes, so equal states must give identical memory. GatherKey zeroes
// it first and leaves the parts that do not apply at zero. A new field must hold structural state
// only: a value that changes often would build a new program for each new value.
struct ProgramKey {
    uint8_t combiners;
    uint8_t shaders;
    uint8_t fog; // 0 off, 1 linear, 2 exp, 3 exp2
    uint8_t colorSum;
    uint8_t numGeneral;
    uint8_t colorSumClamp;
    // Explicit filler that puts the 32-bit vertexStage at offset 8 without compiler padding.
    uint8_t pad[2];
    uint32_t vertexStage; // 0: fixed-function vertex stage
    UnitKey unit[kShaderUnits];
    GeneralCombiner general[kMaxGeneralCombiners];
    CombinerInput final[7];
};

// One cache entry. A state whose shader fails to compile or link is kept as well, with program 0,
// so the same key is not compiled again at the next draw.
struct Program {
    ProgramKey key;
    uint64_t hash;
    GLuint program;
    // Uniform locations; -1 where the shader does not declare or use the uniform, and the uploads
    // skip those.
    GLint cc0, cc1;
    GLint offset[kShaderUnits];
    GLint eye[kShaderUnits];
    // Value of EmulationState::uniformVersion at the last upload to this program. Uniform values
    // belong to a program object, so each entry tracks its own.
    unsigned uploadedVersion;
    // The vertex stage's uniform slots: locations (looked up on first use) and uploaded versions.
    std::vector<GLint> stageLocation;
    std::vector<unsigned> stageVersion;
};

// The entries are held by unique_ptr so that their addresses survive growth of the vector; last
// and the pointers returned by FindProgram depend on that.
struct ProgramState {
    std::vector<std::unique_ptr<Program>> programs;
    Program* last = nullptr;
    GlEmulationStats stats = {};
    std::string lastSource;
    // Working key that PrepareDraw refills at each draw that needs a program. BuildProgram copies
    // it, so reusing it does not disturb cached entries.
    ProgramKey scratch;
};
ProgramState s_programs;

// Mixes in one byte at a time with an xor and a multiply that wraps modulo 2^64. Different keys
// may share a hash, so FindProgram confirms a match with memcmp.
uint64_t HashKey(const ProgramKey& k) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&k);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof(k); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

enum EnvMode : uint8_t { kEnvModulate, kEnvReplace, kEnvDecal, kEnvAdd, kEnvBlend, kEnvNone };

uint8_t EnvModeOf(GLint mode) {
    switch (mode) {
    case GL_REPLACE:
        return kEnvReplace;
    case GL_DECAL:
        return kEnvDecal;
    case GL_ADD:
        return kEnvAdd;
    case GL_BLEND:
        return kEnvBlend;
    case GL_NONE:
        return kEnvNone;
    default:
        return kEnvModulate; // combine modes are not emulated under texture shaders
    }
}

// Reads the binding of the active texture unit, so the caller must select the unit with
// glActiveTexture first. The same holds for KindOfBound2D and HasAlpha.
GLuint BoundTexture(GLenum bindingQuery) {
    GLint name = 0;
    epoxy_glGetIntegerv(bindingQuery, &name);
    return GLuint(name);
}

uint8_t KindOfBound2D() {
    return uint8_t(GetTextureKind(BoundTexture(GL_TEXTURE_BINDING_2D)));
}

// Looks at level 0 only. For cube maps the caller passes one face, which answers for the whole
// texture.
bool HasAlpha(GLenum levelTarget) {
    GLint alpha = 0;
    epoxy_glGetTexLevelParameteriv(levelTarget, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
    return alpha > 0;
}

// Conventional texturing: the highest-precedence enabled target of each unit.
void GatherConventionalUnits(ProgramKey& k) {
    // Fields not written here keep the zeros from GatherKey: a unit with no enabled target stays
    // kSrcNone, and targets other than 2D stay TexKind::Plain.
    for (int i = 0; i < kShaderUnits; ++i) {
        UnitKey& u = k.unit[i];
        epoxy_glActiveTexture(GL_TEXTURE0 + GLenum(i));
        if (epoxy_glIsEnabled(GL_TEXTURE_CUBE_MAP))
            u.source = kSrcCube;
        else if (epoxy_glIsEnabled(GL_TEXTURE_3D))
            u.source = kSrc3D;
        else if (epoxy_glIsEnabled(GL_TEXTURE_2D)) {
            u.source = kSrc2D;
            u.kind = KindOfBound2D();
        } else if (epoxy_glIsEnabled(GL_TEXTURE_1D))
            u.source = kSrc1D;
    }
}

bool UsesPrevious(uint8_t s) {
    return s == kSrcOffset2D || s == kSrcDot || s == kSrcDotTex2D || s == kSrcReflectCube ||
           s == kSrcDotTexCube || s == kSrcConstEyeReflectCube || s == kSrcDiffuseCube;
}

bool IsCubeSource(uint8_t s) {
    return s == kSrcCube || s == kSrcReflectCube || s == kSrcDotTexCube || s == kSrcConstEyeReflectCube ||
           s == kSrcDiffuseCube;
}

// These stages end a chain of three dot products, from stages i-2, i-1 and i, which together form
// the normal.
bool IsReflectSource(uint8_t s) {
    return s == kSrcReflectCube || s == kSrcConstEyeReflectCube;
}

uint8_t ShaderSourceOf(GLenum operation) {
    switch (operation) {
    case GL_TEXTURE_1D:
        return kSrc1D;
    case GL_TEXTURE_2D:
        return kSrc2D;
    case GL_TEXTURE_CUBE_MAP:
        return kSrcCube;
    case GL_OFFSET_TEXTURE_2D_NV:
        return kSrcOffset2D;
    case GL_DOT_PRODUCT_NV:
        return kSrcDot;
    case GL_DOT_PRODUCT_TEXTURE_2D_NV:
        return kSrcDotTex2D;
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
        return kSrcReflectCube;
    case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
        return kSrcDotTexCube;
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
        return kSrcConstEyeReflectCube;
    case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV:
        return kSrcDiffuseCube;
    default:
        return kSrcNone;
    }
}

// Texture-shader stages, with the consistency rules: an inconsistent stage acts as NONE.
void GatherShaderUnits(ProgramKey& k, const TextureShaderState& ts, bool applyEnv) {
    // Ascending order matters: the checks below read earlier entries of k.unit, which must already
    // have been validated or cleared. A stage cleared here makes the stages that depend on it fail
    // in turn.
    for (int i = 0; i < kShaderUnits; ++i) {
        const TextureShaderUnit& s = ts.unit[i];
        UnitKey& u = k.unit[i];
        epoxy_glActiveTexture(GL_TEXTURE0 + GLenum(i));
        u.source = ShaderSourceOf(s.operation);
        if (u.source == kSrc2D || u.source == kSrcOffset2D || u.source == kSrcDotTex2D)
            u.kind = KindOfBound2D();
        u.expandDot = s.unsignedDotMapping == GL_EXPAND_NORMAL_NV;
        if (UsesPrevious(u.source)) {
            // The input must be a strictly earlier stage. Stage 2 naming GL_TEXTURE0 gives p = 0
            // and passes; stage 0 has no earlier stage, so an operation that needs an input is
            // cleared there.
            int p = int(s.previousInput) - int(GL_TEXTURE0);
            bool ok = p >= 0 && p < i;
            if (ok) {
                const UnitKey& prev = k.unit[p];
                u.prevUnit = uint8_t(p);
                // Copied into this unit so that DotOperand can choose the remapping without seeing
                // the rest of the key.
                u.prevKind = prev.kind;
                // The previous stage must give a valid, non-dot result.
                ok = prev.source != kSrcNone && prev.source != kSrcDot;
                // An offset lookup needs DSDT texels as its input, while the dot products refuse
                // them.
                if (u.source == kSrcOffset2D)
                    ok = ok && prev.kind == uint8_t(TexKind::Dsdt);
                else
                    ok = ok && prev.kind != uint8_t(TexKind::Dsdt);
            }
            // The stage before supplies the first texture coordinate and this one the second. As
            // stage 0 cannot be a dot product, this passes from stage 2 on.
            if (ok && u.source == kSrcDotTex2D) ok = i >= 1 && k.unit[i - 1].source == kSrcDot;
            // Needs two dot stages before it, the nearer of which may be a diffuse lookup, and an
            // input that is neither of them. With four stages only stage 3 reading stage 0 can
            // pass: at stage 2, p could only be 0 or 1, and both are excluded.
            if (ok && IsReflectSource(u.source)) {
                uint8_t before = i >= 1 ? k.unit[i - 1].source : uint8_t(kSrcNone);
                ok = i >= 2 && (before == kSrcDot || before == kSrcDiffuseCube) &&
                     k.unit[i - 2].source == kSrcDot && p != i - 1 && p != i - 2;
            }
            // The diffuse stage also needs a consistent reflection after it (checked below).
            if (ok && u.source == kSrcDiffuseCube) ok = i >= 1 && k.unit[i - 1].source == kSrcDot;
            if (ok && u.source == kSrcDotTexCube)
                ok = i >= 2 && k.unit[i - 1].source == kSrcDot && k.unit[i - 2].source == kSrcDot;
            // Clears the whole entry, texture kind included, so that no stale detail of the
            // rejected operation stays in the key.
            if (!ok) u = UnitKey{};
        }
        // With combiners on the texture environment has no effect on the generated shader, so it
        // is left out of the key and changing it does not build another program.
        if (applyEnv) {
            GLint mode = GL_MODULATE;
            epoxy_glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            u.envMode = EnvModeOf(mode);
            if (IsCubeSource(u.source))
                u.hasAlpha = HasAlpha(GL_TEXTURE_CUBE_MAP_POSITIVE_X);
            else if (u.source == kSrc1D)
                u.hasAlpha = HasAlpha(GL_TEXTURE_1D);
            else if (u.source != kSrcNone && u.source != kSrcDot)
                u.hasAlpha = HasAlpha(GL_TEXTURE_2D);
        }
    }
    // A second pass, because a diffuse stage depends on the stage after it, whose validity is
    // known only once the first loop has finished.
    for (int i = 0; i < kShaderUnits; ++i) {
        bool reflectAfter = i + 1 < kShaderUnits && IsReflectSource(k.unit[i + 1].source);
        if (k.unit[i].source == kSrcDiffuseCube && !reflectAfter) k.unit[i] = UnitKey{};
    }
}

// Turns the current GL and vendor state into a key. Zeroing comes first because only the parts
// that matter are filled in afterwards; vertexStage is left at 0 for the caller to set.
void GatherKey(ProgramKey& k) {
    const EmulationState& e = Emu();
    memset(&k, 0, sizeof(k));
    k.combiners = e.combiners.enabled;
    k.shaders = e.shaders.enabled;
    // Gathering switches the active texture unit, which is state the application can see, so it is
    // saved here and restored after the loops.
    GLint active = GL_TEXTURE0;
    epoxy_glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // PrepareDraw gathers a key only with combiners or texture shaders on. Conventional units
    // therefore go with combiners, and need no texture environment in the key.
    if (k.shaders)
        GatherShaderUnits(k, e.shaders, !k.combiners);
    else
        GatherConventionalUnits(k);
    epoxy_glActiveTexture(GLenum(active));

    // The mode is recorded only while fog is on; otherwise a change of mode that has no effect
    // would select a different program.
    if (epoxy_glIsEnabled(GL_FOG)) {
        GLint mode = GL_EXP;
        epoxy_glGetIntegerv(GL_FOG_MODE, &mode);
        k.fog = mode == GL_LINEAR ? 1 : (mode == GL_EXP2 ? 3 : 2);
    }
    if (k.combiners) {
        k.numGeneral = uint8_t(e.combiners.numGeneral);
        k.colorSumClamp = e.combiners.colorSumClamp;
        // Copies only the stages in use. With numGeneral = 2, entries 2 to 7 stay zero, and
        // leftover settings in them do not split the cache. numGeneral must not exceed
        // kMaxGeneralCombiners.
        memcpy(k.general, e.combiners.general, sizeof(GeneralCombiner) * size_t(e.combiners.numGeneral));
        memcpy(k.final, e.combiners.final, sizeof(k.final));
    } else {
        // With lighting off the separate specular setting does not count, and only GL_COLOR_SUM
        // can turn the sum on. With combiners on colorSum stays 0, as the final combiner handles
        // the secondary colour itself.
        GLint control = GL_SINGLE_COLOR;
        if (epoxy_glIsEnabled(GL_LIGHTING)) epoxy_glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &control);
        k.colorSum = epoxy_glIsEnabled(GL_COLOR_SUM) || control == GL_SEPARATE_SPECULAR_COLOR;
    }
}

// --- GLSL generation ---------------------------------------------------------------------
void Append(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats one piece of shader text. The buffer holds 511 characters and longer output is cut, so
// long fixed text is added with += instead.
void Append(std::string& s, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    s += line;
}

const char* RegisterName(GLenum r) {
    // One buffer per texture unit, so names of different registers can be held at the same time;
    // repeated calls for a unit write the same text again.
    static char tex[8][8];
    switch (r) {
    case GL_ZERO:
        return "vec4(0.0)";
    case GL_CONSTANT_COLOR0_NV:
        return "cc0";
    case GL_CONSTANT_COLOR1_NV:
        return "cc1";
    case GL_FOG:
        return "regFog";
    case GL_PRIMARY_COLOR_NV:
        return "regPri";
    case GL_SECONDARY_COLOR_NV:
        return "regSec";
    case GL_SPARE0_NV:
        return "regS0";
    case GL_SPARE1_NV:
        return "regS1";
    default: {
        int i = int(r) - int(GL_TEXTURE0);
        // A register that is no known name and no texture unit in range reads as zero, for example
        // GL_TEXTURE0 + 4 with four units.
        if (i < 0 || i >= kShaderUnits) return "vec4(0.0)";
        snprintf(tex[i], sizeof(tex[i]), "regT%d", i);
        return tex[i];
    }
    }
}

// The result is placed directly before a parenthesised operand, which is why an empty string and a
// bare minus sign work: signed negate of regT0.rgb becomes -(regT0.rgb). The default is the
// unsigned identity, which cuts negative values to 0.
const char* MappingFunction(GLenum m) {
    switch (m) {
    case GL_UNSIGNED_INVERT_NV:
        return "mapInvert";
    case GL_EXPAND_NORMAL_NV:
        return "mapExpand";
    case GL_EXPAND_NEGATE_NV:
        return "mapExpandNegate";
    case GL_HALF_BIAS_NORMAL_NV:
        return "mapHalfBias";
    case GL_HALF_BIAS_NEGATE_NV:
        return "mapHalfBiasNegate";
    case GL_SIGNED_IDENTITY_NV:
        return "";
    case GL_SIGNED_NEGATE_NV:
        return "-";
    default:
        return "mapIdentity";
    }
}

// An RGB input: register, component usage, mapping.
std::string RgbInput(const CombinerInput& in) {
    std::string value = RegisterName(in.input);
    // Repeating alpha keeps the operand a vec3, so GLSL picks the vec3 overload of the mapping.
    // GL_SPARE0_NV with GL_ALPHA and GL_EXPAND_NORMAL_NV gives mapExpand(regS0.aaa).
    value += in.usage == GL_ALPHA ? ".aaa" : ".rgb";
    return std::string(MappingFunction(in.mapping)) + "(" + value + ")";
}

// The operand is a single component, so the same mapping names resolve to their float overloads.
std::string AlphaInput(const CombinerInput& in) {
    std::string value = RegisterName(in.input);
    value += in.usage == GL_BLUE ? ".b" : ".a";
    return std::string(MappingFunction(in.mapping)) + "(" + value + ")";
}

// The decimal points matter: the text is pasted into GLSL 1.20 as a float factor.
const char* ScaleText(GLenum scale) {
    switch (scale) {
    case GL_SCALE_BY_TWO_NV:
        return "2.0";
    case GL_SCALE_BY_FOUR_NV:
        return "4.0";
    case GL_SCALE_BY_ONE_HALF_NV:
        return "0.5";
    default:
        return "1.0";
    }
}

// The swizzle limits the write to rgb or to alpha, so the two portions of a combiner can target
// the same register without touching each other's half.
void EmitWrite(std::string& s, GLenum reg, const char* value, const char* swizzle) {
    if (reg == GL_DISCARD_NV) return;
    Append(s, "    %s.%s = %s;\n", RegisterName(reg), swizzle, value);
}

void EmitGeneralCombiner(std::string& s, const GeneralCombiner& g, int stage) {
    const char* v = "ABCD";
    // The braces give the stage its own scope, so the next stage can declare A, ab, sum and the
    // rest again.
    Append(s, "  { // general combiner %d\n", stage);
    // All eight inputs are copied into locals before any output is written. A register used as
    // both input and output is thus read with the value it had before this stage.
    for (int i = 0; i < 4; ++i) Append(s, "    vec3 %c = %s;\n", v[i], RgbInput(g.rgb[i]).c_str());
    for (int i = 0; i < 4; ++i) Append(s, "    float %ca = %s;\n", v[i], AlphaInput(g.alpha[i]).c_str());
    const CombinerPortionOutput& o = g.rgbOut;
    const char* bias = o.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? "-0.5" : "0.0";
    Append(s, "    vec3 ab = %s;\n", o.abDot ? "vec3(dot(A, B))" : "A * B");
    Append(s, "    vec3 cd = %s;\n", o.cdDot ? "vec3(dot(C, D))" : "C * D");
    // Built from the raw products, not from ab and cd, so neither their clamping nor a dot product
    // output changes the sum. The mux selects with the spare 0 alpha left by the stage before,
    // since this stage writes its registers last.
    Append(s, "    vec3 sum = %s;\n", o.muxSum ? "(regS0.a < 0.5) ? A * B : C * D" : "A * B + C * D");
    // Bias comes before scale: a product of 0.75 with bias -0.5 and scale 2 gives 0.5, not 1.0.
    // Results are clamped to -1..1.
    Append(s, "    ab = clamp((ab + %s) * %s, -1.0, 1.0);\n", bias, ScaleText(o.scale));
    Append(s, "    cd = clamp((cd + %s) * %s, -1.0, 1.0);\n", bias, ScaleText(o.scale));
    Append(s, "    sum = clamp((sum + %s) * %s, -1.0, 1.0);\n", bias, ScaleText(o.scale));
    const CombinerPortionOutput& a = g.alphaOut;
    const char* biasA = a.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? "-0.5" : "0.0";
    Append(s, "    float aba = clamp((Aa * Ba + %s) * %s, -1.0, 1.0);\n", biasA, ScaleText(a.scale));
    Append(s, "    float cda = clamp((Ca * Da + %s) * %s, -1.0, 1.0);\n", biasA, ScaleText(a.scale));
    // The inner parentheses are needed for the mux form; without them the bias and scale would
    // apply to the last branch of the conditional only.
    Append(s, "    float suma = clamp(((%s) + %s) * %s, -1.0, 1.0);\n",
           a.muxSum ? "(regS0.a < 0.5) ? Aa * Ba : Ca * Da" : "Aa * Ba + Ca * Da", biasA, ScaleText(a.scale));
    // Should two outputs of a portion name the same register, the one written last stands, so the
    // sum wins over cd and cd over ab.
    EmitWrite(s, o.abOutput, "ab", "rgb");
    EmitWrite(s, o.cdOutput, "cd", "rgb");
    EmitWrite(s, o.sumOutput, "sum", "rgb");
    EmitWrite(s, a.abOutput, "aba", "a");
    EmitWrite(s, a.cdOutput, "cda", "a");
    EmitWrite(s, a.sumOutput, "suma", "a");
    s += "  }\n";
}

// EF and S0PS are shader variables that EmitFinalCombiner declares, already vec3, so they take no
// swizzle. Only the inverting mapping is told apart; the others act as the unsigned identity.
std::string FinalInput(const CombinerInput& in, bool alpha) {
    std::string value;
    if (in.input == GL_E_TIMES_F_NV)
        value = "EF";
    else if (in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV)
        value = "S0PS";
    else {
        value = RegisterName(in.input);
        if (alpha)
            value += in.usage == GL_BLUE ? ".b" : ".a";
        else
            value += in.usage == GL_ALPHA ? ".aaa" : ".rgb";
    }
    const char* map = in.mapping == GL_UNSIGNED_INVERT_NV ? "mapInvert" : "mapIdentity";
    return std::string(map) + "(" + value + ")";
}

void EmitFinalCombiner(std::string& s, const ProgramKey& k) {
    // E and F come before their product, and both EF and S0PS before the inputs A to D and G,
    // because FinalInput may refer to those names and GLSL needs them declared first.
    s += "  vec3 E = " + FinalInput(k.final[4], false) + ";\n";
    s += "  vec3 F = " + FinalInput(k.final[5], false) + ";\n";
    s += "  vec3 EF = E * F;\n";
    s += "  vec3 S0PS = mapIdentity(regS0.rgb) + mapIdentity(regSec.rgb);\n";
    if (k.colorSumClamp) s += "  S0PS = clamp(S0PS, 0.0, 1.0);\n";
    const char* names = "ABCD";
    for (int i = 0; i < 4; ++i)
        Append(s, "  vec3 F%c = %s;\n", names[i], FinalInput(k.final[i], false).c_str());
    s += "  float FG = " + FinalInput(k.final[6], true) + ";\n";
    // A blends B over C, then D is added. With A = 0.25, B = 1, C = 0.5 and D = 0.5 the result is
    // 0.25 + 0.375 + 0.5 = 1.125, cut to 1.0. Alpha is G alone.
    s += "  gl_FragColor = vec4(min(FA * FB + (1.0 - FA) * FC + FD, 1.0), FG);\n";
}

// The texture-shader result of a previous unit, remapped for a dot product.
std::string DotOperand(const UnitKey& u) {
    char buf[96];
    // The HILO kinds are tested first, so the expand mapping affects ordinary colour textures
    // only. HILO texels hold two components: signed ones get a third that completes a unit vector,
    // so (0.6, 0) becomes (0.6, 0, 0.8), and unsigned ones get 1.0.
    if (u.prevKind == uint8_t(TexKind::SignedHilo)) {
        snprintf(buf, sizeof(buf), "hiloSigned(res%d.xy)", u.prevUnit);
    } else if (u.prevKind == uint8_t(TexKind::Hilo)) {
        snprintf(buf, sizeof(buf), "vec3(res%d.xy, 1.0)", u.prevUnit);
    } else if (u.expandDot) {
        snprintf(buf, sizeof(buf), "(2.0 * res%d.rgb - 1.0)", u.prevUnit);
    } else {
        snprintf(buf, sizeof(buf), "res%d.rgb", u.prevUnit);
    }
    return buf;
}

// Declares res, dot and regT for inactive units as well, so that combiners and later stages can
// name any unit. Units must be emitted in ascending order, as a stage uses the variables of
// earlier ones.
void EmitUnit(std::string& s, const ProgramKey& k, int i) {
    const UnitKey& u = k.unit[i];
    Append(s, "  vec4 res%d = vec4(0.0);\n  float dot%d = 0.0;\n", i, i);
    switch (u.source) {
    case kSrc1D:
        // The projective lookup divides by the last component, so .xw gives s/q.
        Append(s, "  res%d = texture1DProj(tex%d, gl_TexCoord[%d].xw);\n", i, i, i);
        break;
    case kSrc2D:
        Append(s, "  res%d = texture2DProj(tex%d, gl_TexCoord[%d]);\n", i, i, i);
        break;
    case kSrc3D:
        Append(s, "  res%d = texture3DProj(tex%d, gl_TexCoord[%d]);\n", i, i, i);
        break;
    case kSrcCube:
        Append(s, "  res%d = textureCube(tex%d, gl_TexCoord[%d].xyz);\n", i, i, i);
        break;
    case kSrcOffset2D:
        // The matrix is stored by columns: x gets m[0] * ds + m[2] * dt and y gets m[1] * ds +
        // m[3] * dt. The initial {1, 0, 0, 1} adds the previous texel's offsets unchanged.
        Append(s,
               "  res%d = texture2D(tex%d, gl_TexCoord[%d].xy + vec2(offm%d.x * res%d.x + offm%d.z * res%d.y,"
               " offm%d.y * res%d.x + offm%d.w * res%d.y));\n",
               i, i, i, i, u.prevUnit, i, u.prevUnit, i, u.prevUnit, i, u.prevUnit);
        break;
    case kSrcDot:
    case kSrcDotTex2D:
    case kSrcReflectCube:
    case kSrcDotTexCube:
    case kSrcConstEyeReflectCube:
    case kSrcDiffuseCube:
        // The dot product is computed before any lookup, as the lookups below use it as their last
        // coordinate.
        Append(s, "  dot%d = dot(gl_TexCoord[%d].xyz, %s);\n", i, i, DotOperand(u).c_str());
        // A diffuse stage before this one looks up (its previous dot, its dot, this dot).
        if (IsReflectSource(u.source) && k.unit[i - 1].source == kSrcDiffuseCube)
            Append(s, "  res%d = textureCube(tex%d, vec3(dot%d, dot%d, dot%d));\n  regT%d = res%d;\n", i - 1,
                   i - 1, i - 2, i - 1, i, i - 1, i - 1);
        if (u.source == kSrcDotTex2D)
            Append(s, "  res%d = texture2D(tex%d, vec2(dot%d, dot%d));\n", i, i, i - 1, i);
        if (u.source == kSrcDotTexCube)
            Append(s, "  res%d = textureCube(tex%d, vec3(dot%d, dot%d, dot%d));\n", i, i, i - 2, i - 1, i);
        if (u.source == kSrcReflectCube || u.source == kSrcConstEyeReflectCube) {
            // The normal is assembled from the dot products of three consecutive stages, which is
            // why GatherShaderUnits requires i >= 2.
            Append(s, "  vec3 N%d = vec3(dot%d, dot%d, dot%d);\n", i, i - 2, i - 1, i);
            // The eye vector is either a uniform or is carried in the q coordinates of the same
            // three stages.
            if (u.source == kSrcConstEyeReflectCube)
                Append(s, "  vec3 E%d = eye%d;\n", i, i);
            else
                Append(s, "  vec3 E%d = vec3(gl_TexCoord[%d].w, gl_TexCoord[%d].w, gl_TexCoord[%d].w);\n", i,
                       i - 2, i - 1, i);
            // Dividing by dot(N, N) means N need not have unit length: N = (0, 0, 2) and E = (0,
            // 0, 1) give 4 / 4 * (0, 0, 2) - (0, 0, 1) = (0, 0, 1).
            Append(s, "  res%d = textureCube(tex%d, 2.0 * dot(N%d, E%d) / dot(N%d, N%d) * N%d - E%d);\n", i,
                   i, i, i, i, i, i, i);
        }
        break;
    default:
        break;
    }
    // HILO and DSDT texels feed later stages only; their colour is zero.
    bool colourless = u.kind != uint8_t(TexKind::Plain) || u.source == kSrcDot || u.source == kSrcNone;
    // For a diffuse stage this first stores zero; the following reflection stage assigns the
    // register again once its lookup is done. The temporary string lives until the call returns,
    // and a single digit is enough for the unit number.
    Append(s, "  vec4 regT%d = %s;\n", i,
           colourless ? "vec4(0.0)" : (std::string("res") + char('0' + i)).c_str());
}

void EmitTextureEnvironment(std::string& s, const UnitKey& u, int i) {
    bool none = u.envMode == kEnvNone || u.source == kSrcNone || u.source == kSrcDot ||
                u.kind != uint8_t(TexKind::Plain);
    // Such a unit leaves the colour of the units before it unchanged.
    if (none) return;
    const char* t = "regT";
    // A texture without alpha must not replace the fragment's alpha, hence the two forms of
    // REPLACE and DECAL. Modulate has no case of its own and is the default.
    switch (u.envMode) {
    case kEnvReplace:
        if (u.hasAlpha)
            Append(s, "  col = %s%d;\n", t, i);
        else
            Append(s, "  col.rgb = %s%d.rgb;\n", t, i);
        break;
    case kEnvDecal:
        if (u.hasAlpha)
            Append(s, "  col.rgb = mix(col.rgb, %s%d.rgb, %s%d.a);\n", t, i, t, i);
        else
            Append(s, "  col.rgb = %s%d.rgb;\n", t, i);
        break;
    case kEnvAdd:
        Append(s, "  col.rgb = col.rgb + %s%d.rgb; col.a *= %s%d.a;\n", t, i, t, i);
        break;
    // The texture colour is the blend weight: with col 1.0, environment colour 0.0 and texel 0.25
    // the result is 0.75.
    case kEnvBlend:
        Append(s, "  col.rgb = mix(col.rgb, gl_TextureEnvColor[%d].rgb, %s%d.rgb); col.a *= %s%d.a;\n", i, t,
               i, t, i);
        break;
    default:
        Append(s, "  col *= %s%d;\n", t, i);
        break;
    }
    // Clamped after each unit, not once at the end. ADD of 0.8 and 0.5 gives 1.0 here, so a
    // following modulate by 0.5 yields 0.5 and not 0.65.
    s += "  col = clamp(col, 0.0, 1.0);\n";
}

const char* SamplerType(uint8_t source) {
    switch (source) {
    case kSrc1D:
        return "sampler1D";
    case kSrc3D:
        return "sampler3D";
    case kSrcCube:
    case kSrcReflectCube:
    case kSrcDotTexCube:
    case kSrcConstEyeReflectCube:
    case kSrcDiffuseCube:
        return "samplerCube";
    case kSrc2D:
    case kSrcOffset2D:
    case kSrcDotTex2D:
        return "sampler2D";
    default:
        return nullptr;
    }
}

// Uses nothing but the key, so everything that changes the text must be part of ProgramKey;
// otherwise a cached program would be used for a state it does not fit.
std::string GenerateSource(const ProgramKey& k) {
    std::string s = "#version 120\n";
    for (int i = 0; i < kShaderUnits; ++i) {
        // Inactive and plain dot stages have no sampler type, so they declare no sampler.
        if (const char* type = SamplerType(k.unit[i].source)) Append(s, "uniform %s tex%d;\n", type, i);
        if (k.unit[i].source == kSrcOffset2D) Append(s, "uniform vec4 offm%d;\n", i);
        if (k.unit[i].source == kSrcConstEyeReflectCube) Append(s, "uniform vec3 eye%d;\n", i);
    }
    // Each mapping exists for vec3 and for float, letting the RGB and alpha portions share one
    // name. The expand and half-bias forms cut negatives first: mapExpand turns 0.5 into 0 and
    // -0.3 into -1.
    s += "uniform vec4 cc0;\nuniform vec4 cc1;\n"
         "vec3 mapIdentity(vec3 e) { return max(e, 0.0); }\n"
         "float mapIdentity(float e) { return max(e, 0.0); }\n"
         "vec3 mapInvert(vec3 e) { return 1.0 - clamp(e, 0.0, 1.0); }\n"
         "float mapInvert(float e) { return 1.0 - clamp(e, 0.0, 1.0); }\n"
         "vec3 mapExpand(vec3 e) { return 2.0 * max(e, 0.0) - 1.0; }\n"
         "float mapExpand(float e) { return 2.0 * max(e, 0.0) - 1.0; }\n"
         "vec3 mapExpandNegate(vec3 e) { return -2.0 * max(e, 0.0) + 1.0; }\n"
         "float mapExpandNegate(float e) { return -2.0 * max(e, 0.0) + 1.0; }\n"
         "vec3 mapHalfBias(vec3 e) { return max(e, 0.0) - 0.5; }\n"
         "float mapHalfBias(float e) { return max(e, 0.0) - 0.5; }\n"
         "vec3 mapHalfBiasNegate(vec3 e) { return -max(e, 0.0) + 0.5; }\n"
         "float mapHalfBiasNegate(float e) { return -max(e, 0.0) + 0.5; }\n"
         "vec3 hiloSigned(vec2 h) { return vec3(h, sqrt(max(0.0, 1.0 - h.x * h.x - h.y * h.y))); }\n"
         "void main() {\n";
    for (int i = 0; i < kShaderUnits; ++i) EmitUnit(s, k, i);
    s += "  float fogFactor = 1.0;\n";
    // gl_Fog.scale is 1 / (end - start). With start 50, end 100 and a coordinate of 75 the factor
    // is 25 * 0.02 = 0.5. Outside that range it leaves 0..1, hence the clamp below.
    if (k.fog == 1) s += "  fogFactor = (gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale;\n";
    if (k.fog == 2) s += "  fogFactor = exp(-gl_Fog.density * gl_FogFragCoord);\n";
    if (k.fog == 3) s += "  fogFactor = exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0));\n";
    s += "  fogFactor = clamp(fogFactor, 0.0, 1.0);\n";
    if (k.combiners) {
        // With combiners on, fog is not applied automatically: the factor is the alpha of the fog
        // register, and the combiner setup has to use it.
        s += "  vec4 regFog = vec4(gl_Fog.color.rgb, fogFactor);\n"
             "  vec4 regPri = gl_Color;\n"
             "  vec4 regSec = gl_SecondaryColor;\n"
             "  vec4 regS1 = vec4(0.0);\n";
        // Spare 0 alpha starts as the alpha of texture unit 0, so even the first combiner's mux
        // has a value to test.
        bool unit0Textured = k.unit[0].source != kSrcNone;
        s += unit0Textured ? "  vec4 regS0 = vec4(0.0, 0.0, 0.0, regT0.a);\n" : "  vec4 regS0 = vec4(0.0);\n";
        // Stages run in order and share the registers, so each one sees what the stages before it
        // wrote.
        for (int i = 0; i < k.numGeneral; ++i) EmitGeneralCombiner(s, k.general[i], i);
        EmitFinalCombiner(s, k);
    } else {
        s += "  vec4 col = gl_Color;\n";
        for (int i = 0; i < kShaderUnits; ++i) EmitTextureEnvironment(s, k.unit[i], i);
        // The secondary colour is added after texturing, so textures do not affect it, and before
        // fog, so fog covers it.
        if (k.colorSum) s += "  col.rgb = clamp(col.rgb + gl_SecondaryColor.rgb, 0.0, 1.0);\n";
        if (k.fog) s += "  col.rgb = mix(gl_Fog.color.rgb, col.rgb, fogFactor);\n";
        s += "  gl_FragColor = col;\n";
    }
    s += "}\n";
    return s;
}

// The fragment shader of a key; 0 (reported) when it does not compile.
GLuint CompileFragment(const std::string& source) {
    return CompileEmulationShader(GL_FRAGMENT_SHADER, source.c_str(), "vendor state program");
}

// Links the fragment shader (0: fixed-function fragment stage) with the vertex stage (null:
// fixed-function vertex stage), the stage's attributes at their fixed locations.
GLuint Link(GLuint fragment, const VertexStageData* stage) {
    GLuint program = epoxy_glCreateProgram();
    if (fragment) epoxy_glAttachShader(program, fragment);
    if (stage) {
        epoxy_glAttachShader(program, stage->shader);
        // Attribute bindings take effect at link time, so they must be set before glLinkProgram.
        for (size_t i = 0; i < stage->attributes.size(); ++i)
            epoxy_glBindAttribLocation(program, GLuint(i + 1), stage->attributes[i].c_str());
    }
    epoxy_glLinkProgram(program);
    GLint ok = 0;
    epoxy_glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        epoxy_glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        fprintf(stderr, "Error: vendor state program does not link: %s\n", log);
        epoxy_glDeleteProgram(program);
        return 0;
    }
    return program;
}

// glUniform writes to the current program, so this one is bound for a moment and the previous one
// restored. Samplers are set here once, since tex0 to tex3 keep reading units 0 to 3.
void FindUniforms(Program& p) {
    GLint previous = 0;
    epoxy_glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    epoxy_glUseProgram(p.program);
    for (int i = 0; i < kShaderUnits; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "tex%d", i);
        GLint loc = epoxy_glGetUniformLocation(p.program, name);
        if (loc >= 0) epoxy_glUniform1i(loc, i);
        snprintf(name, sizeof(name), "offm%d", i);
        p.offset[i] = epoxy_glGetUniformLocation(p.program, name);
        snprintf(name, sizeof(name), "eye%d", i);
        p.eye[i] = epoxy_glGetUniformLocation(p.program, name);
    }
    p.cc0 = epoxy_glGetUniformLocation(p.program, "cc0");
    p.cc1 = epoxy_glGetUniformLocation(p.program, "cc1");
    epoxy_glUseProgram(GLuint(previous));
}

Program* BuildProgram(const ProgramKey& k, uint64_t hash) {
    // Value-initialised, so program stays 0 unless linking succeeds.
    auto p = std::make_unique<Program>();
    p->key = k;
    p->hash = hash;
    // Differs from the counter's starting value of 0, so the first draw uploads the constants.
    p->uploadedVersion = ~0u;
    ++s_programs.stats.programsBuilt;
    GLuint fragment = 0;
    // False for a key that only names a vertex stage: no fragment shader is generated and the
    // fixed-function fragment stage is used.
    bool emulatedFragment = k.combiners || k.shaders;
    if (emulatedFragment) {
        s_programs.lastSource = GenerateSource(k);
        fragment = CompileFragment(s_programs.lastSource);
    }
    // A fragment shader that failed to compile skips the link, rather than linking with the
    // fixed-function fragment stage in its place.
    if (fragment || !emulatedFragment) p->program = Link(fragment, FindVertexStage(k.vertexStage));
    if (fragment) epoxy_glDeleteShader(fragment); // the program keeps it
    if (p->program) FindUniforms(*p);
    s_programs.programs.push_back(std::move(p));
    s_programs.stats.cachedPrograms = unsigned(s_programs.programs.size());
    return s_programs.programs.back().get();
}

// Tries the program of the last draw first, so a run of draws with unchanged state costs one
// comparison instead of a search. The full memcmp guards against hash collisions.
Program* FindProgram(const ProgramKey& k) {
    uint64_t hash = HashKey(k);
    Program* last = s_programs.last;
    if (last && last->hash == hash && memcmp(&last->key, &k, sizeof(k)) == 0) return last;
    for (auto& p : s_programs.programs) {
        if (p->hash == hash && memcmp(&p->key, &k, sizeof(k)) == 0) return p.get();
    }
    return BuildProgram(k, hash);
}

void UploadUniforms(Program& p) {
    const EmulationState& e = Emu();
    // Program p must be current when this runs. The version is kept per program: if p last
    // uploaded version 3 and another program has since drawn with version 4, p still uploads when
    // its turn comes.
    if (p.uploadedVersion == e.uniformVersion) return;
    if (p.cc0 >= 0) epoxy_glUniform4fv(p.cc0, 1, e.combiners.constant0);
    if (p.cc1 >= 0) epoxy_glUniform4fv(p.cc1, 1, e.combiners.constant1);
    for (int i = 0; i < kShaderUnits; ++i) {
        if (p.offset[i] >= 0) epoxy_glUniform4fv(p.offset[i], 1, e.shaders.unit[i].offsetMatrix);
        if (p.eye[i] >= 0) epoxy_glUniform3fv(p.eye[i], 1, e.shaders.unit[i].constEye);
    }
    p.uploadedVersion = e.uniformVersion;
}

// The vertex stage's uniforms whose values changed since this program last had them.
void UploadStageUniforms(Program& p, const VertexStageData& stage) {
    // Locations and versions are matched to the stage's uniforms by index, so a uniform must keep
    // its position. Ones added later get their slots here on first sight.
    for (size_t i = 0; i < stage.uniforms.size(); ++i) {
        const StageUniform& u = stage.uniforms[i];
        if (i >= p.stageLocation.size()) {
            p.stageLocation.push_back(epoxy_glGetUniformLocation(p.program, u.name.c_str()));
            // StageUniform versions start at 1, so 0 marks the slot as not yet uploaded.
            p.stageVersion.push_back(0);
        }
        if (p.stageVersion[i] == u.version) continue;
        // Only what was set: a bone array is sized for the largest skeleton.
        if (p.stageLocation[i] >= 0 && u.setCount > 0)
            epoxy_glUniform4fv(p.stageLocation[i], u.setCount, u.values.data());
        p.stageVersion[i] = u.version;
    }
}

} // namespace

// Decides what a draw needs, finds or builds the program, binds it and brings its uniforms up to
// date. Binding must come before the uploads, which act on the current program.
void PrepareDraw() {
    EmulationState& e = Emu();
    // A list being compiled would record our program calls; its geometry takes the program
    // of the state current when it is called instead.
    if (e.compilingList) return;
    bool vendorState = EmuVisible() && (e.combiners.enabled || e.shaders.enabled);
    // The application's own program, when it binds one, has the vertex stage too.
    const VertexStageData* stage = e.appProgram ? nullptr : FindVertexStage(e.vertexStage);
    if (!vendorState && !stage) {
        // Only a program bound here is replaced. appProgram may be 0, which returns to fixed
        // function.
        if (e.boundEmulated) {
            epoxy_glUseProgram(e.appProgram);
            e.boundEmulated = 0;
        }
        return;
    }
    ProgramKey& k = s_programs.scratch;
    if (vendorState)
        GatherKey(k);
    else
        memset(&k, 0, sizeof(k));
    // Set after the key is filled, because both branches above zero it.
    k.vertexStage = stage ? stage->id : 0;
    Program* p = FindProgram(k);
    s_programs.last = p;
    if (!p->program) return; // reported once when it failed; fixed function draws instead
    // Skips a redundant bind. This trusts boundEmulated, so code that binds another program must
    // keep it up to date.
    if (e.boundEmulated != p->program) {
        epoxy_glUseProgram(p->program);
        e.boundEmulated = p->program;
    }
    UploadUniforms(*p);
    if (stage) UploadStageUniforms(*p, *stage);
    // Counts draws prepared with one of our programs, including those that did not need a new
    // glUseProgram.
    ++s_programs.stats.programBinds;
}

void ForgetProgramsOfStage(unsigned stage) {
    auto& list = s_programs.programs;
    EmulationState& e = Emu();
    // Runs backwards so that erasing an entry does not shift the ones still to be visited.
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i]->key.vertexStage != stage) continue;
        // The program is unbound before it is deleted, and boundEmulated cleared: GL may reuse the
        // name, and PrepareDraw would then take a new program for one already bound.
        if (e.boundEmulated && e.boundEmulated == list[i]->program) {
            epoxy_glUseProgram(e.appProgram);
            e.boundEmulated = 0;
        }
        if (list[i]->program) epoxy_glDeleteProgram(list[i]->program);
        // Cleared before the erase destroys the entry, as FindProgram would otherwise read freed
        // memory.
        if (s_programs.last == list[i].get()) s_programs.last = nullptr;
        list.erase(list.begin() + long(i));
    }
    s_programs.stats.cachedPrograms = unsigned(list.size());
}

GlEmulationStats GlEmulationGetStats() {
    return s_programs.stats;
}
// The pointer is valid until the next fragment shader is generated, which overwrites the string.
// Source that failed to compile is kept too; before the first one the string is empty.
const char* GlEmulationLastShaderSource() {
    return s_programs.lastSource.c_str();
}

// The source must be null-terminated, as no length is passed. The caller owns the returned shader
// and deletes it.
GLuint CompileEmulationShader(GLenum type, const char* source, const char* what) {
    GLuint shader = epoxy_glCreateShader(type);
    epoxy_glShaderSource(shader, 1, &source, nullptr);
    epoxy_glCompileShader(shader);
    GLint ok = 0;
    epoxy_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[1024] = {};
    epoxy_glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    fprintf(stderr, "Error: %s does not compile: %s\n", what, log);
    epoxy_glDeleteShader(shader);
    return 0;
}
