#pragma once
// Sunlight on the terrain: the same brightness lights the land-cover texture (generator) and
// answers GetShading and the lit flag of placed objects (library).
#include <cstdint>
#include <vector>

// Towards the sun: the sky keeps it at (0, -301.17645, 130) from the viewer.
constexpr float kSunX = 0.0f, kSunY = -301.17645f, kSunZ = 130.0f;

// Per grid point of a size x size height field (world z, row = y): 1 where the sun is not
// hidden by higher ground in its direction, 0 in cast shadow.
std::vector<uint8_t> ComputeSunVisibility(const std::vector<float>& height, int size);

// Brightness 0 ... 255 of the ground at (x, y): ambient plus the sun's diffuse light, dimmed
// in cast shadow. 200 is flat open ground.
uint8_t ShadeGroundPoint(const std::vector<float>& height, int size, const std::vector<uint8_t>& sunVisible,
                         int x, int y);
