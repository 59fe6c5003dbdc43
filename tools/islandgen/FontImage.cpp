#include "tools/islandgen/FontImage.h"

bool GenerateFontImage(const std::string&, uint32_t) { return true; }
