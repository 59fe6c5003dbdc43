#include "tools/islandgen/HudImages.h"

bool GenerateHudImages(const std::string&, uint32_t) { return true; }
