#pragma once
#include "render/View.h"
// Rain drops falling around the viewer.

// The rain setting: the `rain` key of "data\map.ini" (read with the sky images).
extern int g_rain;

constexpr int kRainDrops = 512;

// While it rains, 512 drops within 16 of the point 16 ahead of the viewer, falling 0.8 per frame
// step: UpdateRain moves them (the drops are made on the first rainy frame), DrawRain, the
// "rain" pass, draws each as a camera-facing square.
void UpdateRain(const View& view);
void DrawRain(const View& view);
void ReleaseRain();

// One drop kept inside the cube of half-size 16 around the centre, by whole steps of 32.
float WrapRainCoordinate(float value, float centre);
