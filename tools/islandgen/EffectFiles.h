#pragma once
// The placed effects of the generated island and the pictures its butterfly swarms form:
// "data\partsys.lst" and "data\textures\bfly\figure0.jpg" ... figure3.jpg.
#include <cstdint>
#include <string>

#include "effects/PlacedEffects.h"
#include "tools/islandgen/ImageKit.h"

constexpr int kFigureImages = 4;

// Storms closer than this can both be within the swarm's distance of the viewer in one frame.
constexpr float kStormSpacing = 2.0f * kStormSwarmDistance;

// Figure `which` (0 the island's emblem, 1 a dinosaur's head, 2 a heart, 3 a spiral): 128 x 128,
// bright strokes on black, thin enough that the swarm's butterflies can fill them.
Image SwarmFigureImage(int which);

// Writes the figures and the effects list: a storm on the fly-through's route (when the camera
// group has written it) and one ahead of the walk start unless the route's is near, with a fire
// and a geyser beside it.
bool GenerateEffectFiles(const std::string& outDir, uint32_t seed);
