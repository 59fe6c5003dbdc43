// Installation of the vendor-extension emulation, the extension string and lookup by name, and
// the core calls whose meaning the vendor state changes.
#include "platform/gl/GlEmulation.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Log.h"
#include "platform/gl/EmulationState.h"

namespace {

// Presents vendor OpenGL extensions on drivers that lack them, by keeping their state in one
// static object, s_emu, and passing everything else to the driver through epoxy.
// GlEmulationInstall must run first, with a context current: it reads the driver's extension list,
// decides whether the driver can carry the emulation, and builds the string that glGetString
// returns. While the emulation is visible, enables, queries and texture environment calls on
// vendor names read and write s_emu. Draw calls and list calls run PrepareDraw before they reach
// the driver. Pushes, pops, program changes and display lists are tracked so that s_emu stays in
// step with what the driver has bound.
const char* const kEmulatedExtensions[] = {
    "GL_NV_vertex_array_range", "GL_NV_fence",          "GL_NV_register_combiners",
    "GL_NV_texture_shader",     "GL_NV_vertex_program", "WGL_EXT_swap_control",
};

// Every operation the extension names; the generated programs carry the first group.
bool KnownShaderOperation(GLenum op) {
    // Accepting a name here only means that setting it is no error. A name that
    // EmulatedShaderOperation lacks is still stored in the unit, after a warning. Keep that list a
    // subset of this one: SetShaderParam tests this one first, so an operation missing here is
    // refused before the other is asked.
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
    // SetShaderParam calls this after KnownShaderOperation has accepted the value, so just the ten
    // operations known but not emulated can be recorded, and 32 slots are enough for them.
    static GLenum reported[32];
    static int count = 0;
    if (EmulatedShaderOperation(op)) return;
    for (int i = 0; i < count; ++i)
        if (reported[i] == op) return;
    if (count < 32) reported[count++] = op;
    ConsolePrintf("Warning: texture shader operation 0x%04X is not emulated; the stage gives nothing",
                  unsigned(op));
}

// One saved level of the attribute stack. Slots are reused, so combinerState and shaderState hold
// meaningful data only when texture is true; otherwise they keep whatever an earlier push left.
struct AttribFrame {
    bool combiners, shaders, range;
    bool restore; // pushed with GL_ENABLE_BIT or GL_TEXTURE_BIT (the range is client state and stays)
    bool texture; // pushed with GL_TEXTURE_BIT: the combiner and shader settings travel too
    CombinerState combinerState;
    TextureShaderState shaderState;
};

// The state shared by every function here. There is a single instance, so it describes one GL
// context.
struct GlEmulationState {
    EmulationState state;
    std::string driverExtensions;
    // Holds just the textures that are not Plain; a name that is absent counts as Plain.
    std::unordered_map<GLuint, TexKind> textureKinds;
    AttribFrame attribStack[32];
    int attribDepth = 0;
    int untrackedPushes = 0;                      // frames beyond our depth, popped without a restore
    std::unordered_set<GLuint> listsWithPrograms; // lists that bind an application program
};
GlEmulationState s_emu;

// Finds name as a whole space-separated word. A plain substring search would find GL_EXT_texture
// inside GL_EXT_texture_snorm; here the character after the match is an underscore, so that hit is
// refused and the search goes on one character later.
bool HasWord(const std::string& list, const char* name) {
    size_t len = strlen(name);
    for (size_t pos = list.find(name); pos != std::string::npos; pos = list.find(name, pos + 1)) {
        bool startOk = pos == 0 || list[pos - 1] == ' ';
        bool endOk = pos + len == list.size() || list[pos + len] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

// The driver can carry the emulation when it runs GLSL 1.20 in a compatibility context and has
// signed normalised textures and sync objects.
bool DriverCanCarryEmulation() {
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(epoxy_glGetString(GL_VERSION));
    // A version string that does not start with a number, such as one beginning with "OpenGL ES",
    // fails the scan and rules the emulation out.
    if (!version || sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    // Version 3.2 becomes 32, so the tests below can compare plain integers.
    int glVersion = major * 10 + minor;
    const char* sl = reinterpret_cast<const char*>(epoxy_glGetString(GL_SHADING_LANGUAGE_VERSION));
    int slMajor = 0, slMinor = 0;
    if (!sl || sscanf(sl, "%d.%d", &slMajor, &slMinor) != 2) return false;
    // The minor part of the shading language version has two digits: "1.20" scans as 1 and 20 and
    // gives 120, which passes, while "1.10" gives 110 and fails.
    if (slMajor * 100 + slMinor < 120) return false;
    // Which test applies depends on the version. The profile mask exists from 3.2 on, 3.1 tells of
    // the old fixed functions through GL_ARB_compatibility, and earlier versions are accepted
    // without such a test.
    if (glVersion >= 32) {
        GLint mask = 0;
        epoxy_glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        if (!(mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT)) return false;
    } else if (glVersion == 31 && !HasWord(s_emu.driverExtensions, "GL_ARB_compatibility")) {
        return false;
    }
    // Signed normalised textures are core from 3.1 and sync objects from 3.2; below those versions
    // the extension has to be listed. A 3.1 driver therefore passes the first test by version but
    // still needs GL_ARB_sync.
    bool snorm = glVersion >= 31 || HasWord(s_emu.driverExtensions, "GL_EXT_texture_snorm");
    bool sync = glVersion >= 32 || HasWord(s_emu.driverExtensions, "GL_ARB_sync");
    return snorm && sync;
}

// Rebuilds the whole string from the driver's own list, so it can run again after each change of
// hidden or capable without adding names twice.
void BuildExtensionString() {
    EmulationState& e = s_emu.state;
    e.extensions = s_emu.driverExtensions;
    if (!e.capable || e.hidden) return;
    for (const char* name : kEmulatedExtensions) {
        // A name the driver already lists is not repeated. With a driver list of "GL_ARB_sync
        // GL_NV_fence", the other five names are appended and GL_NV_fence stays where it was.
        if (HasWord(s_emu.driverExtensions, name)) continue;
        if (!e.extensions.empty() && e.extensions.back() != ' ') e.extensions += ' ';
        e.extensions += name;
    }
}

// Asks the driver each time, because glActiveTexture is not routed through the emulation and no
// copy of the unit is kept. GL_TEXTURE2 gives 2. The result can lie beyond kShaderUnits, so
// callers check it before using it as an index.
int ActiveTextureUnit() {
    GLint active = GL_TEXTURE0;
    epoxy_glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    return active - GL_TEXTURE0;
}

// --- vertex array range validity ------------------------------------------------------------
struct RangeAllocation {
    const char* begin;
    // The size the caller asked for, not the rounded size of the block, so a range that runs into
    // the padding is not inside the allocation.
    size_t size;
};
std::vector<RangeAllocation> s_rangeAllocations;

// A disabled array cannot spoil the range and passes at once. An enabled one passes with a stride
// of 0 to 255 and one of the three types; a stride of 256 fails. With a typeQuery of 0 the type
// stays GL_FLOAT, so only the stride counts.
bool ArrayStateValid(GLenum array, GLenum strideQuery, GLenum typeQuery) {
    if (!epoxy_glIsEnabled(array)) return true;
    GLint stride = 0, type = GL_FLOAT;
    epoxy_glGetIntegerv(strideQuery, &stride);
    if (typeQuery) epoxy_glGetIntegerv(typeQuery, &type);
    return stride < 256 && (type == GL_FLOAT || type == GL_SHORT || type == GL_UNSIGNED_BYTE);
}

// Memory must be of one kind: a range that touches one of our allocations lies inside it.
bool RangeMemoryOfOneKind(const char* begin, size_t size) {
    for (const RangeAllocation& a : s_rangeAllocations) {
        const char* end = begin + size;
        const char* aEnd = a.begin + a.size;
        // Both intervals are half open, so blocks that merely touch do not overlap. For an
        // allocation of 100 bytes, a range of 100 from its start is inside; one of 128 from the
        // same start overlaps but ends past it and is refused.
        bool overlaps = begin < aEnd && a.begin < end;
        if (overlaps) return begin >= a.begin && end <= aEnd;
    }
    // A range that meets no allocation is ordinary memory throughout, which is also of one kind.
    return true;
}

// Works the answer out afresh from the current array state at each query; nothing is cached. The
// tests of our own fields come first, so a disabled or unset range costs no driver queries.
bool VertexArrayRangeValid() {
    const EmulationState& e = s_emu.state;
    if (!e.rangeEnabled || !e.rangePointer || e.rangeLength <= 0) return false;
    if (reinterpret_cast<uintptr_t>(e.rangePointer) % 32 != 0) return false;
    if (!RangeMemoryOfOneKind(static_cast<const char*>(e.rangePointer), size_t(e.rangeLength))) return false;
    if (!epoxy_glIsEnabled(GL_VERTEX_ARRAY) || epoxy_glIsEnabled(GL_EDGE_FLAG_ARRAY)) return false;
    bool ok = ArrayStateValid(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_TYPE) &&
              ArrayStateValid(GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_TYPE) &&
              ArrayStateValid(GL_COLOR_ARRAY, GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_TYPE) &&
              ArrayStateValid(GL_SECONDARY_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_STRIDE,
                              GL_SECONDARY_COLOR_ARRAY_TYPE) &&
              ArrayStateValid(GL_FOG_COORD_ARRAY, GL_FOG_COORD_ARRAY_STRIDE, GL_FOG_COORD_ARRAY_TYPE);
    GLint client = GL_TEXTURE0;
    epoxy_glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client);
    for (int unit = 0; unit < kShaderUnits && ok; ++unit) {
        // The texture coordinate array is separate for each client unit, and the queries see just
        // the active one, so the loop has to switch units. It stops at the first failure.
        epoxy_glClientActiveTexture(GL_TEXTURE0 + unit);
        ok = ArrayStateValid(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_STRIDE,
                             GL_TEXTURE_COORD_ARRAY_TYPE);
    }
    // Runs after a failed unit as well. Without it a mere query would leave the program's later
    // glTexCoordPointer calls aimed at the wrong unit.
    epoxy_glClientActiveTexture(client);
    return ok;
}

// Answers for the vendor state names; false when the name is not ours.
bool QueryVendorInteger(GLenum pname, GLint* out) {
    // When the name is not ours, out is left untouched, and callers then pass the same query on to
    // the driver. Flags are written as 0 or 1, which lets the integer, boolean and float queries
    // share this one function.
    const EmulationState& e = s_emu.state;
    switch (pname) {
    case GL_REGISTER_COMBINERS_NV:
        *out = e.combiners.enabled;
        return true;
    case GL_TEXTURE_SHADER_NV:
        *out = e.shaders.enabled;
        return true;
    case GL_VERTEX_ARRAY_RANGE_NV:
        *out = e.rangeEnabled;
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
        *out = e.rangeLength;
        return true;
    case GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV:
        *out = 1048575;
        return true;
    default:
        return false;
    }
}

bool IsVendorCap(GLenum cap) {
    return cap == GL_REGISTER_COMBINERS_NV || cap == GL_TEXTURE_SHADER_NV || cap == GL_VERTEX_ARRAY_RANGE_NV;
}

// The last branch takes whatever is not one of the first two names, so callers must check with
// IsVendorCap first; otherwise an unrelated name would switch the vertex array range.
void SetVendorCap(GLenum cap, bool on) {
    EmulationState& e = s_emu.state;
    if (cap == GL_REGISTER_COMBINERS_NV)
        e.combiners.enabled = on;
    else if (cap == GL_TEXTURE_SHADER_NV)
        e.shaders.enabled = on;
    else
        e.rangeEnabled = on;
}

bool IsHiloOrDsdtFormat(GLenum f) {
    return f == GL_HILO_NV || f == GL_HILO16_NV || f == GL_SIGNED_HILO_NV || f == GL_SIGNED_HILO16_NV ||
           f == GL_DSDT_NV || f == GL_DSDT8_NV;
}

// The six cube face targets have consecutive values, so a range test covers them, and they share
// one binding. Any other target gives 0, which tells amberTexImage2D not to ask for a bound
// texture.
GLenum BindingQueryFor(GLenum target) {
    if (target == GL_TEXTURE_2D) return GL_TEXTURE_BINDING_2D;
    if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
        return GL_TEXTURE_BINDING_CUBE_MAP;
    return 0;
}

} // namespace

// Returns the live state, not a copy: a change made through the reference is seen by the functions
// here at once.
EmulationState& Emu() {
    return s_emu.state;
}

// Keeps the first error until amberGetError hands it out, as GL does; later errors are dropped
// while one is pending.
void EmuSetError(GLenum error) {
    if (s_emu.state.pendingError == GL_NO_ERROR) s_emu.state.pendingError = error;
}

// Plain is stored by removing the entry, so the map grows only with the textures that need special
// treatment, and clearing a name that was never marked is harmless.
void SetTextureKind(GLuint name, TexKind kind) {
    if (kind == TexKind::Plain)
        s_emu.textureKinds.erase(name);
    else
        s_emu.textureKinds[name] = kind;
}

TexKind GetTextureKind(GLuint name) {
    auto it = s_emu.textureKinds.find(name);
    return it == s_emu.textureKinds.end() ? TexKind::Plain : it->second;
}

void GlEmulationInstall() {
    EmulationState& e = s_emu.state;
    const char* ext = reinterpret_cast<const char*>(epoxy_glGetString(GL_EXTENSIONS));
    // Stored before DriverCanCarryEmulation runs, because that function searches this list for
    // extensions. A null string becomes an empty list.
    s_emu.driverExtensions = ext ? ext : "";
    e.installed = true;
    e.capable = DriverCanCarryEmulation();
    const char* hide = getenv("AMBER_GL_NO_EMULATION");
    // An unset variable, an empty one and exactly "0" leave the emulation visible; any other
    // value, "1" for example, hides it. This overwrites the flag, so a call of
    // GlEmulationSetHidden has to come after the installation to last.
    e.hidden = hide && hide[0] && strcmp(hide, "0") != 0;
    ResetCombinerState(e.combiners);
    e.shaders = TextureShaderState{};
    // Must come last, since the string depends on the driver list, capable and hidden.
    BuildExtensionString();
}

bool GlEmulationActive() {
    return EmuVisible();
}

// Changes just the flag and the extension string. Combiner, shader and range settings are kept and
// count again once the emulation is shown. Rebuilding the string can invalidate a pointer obtained
// earlier from glGetString(GL_EXTENSIONS), so callers must fetch it again.
void GlEmulationSetHidden(bool hidden) {
    s_emu.state.hidden = hidden;
    BuildExtensionString();
}

// --- lookup by name ------------------------------------------------------------------------
void* GlGetProcAddress(const char* name) {
    struct Entry {
        const char* name;
        void* function;
    };
    // The names are string literals, which the defines in Gl.h do not rewrite, so each is paired
    // here with its function by hand. A new vendor entry point needs a row here as well as its
    // define.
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
    for (const Entry& entry : emulated) {
        if (strcmp(entry.name, name) == 0) return EmuVisible() ? entry.function : nullptr;
    }
    return SDL_GL_GetProcAddress(name);
}

// --- window-system calls -------------------------------------------------------------------
void* wglAllocateMemoryNV(GLsizei size, GLfloat, GLfloat, GLfloat priority) {
    // The priority test is written as a negated range so that NaN, which fails every comparison,
    // is refused too. The two frequencies are accepted and ignored.
    if (!EmuVisible() || size <= 0 || !(priority >= 0.0f && priority <= 1.0f)) return nullptr;
    // Rounds up to whole blocks of 4096, because aligned_alloc wants a size that is a multiple of
    // the alignment: 5000 becomes 8192, and 4096 stays 4096.
    size_t rounded = (size_t(size) + 4095u) & ~size_t(4095u);
    void* block = aligned_alloc(4096, rounded);
    // Recorded for two uses: RangeMemoryOfOneKind tests ranges against it, and wglFreeMemoryNV
    // frees only what it finds here.
    if (block) s_rangeAllocations.push_back({static_cast<const char*>(block), size_t(size)});
    return block;
}

// Takes just the exact start address of a recorded block; another pointer is ignored and not
// passed to free. Visibility is not checked, so a block allocated before the emulation was hidden
// can still be released.
void wglFreeMemoryNV(void* pointer) {
    if (!pointer) return;
    for (size_t i = 0; i < s_rangeAllocations.size(); ++i) {
        if (s_rangeAllocations[i].begin == pointer) {
            s_rangeAllocations.erase(s_rangeAllocations.begin() + long(i));
            free(pointer);
            // Leaves at once, since the erase has shifted the later entries and the index no
            // longer fits them.
            return;
        }
    }
}

int wglSwapIntervalEXT(int interval) {
    // SDL answers 0 for success, so the comparison turns that into 1 for the caller and a failure
    // into 0.
    return SDL_GL_SetSwapInterval(interval) == 0;
}

// --- vertex array range -----------------------------------------------------------------
void GLAPIENTRY amberVertexArrayRangeNV(GLsizei length, const void* pointer) {
    EmulationState& e = s_emu.state;
    // A null pointer or a length of zero or less clears both fields together, so a stored pointer
    // always has a positive length. The enable flag is separate and stays as it was.
    if (!pointer || length <= 0) {
        e.rangePointer = nullptr;
        e.rangeLength = 0;
        return;
    }
    e.rangePointer = pointer;
    e.rangeLength = length;
}

// Client arrays are read at draw time, so there is nothing to flush.
void GLAPIENTRY amberFlushVertexArrayRangeNV() {}

// --- core calls ------------------------------------------------------------------------------
void GLAPIENTRY amberEnable(GLenum cap) {
    // While the emulation is hidden, the vendor names go to the driver like any other, and the
    // driver decides whether it knows them.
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
        s_emu.state.rangeEnabled = true;
    else
        epoxy_glEnableClientState(array);
}

void GLAPIENTRY amberDisableClientState(GLenum array) {
    if (EmuVisible() && array == GL_VERTEX_ARRAY_RANGE_NV)
        s_emu.state.rangeEnabled = false;
    else
        epoxy_glDisableClientState(array);
}

void GLAPIENTRY amberGetIntegerv(GLenum pname, GLint* data) {
    if (EmuVisible()) {
        if (QueryVendorInteger(pname, data)) return;
        if (pname == GL_MAX_TEXTURE_UNITS) {
            // The texture-shader hardware the program was made for has four units, and the
            // program resets exactly that many.
            epoxy_glGetIntegerv(pname, data);
            // This is an upper limit only: a driver that reports 8 units is cut to kShaderUnits,
            // while one that reports fewer keeps its own figure.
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
    const EmulationState& e = s_emu.state;
    // The constant colours have four components, so they are answered apart from the single values
    // of QueryVendorInteger. The caller's array needs room for four floats.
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
    EmulationState& e = s_emu.state;
    // An error of the emulation goes out before the driver's. Each call returns one error, so a
    // loop that runs until GL_NO_ERROR empties both sources.
    if (e.pendingError != GL_NO_ERROR) {
        GLenum error = e.pendingError;
        e.pendingError = GL_NO_ERROR;
        return error;
    }
    return epoxy_glGetError();
}

const GLubyte* GLAPIENTRY amberGetString(GLenum name) {
    // The returned pointer belongs to the stored string and holds until that string is rebuilt.
    // Before installation the driver's own string is returned.
    if (name == GL_EXTENSIONS && s_emu.state.installed)
        return reinterpret_cast<const GLubyte*>(s_emu.state.extensions.c_str());
    return epoxy_glGetString(name);
}

// --- texture environment: the texture-shader target ------------------------------------
namespace {
// Common end of the four glTexEnv forms for the texture-shader target. Exactly one of ivalue and
// fvalue is non-null, and vector says whether it points to a whole array or to one number. The
// setting goes to the unit active at the call, and a refused value leaves that unit unchanged.
void SetShaderParam(GLenum pname, const GLint* ivalue, const GLfloat* fvalue, bool vector) {
    int unit = ActiveTextureUnit();
    if (unit < 0 || unit >= kShaderUnits) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    TextureShaderUnit& u = s_emu.state.shaders.unit[unit];
    // Reads the first value whatever the name is. Enum values are small enough for a float to hold
    // exactly, so the float forms lose nothing in the conversion.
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
        // The input must be a stage before this one. With unit 2 active, GL_TEXTURE0 and
        // GL_TEXTURE1 are accepted and GL_TEXTURE2 is an error; unit 0 has no earlier stage to
        // name.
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
        for (int i = 0; i < 4; ++i) u.offsetMatrix[i] = fvalue ? fvalue[i] : float(ivalue[i]);
        // The matrix holds numbers handed to the program rather than a choice of program, so the
        // change is announced through this counter. The eye vector below does the same.
        ++s_emu.state.uniformVersion;
        break;
    case GL_CONST_EYE_NV:
        if (!vector) { // three values: only the vector forms carry them
            EmuSetError(GL_INVALID_ENUM);
            return;
        }
        for (int i = 0; i < 3; ++i) u.constEye[i] = fvalue ? fvalue[i] : float(ivalue[i]);
        ++s_emu.state.uniformVersion;
        break;
    case GL_OFFSET_TEXTURE_SCALE_NV:
        // Scale and bias are just stored: the operations that use them, the two offset operations
        // with SCALE in their names, are not among those the programs carry.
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

bool ShaderTarget(GLenum target) {
    return target == GL_TEXTURE_SHADER_NV && EmuVisible();
}
} // namespace

// The address of the parameter serves as an array of one element. Passing false for vector keeps
// the matrix and eye cases from reading beyond it.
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

void GLAPIENTRY amberGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
    // Asks the driver about other targets. For the shader target only the three enum settings are
    // answered; any other name records GL_INVALID_ENUM and leaves params untouched.
    if (!ShaderTarget(target)) {
        epoxy_glGetTexEnviv(target, pname, params);
        return;
    }
    int unit = ActiveTextureUnit();
    if (unit < 0 || unit >= kShaderUnits) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    const TextureShaderUnit& u = s_emu.state.shaders.unit[unit];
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
    // The two array settings are copied here, three floats for the eye and four for the matrix,
    // because the integer query below carries a single value.
    if (ShaderTarget(target) && (pname == GL_OFFSET_TEXTURE_MATRIX_NV || pname == GL_CONST_EYE_NV)) {
        int unit = ActiveTextureUnit();
        if (unit >= 0 && unit < kShaderUnits) {
            const TextureShaderUnit& u = s_emu.state.shaders.unit[unit];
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
        // Starts at zero so that a query refused by amberGetTexEnviv still gives a defined result:
        // the error is recorded and the caller reads 0.
        GLint v = 0;
        amberGetTexEnviv(target, pname, &v);
        *params = float(v);
        return;
    }
    epoxy_glGetTexEnvfv(target, pname, params);
}

// --- HILO and DSDT textures: signed / unsigned two-channel textures of the driver ------------
void GLAPIENTRY amberTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                GLsizei height, GLint border, GLenum format, GLenum type,
                                const void* pixels) {
    GLenum binding = BindingQueryFor(target);
    GLint name = 0;
    // Level 0 alone decides the kind of a texture, so the bound name is not looked up for the
    // smaller levels.
    if (binding && level == 0) epoxy_glGetIntegerv(binding, &name);
    if (!EmuVisible() || !IsHiloOrDsdtFormat(GLenum(internalformat))) {
        // Runs even while the emulation is hidden. A texture first loaded as HILO and then loaded
        // again as RGBA would otherwise keep its old kind.
        if (level == 0) SetTextureKind(GLuint(name), TexKind::Plain);
        epoxy_glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
        return;
    }
    GLenum f = GLenum(internalformat);
    // DSDT is the starting choice, with two signed 8-bit channels; the branches below replace it
    // for the HILO formats, which have two 16-bit channels, unsigned or signed.
    TexKind kind = TexKind::Dsdt;
    GLint driverFormat = GL_RG8_SNORM;
    if (f == GL_HILO_NV || f == GL_HILO16_NV) {
        kind = TexKind::Hilo;
        driverFormat = GL_RG16;
    } else if (f == GL_SIGNED_HILO_NV || f == GL_SIGNED_HILO16_NV) {
        kind = TexKind::SignedHilo;
        driverFormat = GL_RG16_SNORM;
    }
    // The driver is given the vendor's two-channel client formats as GL_RG. The component type and
    // the pixels pass unchanged, so the data is not converted here.
    GLenum clientFormat = (format == GL_HILO_NV || format == GL_DSDT_NV) ? GL_RG : format;
    if (level == 0) SetTextureKind(GLuint(name), kind);
    epoxy_glTexImage2D(target, level, driverFormat, width, height, border, clientFormat, type, pixels);
}

void GLAPIENTRY amberDeleteTextures(GLsizei n, const GLuint* textures) {
    // GL may hand a deleted name out again, and a new texture must not inherit the old kind. A
    // null array skips the loop, and the driver still receives the call.
    for (GLsizei i = 0; i < n && textures; ++i) SetTextureKind(textures[i], TexKind::Plain);
    epoxy_glDeleteTextures(n, textures);
}

// --- attribute stack: the vendor enables travel with GL_ENABLE_BIT --------------------------
void GLAPIENTRY amberPushAttrib(GLbitfield mask) {
    const EmulationState& e = s_emu.state;
    // Frames beyond our depth are not tracked; GL itself stops far earlier.
    if (s_emu.attribDepth < int(sizeof(s_emu.attribStack) / sizeof(s_emu.attribStack[0]))) {
        AttribFrame& f = s_emu.attribStack[s_emu.attribDepth++];
        f.combiners = e.combiners.enabled;
        f.shaders = e.shaders.enabled;
        f.range = e.rangeEnabled;
        f.restore = (mask & (GL_ENABLE_BIT | GL_TEXTURE_BIT)) != 0;
        f.texture = (mask & GL_TEXTURE_BIT) != 0;
        // The full settings are copied only when the mask asks for them; a push with GL_ENABLE_BIT
        // alone brings back the enables and leaves other changes made since.
        if (f.texture) {
            f.combinerState = e.combiners;
            f.shaderState = e.shaders;
        }
    } else {
        ++s_emu.untrackedPushes;
    }
    epoxy_glPushAttrib(mask);
}

void GLAPIENTRY amberPopAttrib() {
    EmulationState& e = s_emu.state;
    // Untracked frames were pushed last, so they are popped first. With 33 pushes, the first pop
    // just lowers this counter and the second takes the top tracked frame.
    if (s_emu.untrackedPushes > 0) {
        --s_emu.untrackedPushes;
    } else if (s_emu.attribDepth > 0) {
        // The reference stays good after the depth is lowered, because the slot is not written
        // again until the next push.
        const AttribFrame& f = s_emu.attribStack[--s_emu.attribDepth];
        if (f.texture) {
            e.combiners = f.combinerState;
            e.shaders = f.shaderState;
            ++e.uniformVersion; // constant colours and offset matrices may have changed back
        }
        if (f.restore) {
            e.combiners.enabled = f.combiners;
            e.shaders.enabled = f.shaders;
        }
    }
    epoxy_glPopAttrib();
}

void GLAPIENTRY amberUseProgram(GLuint program) {
    EmulationState& e = s_emu.state;
    if (e.compilingList) {
        // Recorded, not executed: what is bound changes only when the list is called.
        e.listBindsProgram = true;
        epoxy_glUseProgram(program);
        return;
    }
    e.appProgram = program;
    // The driver is about to replace whatever generated program was bound. A value left here would
    // claim that program is still in use.
    e.boundEmulated = 0;
    epoxy_glUseProgram(program);
}

// --- draws ------------------------------------------------------------------------------
void GLAPIENTRY amberBegin(GLenum mode) {
    // Has to come before glBegin, since GL does not allow a change of program between glBegin and
    // glEnd.
    PrepareDraw();
    epoxy_glBegin(mode);
}

void GLAPIENTRY amberDrawArrays(GLenum mode, GLint first, GLsizei count) {
    PrepareDraw();
    epoxy_glDrawArrays(mode, first, count);
}

void GLAPIENTRY amberDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    PrepareDraw();
    epoxy_glDrawElements(mode, count, type, indices);
}

void GLAPIENTRY amberDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                       const void* indices) {
    PrepareDraw();
    epoxy_glDrawRangeElements(mode, start, end, count, type, indices);
}

// --- display lists ------------------------------------------------------------------------
namespace {
// After a list that binds a program of the application, that program is the bound one.
void ResyncProgramAfterList(GLuint list) {
    // This test matters for correctness as well as speed. After a list without programs, the
    // current program may be a generated one bound by PrepareDraw, and reading it back would
    // record it as the application's own.
    if (!s_emu.listsWithPrograms.count(list)) return;
    EmulationState& e = s_emu.state;
    GLint current = 0;
    epoxy_glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    e.appProgram = GLuint(current);
    e.boundEmulated = 0;
}

GLuint ListId(GLenum type, const void* lists, GLsizei i) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return static_cast<const GLubyte*>(lists)[i];
    case GL_BYTE:
        // A negative offset wraps to a large unsigned number, and adding the list base wraps it
        // back: with a base of 100, an entry of -1 means list 99.
        return GLuint(static_cast<const GLbyte*>(lists)[i]);
    case GL_UNSIGNED_SHORT:
        return static_cast<const GLushort*>(lists)[i];
    case GL_SHORT:
        return GLuint(static_cast<const GLshort*>(lists)[i]);
    case GL_UNSIGNED_INT:
        return static_cast<const GLuint*>(lists)[i];
    case GL_INT:
        return GLuint(static_cast<const GLint*>(lists)[i]);
    default:
        return 0; // the driver reports the type; other forms bind no program of ours
    }
}
} // namespace

