// Texture-shader state: the GL_TEXTURE_SHADER_NV target of glTexEnv and glGetTexEnv, with
// the extension's error rules, per texture unit.
#include <cstring>

#include "foundation/Log.h"
#include "platform/gl/EmulationState.h"

namespace {

// Every operation the extension names; the generated programs carry the first group.
bool KnownShaderOperation(GLenum op) {
    switch (op) {
    case GL_NONE:
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE_NV:
    case GL_TEXTURE_CUBE_MAP:
    case GL_PASS_THROUGH_NV:
    case GL_CULL_FRAGMENT_NV:
    case GL_OFFSET_TEXTURE_2D_NV:
    case GL_OFFSET_TEXTURE_2D_SCALE_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV:
    case GL_DEPENDENT_AR_TEXTURE_2D_NV:
    case GL_DEPENDENT_GB_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_NV:
    case GL_DOT_PRODUCT_DEPTH_REPLACE_NV:
    case GL_DOT_PRODUCT_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV:
    case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
        return true;
    default:
        return false;
    }
}

// A subset of the names in KnownShaderOperation. SetShaderParam asks that function first, so an
// operation listed only here would be refused with GL_INVALID_ENUM before it gets this far. One
// listed only there, such as GL_PASS_THROUGH_NV, is stored and can be read back, but is reported
// as not emulated.
bool EmulatedShaderOperation(GLenum op) {
    switch (op) {
    case GL_NONE:
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP:
    case GL_OFFSET_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_NV:
    case GL_DOT_PRODUCT_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV:
        return true;
    default:
        return false;
    }
}

// An operation the programs do not carry draws as NONE; say so once per operation instead of
// silently showing a wrong image.
void ReportUnemulatedOperation(GLenum op) {
    EmulationState& e = Emu();
    if (EmulatedShaderOperation(op)) return;
    for (int i = 0; i < e.reportedCount; ++i)
        if (e.reportedOperations[i] == op) return;
    // The bound comes from the array itself, so a full table drops the new entry instead of
    // writing past its end; the warning below is printed either way.
    if (e.reportedCount < int(sizeof(e.reportedOperations) / sizeof(e.reportedOperations[0])))
        e.reportedOperations[e.reportedCount++] = op;
    ConsolePrintf("Warning: texture shader operation 0x%04X is not emulated; the stage gives nothing",
                  unsigned(op));
}

// Shared by the four glTexEnv forms. Exactly one of ivalue and fvalue is non-null, and `vector`
// says whether it may be read beyond its first element. Each refusal returns or breaks before
// anything is written, so a failed call leaves the unit as it was.
void SetShaderParam(GLenum pname, const GLint* ivalue, const GLfloat* fvalue, bool vector) {
    int unit = ActiveTextureUnit();
    // The driver may have more texture units than the emulation keeps, so the active unit has to
    // be checked before it indexes shaders.unit.
    if (unit < 0 || unit >= kShaderUnits) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    TextureShaderUnit& u = Emu().shaders.unit[unit];
    // Meant for the enum parameters, where a float form carries a whole number. The conversion
    // cuts fractions off (0.5 becomes 0), which is why the matrix, eye, scale and bias cases read
    // the source pointer again.
    GLint v = ivalue ? *ivalue : GLint(*fvalue);
    switch (pname) {
    case GL_SHADER_OPERATION_NV:
        if (!KnownShaderOperation(GLenum(v))) {
            EmuSetError(GL_INVALID_ENUM);
            return;
        }
        ReportUnemulatedOperation(GLenum(v));
        u.operation = GLenum(v);
        break;
    case GL_PREVIOUS_TEXTURE_INPUT_NV:
        // A stage may only take its input from an earlier one: unit 2 accepts GL_TEXTURE0 and
        // GL_TEXTURE1, and unit 0 accepts nothing, since 0 >= 0 already fails. The lower bound is
        // needed too, because a smaller value would give a negative difference and pass the second
        // test.
        if (GLenum(v) < GL_TEXTURE0 || int(GLenum(v) - GL_TEXTURE0) >= unit) {
            EmuSetError(GL_INVALID_OPERATION);
            return;
        }
        u.previousInput = GLenum(v);
        break;
    case GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV:
        u.unsignedDotMapping = GLenum(v);
        break;
    case GL_OFFSET_TEXTURE_MATRIX_NV:
        if (!vector) { // four values: only the vector forms carry them
            EmuSetError(GL_INVALID_ENUM);
            return;
        }
        // Integer input is converted as it stands, without scaling to a 0..1 range.
        for (int i = 0; i < 4; ++i) u.offsetMatrix[i] = fvalue ? fvalue[i] : float(ivalue[i]);
        ++Emu().uniformVersion;
        break;
    case GL_CONST_EYE_NV:
        if (!vector) { // three values: only the vector forms carry them
            EmuSetError(GL_INVALID_ENUM);
            return;
        }
        for (int i = 0; i < 3; ++i) u.constEye[i] = fvalue ? fvalue[i] : float(ivalue[i]);
        ++Emu().uniformVersion;
        break;
    // Scale and bias matter only to the _SCALE operations, which EmulatedShaderOperation leaves
    // out, so they are kept without raising uniformVersion.
    case GL_OFFSET_TEXTURE_SCALE_NV:
        u.offsetScale = fvalue ? *fvalue : float(*ivalue);
        break;
    case GL_OFFSET_TEXTURE_BIAS_NV:
        u.offsetBias = fvalue ? *fvalue : float(*ivalue);
        break;
    case GL_CULL_MODES_NV:
        break; // accepted; the program's setups do not use it
    default:
        EmuSetError(GL_INVALID_ENUM);
    }
}

// While the emulation is not visible, the vendor target is passed on to the driver, which then
// judges it by its own rules.
bool ShaderTarget(GLenum target) {
    return target == GL_TEXTURE_SHADER_NV && EmuVisible();
}
} // namespace

