#pragma once
// Crosshair, fallback material, loading picture, minimap frame, hint symbol, maker's logo,
// grass light mask, rain drop, butterflies, the settings dialog's picture
// and the application icon.
#include <cstdint>
#include <string>

// Where the settings dialog and the window find their picture and icon.
constexpr const char* kDialogPicture = "Data\\Textures\\ui\\dialog.jpg";
constexpr const char* kAppIcon = "Data\\Textures\\ui\\icon.bmp";

bool GenerateHudImages(const std::string& outDir, uint32_t seed);
