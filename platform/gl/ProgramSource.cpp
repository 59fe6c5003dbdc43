// The GLSL 1.20 text of a generated fragment program: the texture units (conventional or
// texture-shader stages), then the register combiners or the texture environment, and fog.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/gl/EmulationState.h"

namespace {

// The attribute lets the compiler check the arguments against the format string, which is the
// second parameter.
void Append(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& s, const char* format, ...) {
    // One call adds at most 511 characters and cuts off the rest without a report, so long text
    // such as the helper functions in GenerateSource is added with += instead.
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    s += line;
}

const char* RegisterName(GLenum r) {
    // Each texture register has its own buffer, so the names of two units can be held at once, and
    // a later call for the same unit writes the same text again.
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
        // An enum that is neither a known register nor one of the units reads as zero, which also
        // keeps the index inside tex.
        if (i < 0 || i >= kShaderUnits) return "vec4(0.0)";
        snprintf(tex[i], sizeof(tex[i]), "regT%d", i);
        return tex[i];
    }
    }
}

// Returns the text to put before a parenthesised value: a function name, a bare minus sign, or
// nothing for signed identity, where the parentheses alone remain valid GLSL.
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
    // Alpha usage repeats the alpha in all three components so the value stays a vec3. Spare 0
    // with alpha usage and the expand-normal mapping gives mapExpand(regS0.aaa).
    value += in.usage == GL_ALPHA ? ".aaa" : ".rgb";
    return std::string(MappingFunction(in.mapping)) + "(" + value + ")";
}

std::string AlphaInput(const CombinerInput& in) {
    std::string value = RegisterName(in.input);
    // An alpha input is a single float, blue or alpha, so the same mapping names resolve to their
    // float overloads in the generated source.
    value += in.usage == GL_BLUE ? ".b" : ".a";
    return std::string(MappingFunction(in.mapping)) + "(" + value + ")";
}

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

void EmitWrite(std::string& s, GLenum reg, const char* value, const char* swizzle) {
    // A discarded output gets no assignment; the value computed for it is simply left unused.
    if (reg == GL_DISCARD_NV) return;
    Append(s, "    %s.%s = %s;\n", RegisterName(reg), swizzle, value);
}

