#pragma once
// Private to platform/gl: everything the vendor-extension emulation owns, in one struct, and
// the few functions its modules share. Each part names the file that works on it.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gl/Gl.h"
#include "platform/gl/GlEmulation.h"
#include "platform/gl/ProgramKey.h"

// --- vendor state (Combiners.cpp, TextureShaders.cpp) ---------------------------------------

struct CombinerState {
    bool enabled = false;
    int numGeneral = 1;
    bool colorSumClamp = true;
    float constant0[4] = {0, 0, 0, 0};
    float constant1[4] = {0, 0, 0, 0};
    GeneralCombiner general[kMaxGeneralCombiners];
    CombinerInput final[7]; // A B C D E F G
};

struct TextureShaderUnit {
    GLenum operation = GL_NONE;
    GLenum previousInput = GL_TEXTURE0;
    GLenum unsignedDotMapping = GL_UNSIGNED_IDENTITY_NV;
    float offsetMatrix[4] = {1, 0, 0, 1};
    float offsetScale = 1.0f, offsetBias = 0.0f;
    float constEye[3] = {0, 0, -1};
};

struct TextureShaderState {
    bool enabled = false;
    TextureShaderUnit unit[kShaderUnits];
};

// --- vertex array range (VertexArrayRange.cpp) ----------------------------------------------

struct RangeAllocation {
    const char* begin;
    size_t size;
};

struct RangeState {
    bool enabled = false;
    const void* pointer = nullptr;
    GLsizei length = 0;
    std::vector<RangeAllocation> allocations; // blocks from wglAllocateMemoryNV
};

// --- attribute stack (AttribStack.cpp) ------------------------------------------------------

struct AttribFrame {
    bool combiners, shaders, range;
    bool restore; // pushed with GL_ENABLE_BIT or GL_TEXTURE_BIT (the range is client state and stays)
    bool texture; // pushed with GL_TEXTURE_BIT: the combiner and shader settings travel too
    CombinerState combinerState;
    TextureShaderState shaderState;
};

struct AttribStack {
    AttribFrame frames[32];
    int depth = 0;
    int untrackedPushes = 0; // frames beyond our depth, popped without a restore
};

// --- display lists (DisplayLists.cpp) -------------------------------------------------------

struct DisplayListState {
    GLuint compiling = 0; // list being compiled (0 none)
    bool executeAfterCompile = false;
    bool bindsProgram = false;               // the application bound a program inside it
    std::unordered_set<GLuint> withPrograms; // lists that bind an application program
};

// --- fences (Fences.cpp) --------------------------------------------------------------------

struct Fence {
    GLsync sync = nullptr; // null until the first SetFence: the name is not a fence yet
    bool signaled = true;
};

struct FenceState {
    std::unordered_map<GLuint, Fence> fences; // names handed out by GenFences
    GLuint nextName = 1;
};

// --- vertex stages of the program's own (VertexStage.cpp) -----------------------------------

constexpr size_t kMaxStageUniforms = 16;
struct StageUniform {
    std::string name;
    int count = 0;             // vec4 elements
    int setCount = 0;          // elements given by the last set (uploaded)
    std::vector<float> values; // count * 4
    unsigned version = 1;
};
struct VertexStageData {
    unsigned id = 0;
    GLuint shader = 0;
    std::vector<std::string> attributes; // bound to locations 1, 2, ...
    std::vector<StageUniform> uniforms;
};

struct VertexStageState {
    std::vector<std::unique_ptr<VertexStageData>> stages;
    unsigned nextId = 1;  // ids are never reused, so a cached program never meets a new stage
    unsigned current = 0; // the stage in use (0 fixed function)
};

// --- generated programs (ProgramCache.cpp, Draws.cpp) ---------------------------------------

struct ProgramCacheState {
    std::vector<std::unique_ptr<Program>> programs;
    Program* last = nullptr; // the program of the last draw: most draws repeat it
    GlEmulationStats stats = {};
    std::string lastSource;
    ProgramKey scratch;
    GLuint appProgram = 0;    // the program the application bound itself (StateTracking.cpp)
    GLuint boundEmulated = 0; // our program currently bound (0 none)
};

// --- the whole emulation --------------------------------------------------------------------

struct EmulationState {
    // Installation and the extension string (Install.cpp, Extensions.cpp).
    bool installed = false;
    bool capable = false; // the driver can carry the emulated names
    bool hidden = false;
    std::string driverExtensions;      // what the driver itself reports
    std::string extensions;            // what the program sees
    GLenum pendingError = GL_NO_ERROR; // for glGetError (Queries.cpp)

    CombinerState combiners;
    TextureShaderState shaders;
    unsigned uniformVersion = 0;        // bumped when constant colours, offset matrices or the eye change
    GLenum reportedOperations[32] = {}; // unemulated shader operations already warned about
    int reportedCount = 0;

    std::unordered_map<GLuint, TexKind> textureKinds; // HILO / DSDT textures (HiloDsdt.cpp)
    RangeState range;
    AttribStack attrib;
    DisplayListState lists;
    FenceState fences;
    VertexStageState stages;
    ProgramCacheState cache;
};

EmulationState& Emu();
// True when the emulation answers for vendor names (installed, capable and not hidden).
inline bool EmuVisible() {
    const EmulationState& e = Emu();
    return e.installed && e.capable && !e.hidden;
}
// Records an error for glGetError (the first one stays until read, as GL does).
void EmuSetError(GLenum error);
// True when the space-separated list holds the word.
bool HasExtensionWord(const std::string& list, const char* name);
// The extension string the program sees, from the driver's and the emulation's (Extensions.cpp).
void BuildExtensionString();
// Compiles one shader of ours; 0, with "Error: <what> does not compile: <log>" on stderr, when it
// does not.
GLuint CompileEmulationShader(GLenum type, const char* source, const char* what);

void ResetCombinerState(CombinerState& state);
// Remembers the emulated format of a texture name; Plain forgets it.
void SetTextureKind(GLuint name, TexKind kind);
TexKind GetTextureKind(GLuint name);
// GL_VERTEX_ARRAY_RANGE_VALID_NV: the range and the enabled arrays meet the extension's rules.
bool VertexArrayRangeValid();
// Answers for the vendor state names; false when the name is not ours (Queries.cpp).
bool QueryVendorInteger(GLenum pname, GLint* out);
// The texture unit glActiveTexture selected, from 0.
int ActiveTextureUnit();

// Called before every draw: binds the generated program for the current vendor state, or
// restores the application's own program when no vendor state is on (Draws.cpp).
void PrepareDraw();

VertexStageData* FindVertexStage(unsigned id);
// Drops the linked programs of a stage being deleted (ProgramCache.cpp).
void ForgetProgramsOfStage(unsigned stage);
