#pragma once
// The QGF geometry file as the generator writes it: geometries with per-vertex texture
// coordinates, one material list, one chunk per light. Encoded field by field, little-endian.
#include <cstdint>
#include <string>
#include <vector>

struct QgfOutVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

struct QgfOutFace {
    int32_t v[3];
    int32_t material;
};

struct QgfOutGeometry {
    std::vector<QgfOutVertex> vertices;
    std::vector<QgfOutFace> faces;
    bool texCoords = true; // false writes T = 0 (no texture coordinates)
};

struct QgfOutMaterial {
    std::string texture; // file name relative to the model's folder; at most 97 characters
    bool standard = true;
    float opacity = 1.0f; // exactly 1 marks the material opaque
};

struct QgfOutLight {
    float x, y, z;
    uint8_t r, g, b;
    float inner, outer;
};

struct QgfOutModel {
    std::vector<QgfOutGeometry> geometries; // the first one is what a distant viewer sees
    std::vector<QgfOutMaterial> materials;
    std::vector<QgfOutLight> lights;
};

// The file's bytes. Empty when the model cannot be stored (a texture name that does not fit its
// field, a face index outside its geometry, more than 512 geometries).
std::string EncodeQgf(const QgfOutModel& model);
