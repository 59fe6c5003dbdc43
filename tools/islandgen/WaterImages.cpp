#include "tools/islandgen/WaterImages.h"

bool GenerateWaterImages(const std::string&, uint32_t) { return true; }
