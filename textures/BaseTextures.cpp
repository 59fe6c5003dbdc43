// The fixed textures of start-up, each loaded into its fixed texture name.
#include "textures/BaseTextures.h"

#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "textures/EffectImages.h"
#include "textures/FixedTextures.h"
#include "textures/TextureRegistry.h"

#include <cstdio>

namespace {

void LoadInto(const char* path, unsigned int id) {
    LoadTexture(path, id);
}

bool LoadLandscapeTextures(int* rain) {
    LoadInto("Data\\Textures\\water.jpg", kWaterTexture);
    LoadCloudTexture("Data\\Textures\\clouds.jpg", kCloudTexture);
    LoadSquareTexture("Data\\Textures\\sun.jpg", kSunGlowTexture, GL_RGB8);
    LoadInto("Data\\Textures\\glow.jpg", kGlowTexture);
    char flare[64];
    for (int i = 1; i <= 4; ++i) {
        snprintf(flare, sizeof flare, "Data\\Textures\\Flares\\flare%d.jpg", i);
        LoadInto(flare, kFlareFirstTexture - 1 + static_cast<unsigned int>(i));
    }
    LoadSquareTexture("data\\Textures\\skyboxpink\\5.jpg", kSkyTopTexture, GL_RGB8);
    LoadSquareTexture("data\\Textures\\skyboxpink\\12.jpg", kSkySides23Texture, GL_RGB8);
    LoadSquareTexture("data\\Textures\\skyboxpink\\34.jpg", kSkySides01Texture, GL_RGB8);
    if (rain) ReadIniInt(*rain, "rain", "data\\map.ini");
    if (!LoadCausticsTextures(kCausticsFirstTexture)) return false;
    // Holds name 2 until the map preview replaces it; the path is registered already, so the
    // registry hands back the first load and name 2 stays free.
    LoadInto("Data\\Textures\\Flares\\flare1.jpg", kMapPreviewTexture);
    return true;
}

} // namespace

bool LoadBaseTextures(bool landscape, int* rain) {
    RefreshLoadingScreen("Loading textures . . .");
    RefreshLoadingScreen(nullptr);
    LoadInto("Data\\Textures\\pricel.jpg", kPricelTexture);
    if (landscape && !LoadLandscapeTextures(rain)) return false;
    LoadInto("Data\\map_preview.jpg", kMapImageTexture);
    LoadInto("Data\\Textures\\floor.JPG", kSeaBedTexture);
    return true;
}
