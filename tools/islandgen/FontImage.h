#pragma once
// Data\Textures\font.jpg: the 16 x 11 glyph grid of the console font, white on black.
#include <cstdint>
#include <string>

constexpr int kFontImageSize = 256;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

bool GenerateFontImage(const std::string& outDir, uint32_t seed);
