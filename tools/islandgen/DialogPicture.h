#pragma once
// The picture of the settings dialog, "data\dialog.jpg": the island at dusk seen from the sea.
#include <string>

#include "external/terrain/TerrainFiles.h"
#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/TerrainShape.h"

Image RenderDialogPicture(const IslandShape& shape, const CoverImage& cover);
bool WriteDialogPicture(const std::string& diskPath, const IslandShape& shape, const CoverImage& cover);
