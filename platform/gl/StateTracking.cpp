// The enables and the program binding the emulation keeps track of: the vendor capabilities
// (combiners, texture shaders, the range) live in our state instead of the driver's, and the
// application's own program is remembered so that draws can go back to it.
#include "platform/gl/EmulationState.h"

namespace {

bool IsVendorCap(GLenum cap) {
    return cap == GL_REGISTER_COMBINERS_NV || cap == GL_TEXTURE_SHADER_NV || cap == GL_VERTEX_ARRAY_RANGE_NV;
}

void SetVendorCap(GLenum cap, bool on) {
    EmulationState& e = Emu();
    if (cap == GL_REGISTER_COMBINERS_NV)
        e.combiners.enabled = on;
    else if (cap == GL_TEXTURE_SHADER_NV)
        e.shaders.enabled = on;
    else
        e.range.enabled = on;
}

} // namespace

void GLAPIENTRY amberEnable(GLenum cap) {
    if (EmuVisible() && IsVendorCap(cap))
        SetVendorCap(cap, true);
    else
        epoxy_glEnable(cap);
}

void GLAPIENTRY amberDisable(GLenum cap) {
    if (EmuVisible() && IsVendorCap(cap))
        SetVendorCap(cap, false);
    else
        epoxy_glDisable(cap);
}

GLboolean GLAPIENTRY amberIsEnabled(GLenum cap) {
    GLint value = 0;
    if (EmuVisible() && IsVendorCap(cap) && QueryVendorInteger(cap, &value)) return value ? 1 : 0;
    return epoxy_glIsEnabled(cap);
}

void GLAPIENTRY amberEnableClientState(GLenum array) {
    if (EmuVisible() && array == GL_VERTEX_ARRAY_RANGE_NV)
        Emu().range.enabled = true;
    else
        epoxy_glEnableClientState(array);
}

void GLAPIENTRY amberDisableClientState(GLenum array) {
    if (EmuVisible() && array == GL_VERTEX_ARRAY_RANGE_NV)
        Emu().range.enabled = false;
    else
        epoxy_glDisableClientState(array);
}

void GLAPIENTRY amberUseProgram(GLuint program) {
    EmulationState& e = Emu();
    if (e.lists.compiling) {
        // Recorded, not executed: what is bound changes only when the list is called.
        e.lists.bindsProgram = true;
        epoxy_glUseProgram(program);
        return;
    }
    e.cache.appProgram = program;
    e.cache.boundEmulated = 0;
    epoxy_glUseProgram(program);
}
