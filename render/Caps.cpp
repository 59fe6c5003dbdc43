// The capability record, the start-up capability check and the entry-point loader.
#include "render/Caps.h"

#include <cstring>
#include <string>

#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"

// Reads the OpenGL extension string, turns it into the feature flags of GLCaps, decides whether a
// render mode can run, and looks up the driver functions behind the extensions. CheckCapabilities
// drives a start-up: it fills the flags, rejects unsuitable systems, then hands a list to
// LoadExtensionEntryPoints, whose addresses LoadedEntryPoint later gives out by name. The flags
// are public, while the addresses, the failure list and two cached answers stay in s_caps. A GL
// context must be current before the extension string is first read, because the cached answers
// are kept until ResetCapabilitiesForTest.
GLCapabilities GLCaps = {};

namespace {

// One extension with the functions to look up for it. Six slots hold at most five names, since the
// loader's loop stops only at the null.
struct ExtensionEntryPoints {
    const char* extension;
    const char* names[6]; // null-terminated
};

// The entry points the program calls, by extension; the others bring none.
const ExtensionEntryPoints kEntryPoints[] = {
    {"GL_ARB_multitexture",
     {"glActiveTextureARB", "glClientActiveTextureARB", "glMultiTexCoord2fARB", "glMultiTexCoord3fARB",
      "glMultiTexCoord4fARB", nullptr}},
    {"GL_NV_vertex_array_range", {"glVertexArrayRangeNV", "wglAllocateMemoryNV", "wglFreeMemoryNV", nullptr}},
    {"GL_NV_fence", {"glGenFencesNV", "glSetFenceNV", "glTestFenceNV", "glFinishFenceNV", nullptr}},
    {"GL_NV_register_combiners",
     {"glCombinerParameteriNV", "glCombinerParameterfvNV", "glCombinerInputNV", "glCombinerOutputNV",
      "glFinalCombinerInputNV", nullptr}},
};

// The name pointer is stored without copying the text, so it must outlive the table; the names
// recorded here are string literals.
struct LoadedPoint {
    const char* name;
    void* address;
};

struct CapsState {
    bool haveCopy = false;
    std::string extensionCopy; // GL_EXTENSIONS plus one blank, for whole-word tests
    std::string failures;
    // The names in kEntryPoints come to 17 and the swap-interval function makes 18, so 24 slots
    // suffice; count again when adding extensions.
    LoadedPoint loaded[24] = {};
    int loadedCount = 0;
    int lodBias = -1; // -1 until the extension string was tested
};
CapsState s_caps;

// glGetString gives null when it fails, for instance without a current context. The empty string
// then keeps strstr and std::string valid, and every extension simply counts as absent.
const char* ExtensionString() {
    const GLubyte* ext = glGetString(GL_EXTENSIONS);
    return ext ? reinterpret_cast<const char*>(ext) : "";
}

// Records an address under its name. A known name is overwritten in place, so repeated loading
// takes no further slots; once the table is full, new names are dropped and LoadedEntryPoint
// answers null for them.
void Remember(const char* name, void* address) {
    for (int i = 0; i < s_caps.loadedCount; ++i) {
        if (strcmp(s_caps.loaded[i].name, name) == 0) {
            s_caps.loaded[i].address = address;
            return;
        }
    }
    const int capacity = int(sizeof(s_caps.loaded) / sizeof(s_caps.loaded[0]));
    if (s_caps.loadedCount < capacity) s_caps.loaded[s_caps.loadedCount++] = {name, address};
}

// True also for an extension that has no row in kEntryPoints, as there is nothing to look up. On a
// missing function it returns false, but the addresses found before it stay recorded.
bool LoadOneExtension(const char* extension) {
    for (const ExtensionEntryPoints& e : kEntryPoints) {
        if (strcmp(e.extension, extension) != 0) continue;
        for (const char* const* name = e.names; *name; ++name) {
            void* address = GlGetProcAddress(*name);
            if (!address) return false; // the rest of this extension stays unloaded
            Remember(*name, address);
        }
    }
    return true;
}

void PrintString(const char* label, GLenum which) {
    const GLubyte* text = glGetString(which);
    ConsolePrintf("%s", label);
    ConsoleAppendf("%s", text ? reinterpret_cast<const char*>(text) : "");
}

} // namespace

