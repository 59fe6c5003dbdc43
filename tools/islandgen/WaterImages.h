#pragma once
// Water surface, sea floor, terrain detail, the caustics animation (SGI and JPEG frames) and
// the ripple animation; all tile in space, the animations also loop in time.
#include <cstdint>
#include <string>

constexpr int kCausticsFrames = 32;
constexpr int kRippleFrames = 32;

bool GenerateWaterImages(const std::string& outDir, uint32_t seed);
