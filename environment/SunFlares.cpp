#include "environment/SunFlares.h"
void DrawSunAndFlares() {}
float CompareAngels(float a, float b) { return a - b; }
bool SunVisible() { return false; }
bool SunClearOfGround() { return false; }
float SunGlowLevel() { return 0; }
void ResetSunState() {}
float FlareWeight(float, float) { return 0; }
float FlareSize(int) { return 0; }
void FlareColour(int, float, float rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0; }
