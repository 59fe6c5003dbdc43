// The extension string the program sees and the lookup of entry points by name: the driver's
// names plus the emulated ones it lacks, unless the emulation is hidden or cannot be carried.
#include <SDL.h>

#include <cstring>

#include "platform/gl/EmulationState.h"

namespace {

// Names are appended to the reported string in this order. The list affects only that string:
// GlGetProcAddress keeps its own table of functions, so an extension with entry points of its own
// needs its functions added there as well.
const char* const kEmulatedExtensions[] = {
    "GL_NV_vertex_array_range", "GL_NV_fence",          "GL_NV_register_combiners",
    "GL_NV_texture_shader",     "GL_NV_vertex_program", "WGL_EXT_swap_control",
};

} // namespace

// A hit counts only when a space or an end of the list bounds it on both sides. Looking for
// "GL_NV_fence" in "GL_NV_fence2 GL_NV_fence", the hit at 0 fails because '2' follows it, and the
// search goes on to the hit at 13, which ends the list and matches.
bool HasExtensionWord(const std::string& list, const char* name) {
    size_t len = strlen(name);
    for (size_t pos = list.find(name); pos != std::string::npos; pos = list.find(name, pos + 1)) {
        bool startOk = pos == 0 || list[pos - 1] == ' ';
        bool endOk = pos + len == list.size() || list[pos + len] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

// Starts again from the driver's string on each call, so repeated calls never pile up names. It
// reads capable and hidden, so it has to run after either of them changes.
void BuildExtensionString() {
    EmulationState& e = Emu();
    e.extensions = e.driverExtensions;
    if (!e.capable || e.hidden) return;
    for (const char* name : kEmulatedExtensions) {
        // The test is against the driver's own list, so a name the driver already reports is not
        // listed twice.
        if (HasExtensionWord(e.driverExtensions, name)) continue;
        if (!e.extensions.empty() && e.extensions.back() != ' ') e.extensions += ' ';
        e.extensions += name;
    }
}

const GLubyte* GLAPIENTRY amberGetString(GLenum name) {
    // Before installation the built string is still empty, so the driver answers. The returned
    // pointer refers to the string's own buffer and holds only until BuildExtensionString next
    // changes it.
    if (name == GL_EXTENSIONS && Emu().installed)
        return reinterpret_cast<const GLubyte*>(Emu().extensions.c_str());
    return epoxy_glGetString(name);
}

// --- lookup by name ------------------------------------------------------------------------
void* GlGetProcAddress(const char* name) {
    struct Entry {
        const char* name;
        void* function;
    };
    static const Entry emulated[] = {
        {"glVertexArrayRangeNV", reinterpret_cast<void*>(&amberVertexArrayRangeNV)},
        {"glFlushVertexArrayRangeNV", reinterpret_cast<void*>(&amberFlushVertexArrayRangeNV)},
        {"wglAllocateMemoryNV", reinterpret_cast<void*>(&wglAllocateMemoryNV)},
        {"wglFreeMemoryNV", reinterpret_cast<void*>(&wglFreeMemoryNV)},
        {"glGenFencesNV", reinterpret_cast<void*>(&amberGenFencesNV)},
        {"glDeleteFencesNV", reinterpret_cast<void*>(&amberDeleteFencesNV)},
        {"glSetFenceNV", reinterpret_cast<void*>(&amberSetFenceNV)},
        {"glTestFenceNV", reinterpret_cast<void*>(&amberTestFenceNV)},
        {"glFinishFenceNV", reinterpret_cast<void*>(&amberFinishFenceNV)},
        {"glIsFenceNV", reinterpret_cast<void*>(&amberIsFenceNV)},
        {"glGetFenceivNV", reinterpret_cast<void*>(&amberGetFenceivNV)},
        {"glCombinerParameterfvNV", reinterpret_cast<void*>(&amberCombinerParameterfvNV)},
        {"glCombinerParameterfNV", reinterpret_cast<void*>(&amberCombinerParameterfNV)},
        {"glCombinerParameterivNV", reinterpret_cast<void*>(&amberCombinerParameterivNV)},
        {"glCombinerParameteriNV", reinterpret_cast<void*>(&amberCombinerParameteriNV)},
        {"glCombinerInputNV", reinterpret_cast<void*>(&amberCombinerInputNV)},
        {"glCombinerOutputNV", reinterpret_cast<void*>(&amberCombinerOutputNV)},
        {"glFinalCombinerInputNV", reinterpret_cast<void*>(&amberFinalCombinerInputNV)},
        {"wglSwapIntervalEXT", reinterpret_cast<void*>(&wglSwapIntervalEXT)},
    };
    if (!name) return nullptr;
    // The table is searched before the driver is asked, so while the emulation is visible its
    // function wins even where the driver exports the same name.
    for (const Entry& entry : emulated) {
        if (strcmp(entry.name, name) == 0) return EmuVisible() ? entry.function : nullptr;
    }
    return SDL_GL_GetProcAddress(name);
}
