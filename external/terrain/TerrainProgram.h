#pragma once
// The ground's own shading program. The fixed-function form of the same layers (cover
// modulated by white, detail added signed, linear fog) costs the software rasteriser about a
// third more per pixel: it interpolates four coordinates per unit and a colour, divides by q and
// works the fog out per pixel. The program reads the same texture-generation planes and fog
// parameters from the GL state, so the fixed-function path stays set up as the fallback.

// Compiles the programs (once; a driver without them leaves the fixed function in charge).
void CreateGroundPrograms();
void ReleaseGroundPrograms();
// Binds the program for these layers; false when there is none and fixed function draws.
bool BindGroundProgram(bool detail, bool fog);
void UnbindGroundProgram();