void EmitGeneralCombiner(std::string& s, const GeneralCombiner& g, int stage) {
    const char* v = "ABCD";
    // The braces give every stage its own scope, so the same local names can be declared again by
    // the next one.
    Append(s, "  { // general combiner %d\n", stage);
    // All inputs are copied into locals before any register is written, so every product of the
    // stage works on the registers as the previous stage left them.
    for (int i = 0; i < 4; ++i) Append(s, "    vec3 %c = %s;\n", v[i], RgbInput(g.rgb[i]).c_str());
    for (int i = 0; i < 4; ++i) Append(s, "    float %ca = %s;\n", v[i], AlphaInput(g.alpha[i]).c_str());
    const CombinerPortionOutput& o = g.rgbOut;
    const char* bias = o.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? "-0.5" : "0.0";
    // A dot product is one number, spread over all three components so that scaling, clamping and
    // writing work as for a product.
    Append(s, "    vec3 ab = %s;\n", o.abDot ? "vec3(dot(A, B))" : "A * B");
    Append(s, "    vec3 cd = %s;\n", o.cdDot ? "vec3(dot(C, D))" : "C * D");
    // The mux picks A * B while spare 0's alpha is below 0.5, otherwise C * D. Either way sum is
    // made from the plain products, even when ab or cd is a dot product.
    Append(s, "    vec3 sum = %s;\n", o.muxSum ? "(regS0.a < 0.5) ? A * B : C * D" : "A * B + C * D");
    // Bias is added before scaling, then the result is clamped: 0.75 with bias -0.5 and scale 2.0
    // becomes 0.5, while 0.75 with scale 2.0 alone is 1.5 and ends at 1.0.
    Append(s, "    ab = clamp((ab + %s) * %s, -1.0, 1.0);\n", bias, ScaleText(o.scale));
    Append(s, "    cd = clamp((cd + %s) * %s, -1.0, 1.0);\n", bias, ScaleText(o.scale));
    Append(s, "    sum = clamp((sum + %s) * %s, -1.0, 1.0);\n", bias, ScaleText(o.scale));
    const CombinerPortionOutput& a = g.alphaOut;
    const char* biasA = a.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? "-0.5" : "0.0";
    Append(s, "    float aba = clamp((Aa * Ba + %s) * %s, -1.0, 1.0);\n", biasA, ScaleText(a.scale));
    Append(s, "    float cda = clamp((Ca * Da + %s) * %s, -1.0, 1.0);\n", biasA, ScaleText(a.scale));
    // The inner parentheses matter for the mux text: without them the bias and scale would apply
    // to the Ca * Da branch only.
    Append(s, "    float suma = clamp(((%s) + %s) * %s, -1.0, 1.0);\n",
           a.muxSum ? "(regS0.a < 0.5) ? Aa * Ba : Ca * Da" : "Aa * Ba + Ca * Da", biasA, ScaleText(a.scale));
    // Writes come last, after the mux tests have read regS0.a. If two outputs of one portion name
    // the same register, the later line wins. The colour and alpha portions write separate
    // components and do not disturb each other.
    EmitWrite(s, o.abOutput, "ab", "rgb");
    EmitWrite(s, o.cdOutput, "cd", "rgb");
    EmitWrite(s, o.sumOutput, "sum", "rgb");
    EmitWrite(s, a.abOutput, "aba", "a");
    EmitWrite(s, a.cdOutput, "cda", "a");
    EmitWrite(s, a.sumOutput, "suma", "a");
    s += "  }\n";
}

std::string FinalInput(const CombinerInput& in, bool alpha) {
    std::string value;
    // EF and S0PS are locals of the generated main, already vec3 and so used without a swizzle;
    // EmitFinalCombiner has to declare them before an input can name them.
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
    // The final combiner has only these two mappings, so any mapping other than unsigned invert is
    // treated as identity.
    const char* map = in.mapping == GL_UNSIGNED_INVERT_NV ? "mapInvert" : "mapIdentity";
    return std::string(map) + "(" + value + ")";
}

void EmitFinalCombiner(std::string& s, const ProgramKey& k) {
    // Inputs 4 and 5, E and F, go first because A to D may use their product; S0PS is declared
    // before A to D for the same reason.
    s += "  vec3 E = " + FinalInput(k.final[4], false) + ";\n";
    s += "  vec3 F = " + FinalInput(k.final[5], false) + ";\n";
    s += "  vec3 EF = E * F;\n";
    s += "  vec3 S0PS = mapIdentity(regS0.rgb) + mapIdentity(regSec.rgb);\n";
    if (k.colorSumClamp) s += "  S0PS = clamp(S0PS, 0.0, 1.0);\n";
    const char* names = "ABCD";
    for (int i = 0; i < 4; ++i)
        Append(s, "  vec3 F%c = %s;\n", names[i], FinalInput(k.final[i], false).c_str());
    s += "  float FG = " + FinalInput(k.final[6], true) + ";\n";
    // A blends between B and C, then D is added. With A = 0.25, B = 0.8, C = 0.4 and D = 0 the
    // colour is 0.2 + 0.3 = 0.5. The alpha is input G alone.
    s += "  gl_FragColor = vec4(min(FA * FB + (1.0 - FA) * FC + FD, 1.0), FG);\n";
}