// Writes the result into the caller's flag as well as returning it, so CheckCapabilities can fill
// GLCaps one field at a time and log each outcome.
bool CheckExtension(const char* name, bool& field) {
    field = strstr(ExtensionString(), name) != nullptr;
    if (field)
        ConsolePrintf("  found %s", name);
    else
        ConsolePrintf("  %s not found", name);
    return field;
}

// Takes a blank-separated list and tries every name, even after a failure. A name fails when the
// driver does not list it or one of its functions is missing; null or an empty list counts as
// success.
bool LoadExtensionEntryPoints(const char* extensionList) {
    if (!s_caps.haveCopy) {
        s_caps.extensionCopy = ExtensionString();
        // The added blank lets the last extension match too, since names are searched with a blank
        // behind them: "GL_NV_fence " is then not found inside a longer name that merely starts
        // the same way.
        s_caps.extensionCopy += ' ';
        s_caps.haveCopy = true;
    }
    bool allLoaded = true;
    const char* p = extensionList ? extensionList : "";
    while (*p) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        // Reached when only blanks were left, as with the trailing blank in the list
        // CheckCapabilities passes; without it an empty name would be tested.
        if (end == p) break;
        std::string name(p, size_t(end - p));
        bool present = s_caps.extensionCopy.find(name + ' ') != std::string::npos;
        if (!present || !LoadOneExtension(name.c_str())) {
            // Failures add up over calls, each followed by a blank, and a name that fails twice
            // appears twice.
            s_caps.failures += name;
            s_caps.failures += ' ';
            allLoaded = false;
        }
        p = end;
    }
    return allLoaded;
}

// The pointer refers to the live string, so a later load or reset can invalidate it; copy the text
// to keep it.
const char* ExtensionLoadFailures() {
    return s_caps.failures.c_str();
}

// Null means the name was never recorded or was recorded with a null address, as can happen for
// wglSwapIntervalEXT.
void* LoadedEntryPoint(const char* name) {
    for (int i = 0; i < s_caps.loadedCount; ++i) {
        if (strcmp(s_caps.loaded[i].name, name) == 0) return s_caps.loaded[i].address;
    }
    return nullptr;
}

