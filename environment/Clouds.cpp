#include "environment/Clouds.h"
void DrawClouds() {}
float CloudEdgeHeight(int, float, float) { return 0; }
float CloudEdgeOpacity(int) { return 0; }
