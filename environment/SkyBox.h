#pragma once
// Sky box, cloud dome, sun and lens flares.

void DrawSkyBox(bool mirrored, bool fullHeight);
void DrawClouds();
void DrawSunAndFlares();
