#pragma once
// Sky box (data\Textures\skyboxpink\5.jpg, 12.jpg, 34.jpg), clouds, sun, glow and lens flares.
#include <cstdint>
#include <string>

// Fog colour the sky meets at the horizon, so sky, fog and far sea share one colour.
constexpr float kHorizonR = 0.4167f, kHorizonG = 0.5833f, kHorizonB = 0.8333f;

bool GenerateSkyImages(const std::string& outDir, uint32_t seed);
