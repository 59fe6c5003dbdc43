#pragma once
// Private to platform/gl: the key of a generated program -- everything about the vendor state
// and the vertex stage that changes the program's text -- and the three steps made with it:
// gathering it from the state (ProgramKey.cpp), writing its GLSL (ProgramSource.cpp) and
// finding or building its linked program (ProgramCache.cpp).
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

// How an emulated texture format is stored in the driver.
enum class TexKind : uint8_t { Plain, Hilo, SignedHilo, Dsdt };

// What a texture unit produces.
enum UnitSource : uint8_t {
    kSrcNone,
    kSrc1D,
    kSrc2D,
    kSrc3D,
    kSrcCube,
    kSrcOffset2D,
    kSrcDot,
    kSrcDotTex2D,
    kSrcReflectCube,
    kSrcDotTexCube,
    kSrcConstEyeReflectCube,
    kSrcDiffuseCube,
};

inline bool UsesPrevious(uint8_t s) {
    return s == kSrcOffset2D || s == kSrcDot || s == kSrcDotTex2D || s == kSrcReflectCube ||
           s == kSrcDotTexCube || s == kSrcConstEyeReflectCube || s == kSrcDiffuseCube;
}

inline bool IsCubeSource(uint8_t s) {
    return s == kSrcCube || s == kSrcReflectCube || s == kSrcDotTexCube || s == kSrcConstEyeReflectCube ||
           s == kSrcDiffuseCube;
}

inline bool IsReflectSource(uint8_t s) {
    return s == kSrcReflectCube || s == kSrcConstEyeReflectCube;
}

// Texture environment of a unit (texture shaders without combiners).
enum EnvMode : uint8_t { kEnvModulate, kEnvReplace, kEnvDecal, kEnvAdd, kEnvBlend, kEnvNone };

struct UnitKey {
    uint8_t source;
    uint8_t kind;      // TexKind of the texture the unit fetches
    uint8_t prevUnit;  // previous-texture input
    uint8_t prevKind;  // TexKind of that unit's texture
    uint8_t expandDot; // unsigned RGBA dot mapping is EXPAND_NORMAL
    uint8_t envMode;   // texture environment (texture shaders without combiners)
    uint8_t hasAlpha;  // texture has an alpha channel (for REPLACE / DECAL)
    uint8_t pad;
};

// Compared and hashed bytewise: every member is a fixed-size field, padding is explicit.
struct ProgramKey {
    uint8_t combiners;
    uint8_t shaders;
    uint8_t fog; // 0 off, 1 linear, 2 exp, 3 exp2
    uint8_t colorSum;
    uint8_t numGeneral;
    uint8_t colorSumClamp;
    uint8_t pad[2];
    uint32_t vertexStage; // 0: fixed-function vertex stage
    UnitKey unit[kShaderUnits];
    GeneralCombiner general[kMaxGeneralCombiners];
    CombinerInput final[7];
};

// One linked program of the cache, with its uniform locations and what it was last given.
struct Program {
    ProgramKey key;
    uint64_t hash;
    GLuint program;
    GLint cc0, cc1;
    GLint offset[kShaderUnits];
    GLint eye[kShaderUnits];
    unsigned uploadedVersion;
    // The vertex stage's uniform slots: locations (looked up on first use) and uploaded versions.
    std::vector<GLint> stageLocation;
    std::vector<unsigned> stageVersion;
};

// --- ProgramKey.cpp ---------------------------------------------------------------------------
// The key of the current vendor state (combiners, texture shaders, the texture units, fog);
// the caller sets vertexStage.
void GatherKey(ProgramKey& k);
uint64_t HashKey(const ProgramKey& k);

// --- ProgramSource.cpp ------------------------------------------------------------------------
// The GLSL 1.20 fragment shader of a key with combiners or texture shaders on.
std::string GenerateSource(const ProgramKey& k);

// --- ProgramCache.cpp -------------------------------------------------------------------------
// The program of a key, built (and kept) the first time the key is seen. Its `program` is 0
// when it did not compile or link (reported once).
Program* FindProgram(const ProgramKey& k);
// Gives the bound program the vendor uniforms (constant colours, offset matrices, constant
// eyes) when they changed since it last had them.
void UploadUniforms(Program& p);
struct VertexStageData;
// The vertex stage's uniforms whose values changed since this program last had them.
void UploadStageUniforms(Program& p, const VertexStageData& stage);
