#include "tools/islandgen/SkyImages.h"

bool GenerateSkyImages(const std::string&, uint32_t) { return true; }
