// Installation of the vendor-extension emulation on a context: what the driver can carry, the
// one state struct of the emulation, and the swap-control call.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gl/EmulationState.h"

namespace {

EmulationState s_emu;

// The driver can carry the emulation when it runs GLSL 1.20 in a compatibility context and has
// signed normalised textures and sync objects.
bool DriverCanCarryEmulation() {
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(epoxy_glGetString(GL_VERSION));
    if (!version || sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    int glVersion = major * 10 + minor;
    const char* sl = reinterpret_cast<const char*>(epoxy_glGetString(GL_SHADING_LANGUAGE_VERSION));
    int slMajor = 0, slMinor = 0;
    if (!sl || sscanf(sl, "%d.%d", &slMajor, &slMinor) != 2) return false;
    if (slMajor * 100 + slMinor < 120) return false;
    if (glVersion >= 32) {
        GLint mask = 0;
        epoxy_glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        if (!(mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT)) return false;
    } else if (glVersion == 31 && !HasExtensionWord(s_emu.driverExtensions, "GL_ARB_compatibility")) {
        return false;
    }
    bool snorm = glVersion >= 31 || HasExtensionWord(s_emu.driverExtensions, "GL_EXT_texture_snorm");
    bool sync = glVersion >= 32 || HasExtensionWord(s_emu.driverExtensions, "GL_ARB_sync");
    return snorm && sync;
}

} // namespace

EmulationState& Emu() {
    return s_emu;
}

void EmuSetError(GLenum error) {
    if (s_emu.pendingError == GL_NO_ERROR) s_emu.pendingError = error;
}

void GlEmulationInstall() {
    EmulationState& e = Emu();
    const char* ext = reinterpret_cast<const char*>(epoxy_glGetString(GL_EXTENSIONS));
    e.driverExtensions = ext ? ext : "";
    e.installed = true;
    e.capable = DriverCanCarryEmulation();
    const char* hide = getenv("AMBER_GL_NO_EMULATION");
    e.hidden = hide && hide[0] && strcmp(hide, "0") != 0;
    ResetCombinerState(e.combiners);
    e.shaders = TextureShaderState{};
    BuildExtensionString();
}

bool GlEmulationActive() {
    return EmuVisible();
}

void GlEmulationSetHidden(bool hidden) {
    Emu().hidden = hidden;
    BuildExtensionString();
}

int wglSwapIntervalEXT(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}
