#pragma once
// The static objects' textures, painted in code: bark, fronds and leaves with their cut-out
// companions, thatch, planks, stone, lava, running water, glass, a fan and the torch flame.
#include <cstdint>
#include <string>

// Frames of the animated torch flame ("flame_anim0.jpg" ...).
constexpr int kFlameFrames = 8;

// Writes every object texture, the grass tuft texture and "anim_speed.ini" under outDir.
bool WriteObjectTextures(const std::string& outDir, uint32_t seed);