// Zero-based index of the active unit, asked from the driver on each call. It can be kShaderUnits
// or more, so callers check it before indexing.
int ActiveTextureUnit() {
    GLint active = GL_TEXTURE0;
    epoxy_glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    return active - GL_TEXTURE0;
}

// The scalar forms pass the address of their single parameter, so `false` is what keeps
// SetShaderParam from reading four matrix or three eye values from it.
void GLAPIENTRY amberTexEnvi(GLenum target, GLenum pname, GLint param) {
    if (ShaderTarget(target))
        SetShaderParam(pname, &param, nullptr, false);
    else
        epoxy_glTexEnvi(target, pname, param);
}

void GLAPIENTRY amberTexEnvf(GLenum target, GLenum pname, GLfloat param) {
    if (ShaderTarget(target))
        SetShaderParam(pname, nullptr, &param, false);
    else
        epoxy_glTexEnvf(target, pname, param);
}

// params must hold as many values as pname takes: four for the offset matrix, three for the
// constant eye, one for the others.
void GLAPIENTRY amberTexEnviv(GLenum target, GLenum pname, const GLint* params) {
    if (ShaderTarget(target))
        SetShaderParam(pname, params, nullptr, true);
    else
        epoxy_glTexEnviv(target, pname, params);
}

void GLAPIENTRY amberTexEnvfv(GLenum target, GLenum pname, const GLfloat* params) {
    if (ShaderTarget(target))
        SetShaderParam(pname, nullptr, params, true);
    else
        epoxy_glTexEnvfv(target, pname, params);
}

// Answers the three enum-valued parameters; the matrix and the eye are returned by
// amberGetTexEnvfv alone. On an error params is left untouched.
void GLAPIENTRY amberGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
    if (!ShaderTarget(target)) {
        epoxy_glGetTexEnviv(target, pname, params);
        return;
    }
    int unit = ActiveTextureUnit();
    if (unit < 0 || unit >= kShaderUnits) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    const TextureShaderUnit& u = Emu().shaders.unit[unit];
    switch (pname) {
    case GL_SHADER_OPERATION_NV:
        *params = GLint(u.operation);
        break;
    case GL_PREVIOUS_TEXTURE_INPUT_NV:
        *params = GLint(u.previousInput);
        break;
    case GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV:
        *params = GLint(u.unsignedDotMapping);
        break;
    default:
        EmuSetError(GL_INVALID_ENUM);
    }
}

void GLAPIENTRY amberGetTexEnvfv(GLenum target, GLenum pname, GLfloat* params) {
    // These two have several components and no case in the integer getter, so they are copied
    // here: three floats for the eye, four for the matrix.
    if (ShaderTarget(target) && (pname == GL_OFFSET_TEXTURE_MATRIX_NV || pname == GL_CONST_EYE_NV)) {
        int unit = ActiveTextureUnit();
        if (unit >= 0 && unit < kShaderUnits) {
            const TextureShaderUnit& u = Emu().shaders.unit[unit];
            if (pname == GL_CONST_EYE_NV)
                memcpy(params, u.constEye, 3 * sizeof(float));
            else
                memcpy(params, u.offsetMatrix, 4 * sizeof(float));
        } else {
            EmuSetError(GL_INVALID_OPERATION);
        }
        return;
    }
    if (ShaderTarget(target)) {
        // The integer getter leaves v alone when it fails, so the caller then receives 0.0 along
        // with the pending error. The enum values are small enough for a float to hold exactly.
        GLint v = 0;
        amberGetTexEnviv(target, pname, &v);
        *params = float(v);
        return;
    }
    epoxy_glGetTexEnvfv(target, pname, params);
}
