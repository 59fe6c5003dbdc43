#include "effects/Butterflies.h"

int g_rain = 0;

void InitButterflies() {}
void ReleaseButterflies() {}
void ReleaseRain() {}
void DrawAmbientButterflies() {}
void DrawRain() {}
