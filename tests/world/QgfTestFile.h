#pragma once
// QGF fixtures the world tests write themselves: a small model description turned into file
// bytes, with the offsets of its parts so tests can damage them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TestGeometry {
    std::vector<std::array<float, 6>> vertices; // x, y, z, nx, ny, nz
    std::vector<std::array<int, 4>> faces;      // v0, v1, v2, material
    std::vector<std::array<float, 2>> texCoords;
    std::vector<std::array<int, 3>> texFaces; // written when texCoords is neither empty nor vertices-sized
    int opaqueLength = 0;
};

struct TestMaterial {
    std::string texture;
    float opacity = 1.0f;
    bool standard = true;
    bool terminated = true; // false fills the name field to the record's end without a zero
};

struct TestLight {
    float x, y, z;
    uint8_t r, g, b;
    float inner, outer;
};

struct TestQgf {
    std::vector<TestGeometry> geometries;
    std::vector<TestMaterial> materials;
    bool materialChunk = true; // false: no material chunk at all
    std::vector<TestLight> lights;
    int auxiliaryRecords = 0;

    // Where things went in the last Build.
    mutable size_t tableOffset = 0;
    mutable std::vector<size_t> geometryOffsets;
    mutable size_t materialOffset = 0;
    mutable std::vector<size_t> lightOffsets;

    std::string Build() const;
};

// A unit quad (two faces) in the z = 0 plane with vertex-indexed texture coordinates.
TestGeometry QuadGeometry(float x0, float y0, float size, int material = 0);
// A box of the given extents centred on the origin (12 faces, vertex-indexed texture coordinates).
TestGeometry BoxGeometry(float sx, float sy, float sz, int material = 0);

void PutI32(std::string& out, int32_t v);
void PutF32(std::string& out, float v);
void PokeI32(std::string& bytes, size_t offset, int32_t v);