// The texture-shader result of a previous unit, remapped for a dot product.
std::string DotOperand(const UnitKey& u) {
    char buf[96];
    // The kind of the previous texture comes first: expandDot is looked at only when that texture
    // is not HILO. Two-component texels are completed to three, signed ones with a z that gives
    // unit length and unsigned ones with 1.0.
    if (u.prevKind == uint8_t(TexKind::SignedHilo)) {
        snprintf(buf, sizeof(buf), "hiloSigned(res%d.xy)", u.prevUnit);
    } else if (u.prevKind == uint8_t(TexKind::Hilo)) {
        snprintf(buf, sizeof(buf), "vec3(res%d.xy, 1.0)", u.prevUnit);
    } else if (u.expandDot) {
        // Maps 0..1 to -1..1, so a stored 0.5 becomes 0.
        snprintf(buf, sizeof(buf), "(2.0 * res%d.rgb - 1.0)", u.prevUnit);
    } else {
        snprintf(buf, sizeof(buf), "res%d.rgb", u.prevUnit);
    }
    return buf;
}

// Units must be emitted in ascending order, since a stage reads the resN and dotN of lower ones.
// The index arithmetic on i - 1 and i - 2 has no checks of its own and relies on GatherShaderUnits
// having cleared inconsistent stages.
void EmitUnit(std::string& s, const ProgramKey& k, int i) {
    const UnitKey& u = k.unit[i];
    // Declared for every unit, even an unused one, so that later text can name them without
    // knowing what the unit does.
    Append(s, "  vec4 res%d = vec4(0.0);\n  float dot%d = 0.0;\n", i, i);
    switch (u.source) {
    case kSrc1D:
        // The projective lookup divides by the last component given, so .xw samples at x / w.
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
        // offm holds a 2x2 matrix by columns: x and y scale the first texel component, z and w the
        // second. For offm = (1, 2, 3, 4) and a texel (0.1, 0.2) the offset is (0.1 + 0.6, 0.2 +
        // 0.8) = (0.7, 1.0).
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
        // Every dot-product stage computes its own dotN first; those that sample then combine it
        // with the dots of the stages before.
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
            // Three successive dot products form the normal; the eye vector is either the constant
            // uniform or the w coordinates of the same three units.
            Append(s, "  vec3 N%d = vec3(dot%d, dot%d, dot%d);\n", i, i - 2, i - 1, i);
            if (u.source == kSrcConstEyeReflectCube)
                Append(s, "  vec3 E%d = eye%d;\n", i, i);
            else
                Append(s, "  vec3 E%d = vec3(gl_TexCoord[%d].w, gl_TexCoord[%d].w, gl_TexCoord[%d].w);\n", i,
                       i - 2, i - 1, i);
            // Reflects E about N. Dividing by dot(N, N) means N need not have unit length: N = (0,
            // 0, 2) and E = (1, 0, 1) give 2 * 2 / 4 * N - E = (-1, 0, 1).
            Append(s, "  res%d = textureCube(tex%d, 2.0 * dot(N%d, E%d) / dot(N%d, N%d) * N%d - E%d);\n", i,
                   i, i, i, i, i, i, i);
        }
        break;
    default:
        break;
    }
    // HILO and DSDT texels feed later stages only; their colour is zero.
    bool colourless = u.kind != uint8_t(TexKind::Plain) || u.source == kSrcDot || u.source == kSrcNone;
    // resN keeps the raw texel for later stages, while regTN is what the combiners or the texture
    // environment see.
    Append(s, "  vec4 regT%d = %s;\n", i,
           colourless ? "vec4(0.0)" : (std::string("res") + char('0' + i)).c_str());
}

