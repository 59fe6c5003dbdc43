#include "environment/SkyBox.h"
void DrawSkyBox(bool, bool) {}
void PlanarProjectionMatrix(const float*, const float*, float out[16]) { for (int i = 0; i < 16; ++i) out[i] = 0; }
void SkyBoxHorizon(float, float, bool, float* m, float* r) { *m = *r = 0; }
