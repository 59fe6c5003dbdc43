// The queries whose answer the vendor state changes: the vendor names of glGet*, the texture
// unit count the program resets, and glGetError with the emulation's own errors first.
#include <cstring>

#include "platform/gl/EmulationState.h"

// Answers for the vendor state names; false when the name is not ours.
bool QueryVendorInteger(GLenum pname, GLint* out) {
    const EmulationState& e = Emu();
    switch (pname) {
    case GL_REGISTER_COMBINERS_NV:
        *out = e.combiners.enabled;
        return true;
    case GL_TEXTURE_SHADER_NV:
        *out = e.shaders.enabled;
        return true;
    case GL_VERTEX_ARRAY_RANGE_NV:
        *out = e.range.enabled;
        return true;
    case GL_NUM_GENERAL_COMBINERS_NV:
        *out = e.combiners.numGeneral;
        return true;
    case GL_MAX_GENERAL_COMBINERS_NV:
        *out = kMaxGeneralCombiners;
        return true;
    case GL_COLOR_SUM_CLAMP_NV:
        *out = e.combiners.colorSumClamp;
        return true;
    case GL_VERTEX_ARRAY_RANGE_VALID_NV:
        *out = VertexArrayRangeValid();
        return true;
    case GL_VERTEX_ARRAY_RANGE_LENGTH_NV:
        *out = e.range.length;
        return true;
    case GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV:
        *out = 1048575;
        return true;
    default:
        return false;
    }
}

void GLAPIENTRY amberGetIntegerv(GLenum pname, GLint* data) {
    if (EmuVisible()) {
        if (QueryVendorInteger(pname, data)) return;
        if (pname == GL_MAX_TEXTURE_UNITS) {
            // The texture-shader hardware the program was made for has four units, and the
            // program resets exactly that many.
            epoxy_glGetIntegerv(pname, data);
            if (*data > kShaderUnits) *data = kShaderUnits;
            return;
        }
    }
    epoxy_glGetIntegerv(pname, data);
}

void GLAPIENTRY amberGetBooleanv(GLenum pname, GLboolean* data) {
    GLint value = 0;
    if (EmuVisible() && QueryVendorInteger(pname, &value)) {
        *data = value ? GL_TRUE : GL_FALSE;
        return;
    }
    epoxy_glGetBooleanv(pname, data);
}

void GLAPIENTRY amberGetFloatv(GLenum pname, GLfloat* data) {
    const EmulationState& e = Emu();
    if (EmuVisible() && (pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV)) {
        const float* c = pname == GL_CONSTANT_COLOR0_NV ? e.combiners.constant0 : e.combiners.constant1;
        memcpy(data, c, 4 * sizeof(float));
        return;
    }
    GLint value = 0;
    if (EmuVisible() && QueryVendorInteger(pname, &value)) {
        *data = float(value);
        return;
    }
    epoxy_glGetFloatv(pname, data);
}

GLenum GLAPIENTRY amberGetError() {
    EmulationState& e = Emu();
    if (e.pendingError != GL_NO_ERROR) {
        GLenum error = e.pendingError;
        e.pendingError = GL_NO_ERROR;
        return error;
    }
    return epoxy_glGetError();
}