void EmitTextureEnvironment(std::string& s, const UnitKey& u, int i) {
    bool none = u.envMode == kEnvNone || u.source == kSrcNone || u.source == kSrcDot ||
                u.kind != uint8_t(TexKind::Plain);
    // A unit without a colour leaves col as it is, rather than multiplying it by the zero in its
    // regT.
    if (none) return;
    const char* t = "regT";
    switch (u.envMode) {
    case kEnvReplace:
        // Without an alpha channel in the texture, the alpha gathered so far is kept; the decal
        // case below makes the same distinction.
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
    case kEnvBlend:
        // The texture colour is the blend weight between col and the environment colour. That
        // colour is read from a GL built-in uniform, so it need not be part of the key.
        Append(s, "  col.rgb = mix(col.rgb, gl_TextureEnvColor[%d].rgb, %s%d.rgb); col.a *= %s%d.a;\n", i, t,
               i, t, i);
        break;
    default:
        Append(s, "  col *= %s%d;\n", t, i);
        break;
    }
    // Clamped after each unit, so the next one starts from a value in range: adding 0.6 to 0.7
    // passes on 1.0, not 1.3.
    s += "  col = clamp(col, 0.0, 1.0);\n";
}

// Null means the unit samples nothing, as for a plain dot product; GenerateSource then declares no
// texN, and FindUniforms gets -1 for it.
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

} // namespace

// The text depends on the key alone, which is what lets the cache reuse a program for an equal
// key. A value that changes the text must therefore be in ProgramKey, and other values must reach
// the shader as uniforms.
std::string GenerateSource(const ProgramKey& k) {
    std::string s = "#version 120\n";
    for (int i = 0; i < kShaderUnits; ++i) {
        if (const char* type = SamplerType(k.unit[i].source)) Append(s, "uniform %s tex%d;\n", type, i);
        if (k.unit[i].source == kSrcOffset2D) Append(s, "uniform vec4 offm%d;\n", i);
        if (k.unit[i].source == kSrcConstEyeReflectCube) Append(s, "uniform vec3 eye%d;\n", i);
    }
    // Each mapping comes as a vec3 and a float overload, because colour and alpha inputs share the
    // function names.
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
    // With fog from 20 to 100, gl_Fog.scale is 1 / 80, and a coordinate of 60 gives 40 / 80 = 0.5.
    // A factor of 1 means no fog.
    if (k.fog == 1) s += "  fogFactor = (gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale;\n";
    if (k.fog == 2) s += "  fogFactor = exp(-gl_Fog.density * gl_FogFragCoord);\n";
    if (k.fog == 3) s += "  fogFactor = exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0));\n";
    s += "  fogFactor = clamp(fogFactor, 0.0, 1.0);\n";
    if (k.combiners) {
        // With combiners no fog is blended in automatically: colour and factor are only offered as
        // a register, the factor in its alpha.
        s += "  vec4 regFog = vec4(gl_Fog.color.rgb, fogFactor);\n"
             "  vec4 regPri = gl_Color;\n"
             "  vec4 regSec = gl_SecondaryColor;\n"
             "  vec4 regS1 = vec4(0.0);\n";
        // Spare 0's alpha starts as texture 0's alpha when unit 0 is in use, so a combiner may
        // read it before any stage has written it.
        bool unit0Textured = k.unit[0].source != kSrcNone;
        s += unit0Textured ? "  vec4 regS0 = vec4(0.0, 0.0, 0.0, regT0.a);\n" : "  vec4 regS0 = vec4(0.0);\n";
        for (int i = 0; i < k.numGeneral; ++i) EmitGeneralCombiner(s, k.general[i], i);
        EmitFinalCombiner(s, k);
    } else {
        s += "  vec4 col = gl_Color;\n";
        // Each unit works on the result of the one before, beginning with the primary colour, so
        // the order of units matters.
        for (int i = 0; i < kShaderUnits; ++i) EmitTextureEnvironment(s, k.unit[i], i);
        // The secondary colour is added after texturing and before fog, so textures do not tint it
        // but fog covers it.
        if (k.colorSum) s += "  col.rgb = clamp(col.rgb + gl_SecondaryColor.rgb, 0.0, 1.0);\n";
        if (k.fog) s += "  col.rgb = mix(gl_Fog.color.rgb, col.rgb, fogFactor);\n";
        s += "  gl_FragColor = col;\n";
    }
    s += "}\n";
    return s;
}
