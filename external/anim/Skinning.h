#pragma once
// CPU skinning: bind-pose vertices blended by up to four bone matrices into the drawn vertices.
#include <cstdint>

#include "external/anim/Posing.h"

// The vertex the library draws from its vertex memory (44 bytes, no padding).
struct SkinnedVertex {
    float pos[3];
    float normal[3];
    float tangent[3]; // along increasing u, for the bump modes
    float uv[2];
};
static_assert(sizeof(SkinnedVertex) == 44);

// Bind-pose source, structure of arrays (3 floats per position/normal/tangent, 4 slots per vertex).
struct SkinSource {
    const float* pos;
    const float* normal;
    const float* tangent;
    const uint8_t* bone;
    const float* weight;
    int count;
};

// skin[b] = bone b's pose × its inverse bind pose. Writes pos and normal (and the tangent when
// asked) of out[0..count-1]; normals come out unit length.
void SkinVertices(const BoneXform* skin, const SkinSource& src, bool tangents, SkinnedVertex* out);
