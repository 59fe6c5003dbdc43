#pragma once
// The fixed texture names: textures loaded at start-up into names of their own, so that loaders
// and drawers agree on them without passing ids around. One table for the whole program.

constexpr unsigned int kMapImageTexture = 1;        // "Data\map_preview.jpg" as it is
constexpr unsigned int kMapPreviewTexture = 2;      // the masked map preview (overlays, distant island)
constexpr unsigned int kWaterTexture = 3;           // "Data\Textures\water.jpg"
constexpr unsigned int kCloudTexture = 4;           // "Data\Textures\clouds.jpg"
constexpr unsigned int kSunGlowTexture = 5;         // "Data\Textures\sun.jpg"
constexpr unsigned int kGlowTexture = 6;            // "Data\Textures\glow.jpg" (also the blob shadow)
constexpr unsigned int kFlareFirstTexture = 7;      // 7 .. 10: "Data\Textures\Flares\flare1.jpg" .. 4
constexpr unsigned int kSkyTopTexture = 11;         // sky "5.jpg"
constexpr unsigned int kSkySides01Texture = 12;     // sky "34.jpg": the sides at 0 and 90 degrees
constexpr unsigned int kSkySides23Texture = 13;     // sky "12.jpg": the sides at 180 and 270 degrees
constexpr unsigned int kFontTexture = 14;           // "Data\Textures\font.jpg"
constexpr unsigned int kPricelTexture = 15;         // "Data\Textures\pricel.jpg"
constexpr unsigned int kDetailTexture = 16;         // the terrain's detail texture
constexpr unsigned int kSeaBedTexture = 17;         // "Data\Textures\floor.JPG"
constexpr unsigned int kLoadingTexture = 18;        // "data\textures\loading.jpg"
constexpr unsigned int kCausticsFirstTexture = 500; // 500 and on: one name per caustics frame
