#pragma once
// Camera-facing textured squares for the rain and the particle effects, drawn from one vertex
// array per call.
#include <cstdint>
#include <vector>

#include "foundation/Math.h"

struct SpriteVertex {
    float x, y, z;
    float s, t;
    uint8_t r, g, b, a;
};
static_assert(sizeof(SpriteVertex) == 24, "interleaved vertex array of 24 bytes");

struct SpriteColour {
    uint8_t r, g, b, a;
};

// Right and up of the view for a view direction (z up; a straight-down view still works).
struct SpriteAxes {
    Vector3 right, up;
};
SpriteAxes CameraSpriteAxes(const Vector3& forward);

// Four corners of the square of half-size `half` around p, texture (0,0) .. (1,1).
void AppendSprite(std::vector<SpriteVertex>& out, const SpriteAxes& axes, const Vector3& p, float half,
                  SpriteColour colour);
// One GL_QUADS draw of the array with the current texture and blending.
void DrawSprites(const std::vector<SpriteVertex>& vertices);