void GLAPIENTRY amberNewList(GLuint list, GLenum mode) {
    EmulationState& e = s_emu.state;
    // Calls that GL will refuse go through unchanged and leave our fields alone, so a nested
    // glNewList does not disturb the list being compiled.
    if (e.compilingList || list == 0 || (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE)) {
        epoxy_glNewList(list, mode); // the driver reports the error
        return;
    }
    e.compilingList = list;
    e.executeAfterCompile = mode == GL_COMPILE_AND_EXECUTE;
    e.listBindsProgram = false;
    // The driver is told to compile only, even for GL_COMPILE_AND_EXECUTE. amberEndList runs the
    // list afterwards through amberCallList, so that PrepareDraw comes before the drawing.
    epoxy_glNewList(list, GL_COMPILE);
}

void GLAPIENTRY amberEndList() {
    EmulationState& e = s_emu.state;
    const GLuint list = e.compilingList;
    // Called even when no list is open, so that the driver reports the unmatched glEndList.
    epoxy_glEndList();
    if (!list) return;
    // Cleared before the list is called below; while it is set, amberCallList takes itself to be
    // inside a compilation and skips the program check.
    e.compilingList = 0;
    // A list compiled again under the same number may no longer bind a program, so the old mark is
    // removed as well as set.
    if (e.listBindsProgram)
        s_emu.listsWithPrograms.insert(list);
    else
        s_emu.listsWithPrograms.erase(list);
    if (e.executeAfterCompile) amberCallList(list);
}

void GLAPIENTRY amberCallList(GLuint list) {
    PrepareDraw();
    epoxy_glCallList(list);
    // Inside a compilation the call is just recorded and has bound nothing yet, so there is no new
    // program to read back.
    if (!s_emu.state.compilingList) ResyncProgramAfterList(list);
}

void GLAPIENTRY amberCallLists(GLsizei n, GLenum type, const void* lists) {
    PrepareDraw();
    epoxy_glCallLists(n, type, lists);
    // With no marked list, no entry can have changed the program, which saves the query of the
    // base and the walk through the array.
    if (s_emu.state.compilingList || s_emu.listsWithPrograms.empty() || !lists) return;
    GLint base = 0;
    epoxy_glGetIntegerv(GL_LIST_BASE, &base);
    // GL adds the base to each entry, and the marks are kept under the final numbers. Several
    // marked lists in one call are harmless: each reads back the same program, the one bound after
    // the last list.
    for (GLsizei i = 0; i < n; ++i) ResyncProgramAfterList(GLuint(base) + ListId(type, lists, i));
}
