#pragma once
// The QGF geometry file as stored (OrbStaticModel) and its parser. The parser works on the
// file's bytes and has no other dependency, so it is also what the fuzz target runs. The file
// form is described in world/README.md.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kQgfChunkGeometry = 0xCCCC0000u;
constexpr uint32_t kQgfChunkAuxiliary = 0xCCCC0004u;
constexpr uint32_t kQgfChunkMaterials = 0xCCCC0006u;
constexpr uint32_t kQgfChunkLight = 0xCCCC0009u;

constexpr int kQgfHeaderBytes = 20;
constexpr int kQgfChunkEntryBytes = 12;
constexpr int kQgfGeometryHeaderBytes = 36;
constexpr int kQgfListHeaderBytes = 12;
constexpr int kQgfVertexBytes = 24;
constexpr int kQgfFaceBytes = 20;
constexpr int kQgfTexCoordBytes = 8;
constexpr int kQgfTexFaceBytes = 12;
constexpr int kQgfAuxiliaryBytes = 64;
constexpr int kQgfMaterialBytes = 184;
constexpr int kQgfLightBytes = 200;
constexpr int kQgfMaxGeometries = 512;

// Fields inside the material and light records.
constexpr int kQgfMaterialStandardOffset = 64;
constexpr int kQgfMaterialTextureOffset = 74;
constexpr int kQgfMaterialTextureBytes = kQgfMaterialBytes - 74; // the name must end inside the record
constexpr int kQgfMaterialOpacityOffset = 172;
constexpr int kQgfLightPositionOffset = 80;
constexpr int kQgfLightColourOffset = 156;
constexpr int kQgfLightInnerOffset = 188;
constexpr int kQgfLightOuterOffset = 192;

struct QgfVertex {
    float x, y, z;
    float nx, ny, nz;
};
struct QgfFace {
    int32_t v[3];
    int32_t material;
    int32_t unused;
};
struct QgfTexCoord {
    float u, v;
};
struct QgfTexFace {
    int32_t t[3];
};

struct QgfGeometry {
    uint8_t header[kQgfGeometryHeaderBytes];
    int32_t vertexCount, texCoordCount, faceCount;
    std::vector<uint8_t> opaque; // kept, never used
    std::vector<QgfVertex> vertices;
    std::vector<QgfFace> faces;
    std::vector<QgfTexCoord> texCoords;
    std::vector<QgfTexFace> texFaces; // only when texCoordCount is neither 0 nor vertexCount
};

struct QgfMaterial {
    uint8_t record[kQgfMaterialBytes];
    bool IsStandard() const { return record[kQgfMaterialStandardOffset] != 0; }
    float Opacity() const;
    // The texture name, or empty when it has no terminator inside its field.
    std::string TextureName() const;
    bool TextureNameTerminated() const;
};

struct QgfLight {
    uint8_t record[kQgfLightBytes];
    float X() const;
    float Y() const;
    float Z() const;
    uint8_t Red() const { return record[kQgfLightColourOffset]; }
    uint8_t Green() const { return record[kQgfLightColourOffset + 1]; }
    uint8_t Blue() const { return record[kQgfLightColourOffset + 2]; }
    float InnerRange() const;
    float OuterRange() const;
};

struct OrbStaticModel {
    std::vector<QgfGeometry> geometries; // at most 512
    std::vector<QgfMaterial> materials;
    std::vector<std::vector<uint8_t>> auxiliary; // 64-byte records, kept, never used
    std::vector<QgfLight> lights;

    // Reads the file (and marks it read-only, as the program always did). Failure for a file
    // that does not open (silently) or is damaged (with console lines).
    bool Read(const char* fileName);
};

// What the parser met; the reader turns these into console lines.
enum class QgfProblem {
    ShortHeader,       // header or chunk table outside the file: failure
    BadListHeader,     // a material or auxiliary chunk whose header or records leave the file: skipped
    BadLight,          // a light chunk outside the file: skipped
    BadGeometry,       // a geometry whose header or arrays leave the file: failure
    BadFaceIndex,      // a face or texture face indexing outside its arrays: failure
    TooManyGeometries, // more than 512: the first 512 are used
    UnterminatedName,  // a texture name without a terminator: the material gets no texture
};

struct QgfParseResult {
    bool ok = false;
    std::vector<QgfProblem> problems;
};

// Parses a whole file image into model.
QgfParseResult ParseQgf(const uint8_t* data, size_t size, OrbStaticModel* model);
