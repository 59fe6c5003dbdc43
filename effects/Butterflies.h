#pragma once
// Ambient butterflies, storm swarms and rain around the viewer.

// The rain setting of "data\map.ini" (read with the sky images).
extern int g_rain;

void InitButterflies();
void ReleaseButterflies();
void ReleaseRain();
void DrawAmbientButterflies();
void DrawRain();
