#include "environment/Fog.h"

float fog_r = 0.5f * 0.8333333f, fog_g = 0.7f * 0.8333333f, fog_b = 1.0f * 0.8333333f;
float g_fogColor[4] = {fog_r, fog_g, fog_b, 0.0f};
void ReadFogColour() {}
void WaterFogColour(float out[4]) {
    out[0] = 0.7f * fog_r;
    out[1] = 0.7f * fog_g;
    out[2] = 0.7f * fog_b;
    out[3] = 0.0f;
}
void SetLinearFog(float, float, const float*) {}
void DrawUnderWaterFog() {}
float DrawUnderWaterFogAt(float, float) {
    return 0.0f;
}
float UnderWaterFogFraction(float, double, double) {
    return 0.0f;
}
