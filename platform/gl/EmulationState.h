#pragma once
// Private to platform/gl: the state of the vendor-extension emulation, shared by its modules.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/Gl.h"

constexpr int kMaxGeneralCombiners = 8;
constexpr int kShaderUnits = 4; // texture-shader stages, like the hardware the program targets

// One input variable of a combiner: register, mapping, component usage.
struct CombinerInput {
    GLenum input;
    GLenum mapping;
    GLenum usage;
};

struct CombinerPortionOutput {
    GLenum abOutput, cdOutput, sumOutput;
    GLenum scale, bias;
    GLuint abDot, cdDot, muxSum; // full words: the state is hashed bytewise, no padding
};

struct GeneralCombiner {
    CombinerInput rgb[4];   // A B C D
    CombinerInput alpha[4]; // A B C D
    CombinerPortionOutput rgbOut, alphaOut;
};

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

// How an emulated texture format is stored in the driver.
enum class TexKind : uint8_t { Plain, Hilo, SignedHilo, Dsdt };

struct EmulationState {
    bool installed = false;
    bool capable = false; // the driver can carry the emulated names
    bool hidden = false;
    std::string extensions; // what the program sees
    GLenum pendingError = GL_NO_ERROR;

    CombinerState combiners;
    TextureShaderState shaders;

    // Vertex array range.
    bool rangeEnabled = false;
    const void* rangePointer = nullptr;
    GLsizei rangeLength = 0;

    unsigned uniformVersion = 0; // bumped when constant colours, offset matrices or the eye change

    unsigned vertexStage = 0; // the program's own vertex stage in use (0 fixed function)

    GLuint appProgram = 0;    // the program the application bound itself
    GLuint boundEmulated = 0; // our program currently bound (0 none)

    // Display list being compiled (0 none); whether it is to be called at glEndList, and
    // whether the application bound a program of its own inside it.
    GLuint compilingList = 0;
    bool executeAfterCompile = false;
    bool listBindsProgram = false;
};

EmulationState& Emu();
// True when the emulation answers for vendor names (installed, capable and not hidden).
inline bool EmuVisible() {
    const EmulationState& e = Emu();
    return e.installed && e.capable && !e.hidden;
}
// Records an error for glGetError (the first one stays until read, as GL does).
void EmuSetError(GLenum error);
// Compiles one shader of ours; 0, with "Error: <what> does not compile: <log>" on stderr, when it
// does not.
GLuint CompileEmulationShader(GLenum type, const char* source, const char* what);

void ResetCombinerState(CombinerState& state);
// Remembers the emulated format of a texture name; Plain forgets it.
void SetTextureKind(GLuint name, TexKind kind);
TexKind GetTextureKind(GLuint name);

// Called before every draw: binds the generated program for the current vendor state, or
// restores the application's own program when no vendor state is on.
void PrepareDraw();

// --- vertex stages of the program's own (VertexStage.cpp) ---------------------------------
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
VertexStageData* FindVertexStage(unsigned id);
// Drops the linked programs of a stage being deleted (FragmentProgram.cpp).
void ForgetProgramsOfStage(unsigned stage);
