#include "environment/SkyBox.h"

// Not drawn yet: the frame shows the fog colour behind the terrain.
void DrawSkyBox(bool, bool) {}
void DrawClouds() {}
void DrawSunAndFlares() {}
