#pragma once
// Writers of small skinned ".qgf" and ".qaf" files for the animation tests and benchmarks,
// field by field as external/anim/README.md describes them.
#include <cstdint>
#include <string>
#include <vector>

struct TestBone {
    std::string name;
    int parent;
    float rot[4]; // x y z w
    float pos[3];
};
struct TestSkinVertex {
    uint8_t bone[4];
    float weight[4];
};
struct TestKey {
    int frame;
    float rot[4];
    float pos[3];
};
struct TestModel {
    std::vector<TestBone> bones;
    std::vector<float> positions; // 3 per vertex
    std::vector<float> normals;   // 3 per vertex
    std::vector<int> faces;       // 3 per face (material 0)
    std::vector<float> uv;        // 2 per vertex (texture count = vertex count), may be empty
    std::vector<TestSkinVertex> skin;
    std::string texture;      // material texture name, empty for no material chunk
    int skinVertexCount = -1; // -1: the vertex count
    // Animation.
    int header[6] = {1, 0, 0, 1, 0, 0}; // bone count and key count filled in when left 0
    std::vector<std::vector<TestKey>> tracks;
};

std::vector<uint8_t> WriteTestQgf(const TestModel& m);
std::vector<uint8_t> WriteTestQaf(const TestModel& m);
// The two-bone arm: bone 0 at the origin, bone 1 at (1,0,0); vertices (0.5,0,0) on bone 0,
// (2,0,0) on bone 1, (1.5,0,0) half and half. Keys: frame 0 rest, frame 10 bone 1 turned 90
// degrees about z.
TestModel TwoBoneArm();
// A square facing the viewer (normal +z, u along +x) over most of the window, on one bone,
// textured with "skin.jpg".
TestModel FacingSquare();
// A grid "creature" of about `vertices` vertices on `bones` bones in a chain (benchmarks, draws).
TestModel ChainModel(int bones, int vertices, float size);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