// Mode 0 additionally needs texture shaders and vertex programs; any other value runs without
// them. On a false return the GLCaps flags are already set, but no entry points have been loaded
// by this call.
bool CheckCapabilities(int renderMode, bool vsyncOff) {
    GLCapabilities& c = GLCaps;
    PrintString("OpenGL version: ", GL_VERSION);
    PrintString("Vendor: ", GL_VENDOR);
    PrintString("Renderer: ", GL_RENDERER);

    ConsolePrintf("Required extensions:");
    CheckExtension("GL_ARB_multitexture", c.multitexture);
    CheckExtension("GL_S3_s3tc", c.s3tc);
    CheckExtension("GL_ARB_texture_compression", c.textureCompression);
    CheckExtension("GL_EXT_texture_cube_map", c.cubeMap);
    CheckExtension("WGL_EXT_swap_control", c.swapControl);
    CheckExtension("GL_NV_vertex_array_range", c.vertexArrayRange);
    CheckExtension("GL_NV_fence", c.fence);
    CheckExtension("GL_EXT_texture_env_combine", c.textureEnvCombine);
    CheckExtension("GL_EXT_texture_lod_bias", c.textureLodBias);
    CheckExtension("GL_NV_register_combiners", c.registerCombiners);
    CheckExtension("GL_NV_texture_shader", c.textureShader);
    CheckExtension("GL_NV_vertex_program", c.vertexProgram);
    CheckExtension("GL_SGIS_generate_mipmap", c.generateMipmap);

    // Only these seven are mandatory. The others checked above, such as s3tc or generateMipmap,
    // just leave their flag false.
    if (!c.vertexArrayRange || !c.cubeMap || !c.textureCompression || !c.textureEnvCombine ||
        !c.registerCombiners || !c.fence || !c.multitexture) {
        LogPrintf("Error: This software supposed to be used only with geforce.");
        LogPrintf("       Please use latest 7.xx drivers from nvidia web site.");
        return false;
    }
    // Comes after the mandatory test, so the extension must exist even when the setting turns its
    // use off. Only the flag changes; its functions are still loaded below.
    if (GetIniValue("pip_allow_VAR", "engine.ini", 1.0f) == 0.0f) {
        ConsolePrintf("Forcing not to use vertex_array_range extension");
        c.vertexArrayRange = false;
    }
    if (renderMode == 0) {
        if (!c.textureShader || !c.vertexProgram) {
            LogPrintf("Error: The application failed to locate the necessary hardware feature ");
            LogPrintf("       support to run in '6th Generation hardware (Geforce 3)' mode.");
            LogPrintf("       For your current system setup the demo can be run only in ");
            LogPrintf("       '5th Generation hardware (GeForce 1&2)' mode.");
            return false;
        }
    } else {
        // Cleared even when the driver has both, so code that reads the flags stays on the path of
        // the chosen mode.
        c.textureShader = false;
        c.vertexProgram = false;
    }

    // The result is not used: a failed load does not fail the check, and the names remain readable
    // through ExtensionLoadFailures.
    LoadExtensionEntryPoints("GL_ARB_multitexture GL_NV_vertex_array_range GL_NV_fence "
                             "GL_EXT_texture_env_combine GL_EXT_texture_lod_bias "
                             "GL_NV_register_combiners GL_NV_texture_shader GL_NV_vertex_program ");
    auto swapInterval = reinterpret_cast<int (*)(int)>(GlGetProcAddress("wglSwapIntervalEXT"));
    Remember("wglSwapIntervalEXT", reinterpret_cast<void*>(swapInterval));
    // The interval is changed only to switch vsync off; otherwise the driver's current setting
    // stands.
    if (vsyncOff && c.swapControl && swapInterval) swapInterval(0);
    return true;
}

// Asks the driver once and caches the answer, independently of GLCaps, so it works before
// CheckCapabilities has run.
bool HasLodBias() {
    if (s_caps.lodBias < 0)
        s_caps.lodBias = std::strstr(ExtensionString(), "GL_EXT_texture_lod_bias") ? 1 : 0;
    return s_caps.lodBias == 1;
}

void LogExtensionString() {
    LogPrintf("Extensions: ");
    // The string comes from the driver: never a format.
    LogPrintf("%s", ExtensionString());
}

// Null means no warning is needed. For mode 0 it relies on flags set by CheckCapabilities; before
// that they are false and the text is returned. Other modes leave first, because their cleared
// flags would otherwise trigger it.
const char* CapabilityWarningText(int renderMode) {
    if (renderMode != 0 || (GLCaps.textureShader && GLCaps.vertexProgram)) return nullptr;
    return "The application failed to locate the necessary hardware feature support to run in "
           "'6th Generation hardware (Geforce 3)' mode.\nFor your current system setup the demo "
           "can be run only in '5th Generation hardware (GeForce 1&2)' mode.";
}

void ResetCapabilitiesForTest() {
    GLCaps = {};
    s_caps.lodBias = -1;
    s_caps.haveCopy = false;
    s_caps.extensionCopy.clear();
    s_caps.failures.clear();
    // Setting the count to zero is enough: both searches stop at loadedCount, so old entries
    // cannot be found and are overwritten by the next load.
    s_caps.loadedCount = 0;
}
