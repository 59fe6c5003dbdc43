#pragma once
// The `objects` group: the static world's models and textures, the grass tufts, the catalogue
// "data\static.dat", the terrain library's placement grid and "data\static.lst".
#include <cstdint>
#include <string>

bool GenerateObjects(const std::string& outDir, uint32_t seed);
