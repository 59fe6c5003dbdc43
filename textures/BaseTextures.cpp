#include "textures/BaseTextures.h"

#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "textures/EffectImages.h"
#include "textures/TextureRegistry.h"

#include <cstdio>

namespace {

void LoadInto(const char* path, unsigned int id) {
    LoadTexture(path, id);
}

bool LoadLandscapeTextures(int* rain) {
    LoadInto("Data\\Textures\\water.jpg", 3);
    LoadCloudTexture("Data\\Textures\\clouds.jpg", 4);
    LoadSquareTexture("Data\\Textures\\sun.jpg", 5, GL_RGB8);
    LoadInto("Data\\Textures\\glow.jpg", 6);
    char flare[64];
    for (int i = 1; i <= 4; ++i) {
        snprintf(flare, sizeof flare, "Data\\Textures\\Flares\\flare%d.jpg", i);
        LoadInto(flare, 6 + static_cast<unsigned int>(i));
    }
    LoadSquareTexture("data\\Textures\\skyboxpink\\5.jpg", 11, GL_RGB8);
    LoadSquareTexture("data\\Textures\\skyboxpink\\12.jpg", 13, GL_RGB8);
    LoadSquareTexture("data\\Textures\\skyboxpink\\34.jpg", 12, GL_RGB8);
    if (rain) ReadIniInt(*rain, "rain", "data\\map.ini");
    if (!LoadCausticsTextures(kCausticsFirstTexture)) return false;
    // Holds name 2 until the map preview replaces it; the path is registered already, so the
    // registry hands back the first load and name 2 stays free.
    LoadInto("Data\\Textures\\Flares\\flare1.jpg", 2);
    return true;
}

} // namespace

bool LoadBaseTextures(bool landscape, int* rain) {
    RefreshLoadingScreen("Loading textures . . .");
    RefreshLoadingScreen(nullptr);
    LoadInto("Data\\Textures\\pricel.jpg", 15);
    if (landscape && !LoadLandscapeTextures(rain)) return false;
    LoadInto("Data\\map_preview.jpg", 1);
    LoadInto("Data\\Textures\\floor.JPG", 17);
    return true;
}
