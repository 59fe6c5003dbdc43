// The key of a generated program, gathered from the vendor state and the driver's texture and
// fog state at a draw: everything that changes the program's text, nothing that is a uniform.
#include <cstring>

#include "platform/gl/EmulationState.h"

namespace {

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

// Answers for the active texture unit, so the caller must select the unit first; the same holds
// for KindOfBound2D and HasAlpha.
GLuint BoundTexture(GLenum bindingQuery) {
    GLint name = 0;
    epoxy_glGetIntegerv(bindingQuery, &name);
    return GLuint(name);
}

uint8_t KindOfBound2D() {
    return uint8_t(GetTextureKind(BoundTexture(GL_TEXTURE_BINDING_2D)));
}

// Looks at level 0 only. A cube map has no single level image, so callers pass one of its faces.
bool HasAlpha(GLenum levelTarget) {
    GLint alpha = 0;
    epoxy_glGetTexLevelParameteriv(levelTarget, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
    return alpha > 0;
}

// Conventional texturing: the highest-precedence enabled target of each unit.
void GatherConventionalUnits(ProgramKey& k) {
    for (int i = 0; i < kShaderUnits; ++i) {
        UnitKey& u = k.unit[i];
        epoxy_glActiveTexture(GL_TEXTURE0 + GLenum(i));
        // The order of the tests is the precedence: cube map, 3D, 2D, 1D. With none enabled the
        // source stays kSrcNone from the zeroed key, and only a 2D texture can have a kind other
        // than Plain.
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
    // An operation without a case here, such as GL_NONE, turns the stage off.
    default:
        return kSrcNone;
    }
}

// Texture-shader stages, with the consistency rules: an inconsistent stage acts as NONE.
void GatherShaderUnits(ProgramKey& k, const TextureShaderState& ts, bool applyEnv) {
    // Units must be visited in ascending order, because each check reads the already settled keys
    // of lower units. A failure spreads: if unit 1 is a dot product and is cleared, a kSrcDotTex2D
    // in unit 2 finds no dot before it and is cleared as well.
    for (int i = 0; i < kShaderUnits; ++i) {
        const TextureShaderUnit& s = ts.unit[i];
        UnitKey& u = k.unit[i];
        epoxy_glActiveTexture(GL_TEXTURE0 + GLenum(i));
        u.source = ShaderSourceOf(s.operation);
        if (u.source == kSrc2D || u.source == kSrcOffset2D || u.source == kSrcDotTex2D)
            u.kind = KindOfBound2D();
        u.expandDot = s.unsignedDotMapping == GL_EXPAND_NORMAL_NV;
        if (UsesPrevious(u.source)) {
            // The input enum becomes a unit index that must lie below i. Unit 0 has no lower unit,
            // so a stage there that needs a previous result is always cleared.
            int p = int(s.previousInput) - int(GL_TEXTURE0);
            bool ok = p >= 0 && p < i;
            if (ok) {
                const UnitKey& prev = k.unit[p];
                u.prevUnit = uint8_t(p);
                u.prevKind = prev.kind;
                // The previous stage must give a valid, non-dot result.
                ok = prev.source != kSrcNone && prev.source != kSrcDot;
                // An offset stage needs DSDT texels as its input, and the dot-product stages
                // refuse them.
                if (u.source == kSrcOffset2D)
                    ok = ok && prev.kind == uint8_t(TexKind::Dsdt);
                else
                    ok = ok && prev.kind != uint8_t(TexKind::Dsdt);
            }
            if (ok && u.source == kSrcDotTex2D) ok = i >= 1 && k.unit[i - 1].source == kSrcDot;
            if (ok && IsReflectSource(u.source)) {
                uint8_t before = i >= 1 ? k.unit[i - 1].source : uint8_t(kSrcNone);
                // The two stages before supply the first two components of the normal, so the
                // previous input must come from further back. At i = 2 only units 0 and 1 are
                // lower and both are excluded, which leaves unit 3 reading unit 0, with units 1
                // and 2 before it.
                ok = i >= 2 && (before == kSrcDot || before == kSrcDiffuseCube) &&
                     k.unit[i - 2].source == kSrcDot && p != i - 1 && p != i - 2;
            }
            // The diffuse stage also needs a consistent reflection after it (checked below).
            if (ok && u.source == kSrcDiffuseCube) ok = i >= 1 && k.unit[i - 1].source == kSrcDot;
            if (ok && u.source == kSrcDotTexCube)
                ok = i >= 2 && k.unit[i - 1].source == kSrcDot && k.unit[i - 2].source == kSrcDot;
            if (!ok) u = UnitKey{};
        }
        // With combiners on the environment is not used, so these fields stay zero and a change of
        // environment does not lead to another program.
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
    // A second pass, because whether unit i + 1 ended as a reflection is known only after the loop
    // above has checked it.
    for (int i = 0; i < kShaderUnits; ++i) {
        bool reflectAfter = i + 1 < kShaderUnits && IsReflectSource(k.unit[i + 1].source);
        if (k.unit[i].source == kSrcDiffuseCube && !reflectAfter) k.unit[i] = UnitKey{};
    }
}

} // namespace

void GatherKey(ProgramKey& k) {
    const EmulationState& e = Emu();
    // Keys are compared and hashed as bytes, so padding and fields not filled below must have a
    // fixed value. This also clears vertexStage, so the caller has to set it after this call.
    memset(&k, 0, sizeof(k));
    k.combiners = e.combiners.enabled;
    k.shaders = e.shaders.enabled;
    GLint active = GL_TEXTURE0;
    // The gathering functions change the active unit; it is saved here and restored after them so
    // the application does not see the change.
    epoxy_glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    if (k.shaders)
        GatherShaderUnits(k, e.shaders, !k.combiners);
    else
        GatherConventionalUnits(k);
    epoxy_glActiveTexture(GLenum(active));

    if (epoxy_glIsEnabled(GL_FOG)) {
        GLint mode = GL_EXP;
        epoxy_glGetIntegerv(GL_FOG_MODE, &mode);
        // Any mode other than linear and exp2 counts as exp, 2.
        k.fog = mode == GL_LINEAR ? 1 : (mode == GL_EXP2 ? 3 : 2);
    }
    if (k.combiners) {
        k.numGeneral = uint8_t(e.combiners.numGeneral);
        k.colorSumClamp = e.combiners.colorSumClamp;
        // Only the stages in use are copied. The rest stay zero, so leftover settings in unused
        // stages do not make a different key.
        memcpy(k.general, e.combiners.general, sizeof(GeneralCombiner) * size_t(e.combiners.numGeneral));
        memcpy(k.final, e.combiners.final, sizeof(k.final));
    } else {
        GLint control = GL_SINGLE_COLOR;
        // The separate specular setting counts only with lighting on; otherwise control stays at
        // single colour and GL_COLOR_SUM alone decides.
        if (epoxy_glIsEnabled(GL_LIGHTING)) epoxy_glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &control);
        k.colorSum = epoxy_glIsEnabled(GL_COLOR_SUM) || control == GL_SEPARATE_SPECULAR_COLOR;
    }
}

// Equal bytes give equal hashes, which is all FindProgram relies on, as it compares the keys as
// well.
uint64_t HashKey(const ProgramKey& k) {
    // Eight bytes a step (the key is gathered into zeroed memory, padding included).
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&k);
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= sizeof(k); i += 8) {
        uint64_t word;
        // memcpy reads the word without needing p + i to be aligned for a uint64_t.
        memcpy(&word, p + i, 8);
        h = (h ^ word) * 1099511628211ull;
        // A multiplication carries differences only towards the high bits; this folds them back
        // into the low ones before the next word.
        h ^= h >> 29;
    }
    // Takes the bytes left after the last whole word. With four-byte GL types the key is 1408
    // bytes, exactly 176 words, so nothing is left until the layout changes.
    for (; i < sizeof(k); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
