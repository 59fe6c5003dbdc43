#pragma once
#include "render/View.h"
// Ambient butterflies and the storm swarm around the viewer.
#include <cstdint>

#include "effects/Rain.h"

// The butterfly setting: on at start-up except in demo modes 2 and above.
extern int bBFlies;

// Start-up: both flocks (32 ambient butterflies, 2548 in the swarm) around (0, 0).
void InitButterflies();
void ReleaseButterflies();
// The ambient butterflies around the point 31 ahead of the viewer: their flight for this frame,
// then the "bf" pass's drawing of them.
void UpdateAmbientButterflies(const View& view);
void DrawAmbientButterflies(const View& view);

// The swarm: set up at a storm effect (the placed effects call this when its values change),
// then flown and drawn every frame the effect is near. The figure images are read at the first
// setup after InitButterflies.
void SetupSwarm(int x, int y, int z, float size);
void UpdateSwarm(const View& view);
void DrawSwarm(const View& view);
// The figure the swarm shows (-1 a cloud) and how many figures were read, for tests and tools.
int CurrentSwarmFigure();
// How often the swarm was set up so far (tests of the per-frame limits).
uint32_t SwarmSetupCount();
int SwarmFigureCount();

// Whether butterflies may be seen from here at all: the setting, the ground shown, and the
// viewer less than 48 above max(ground, water).
bool ButterfliesInReach(const View& view);

// The world's functional-object tests (buildings, caves), installed by the static world; with
// none installed there are no such objects.
using FunctionalObjectNearTest = bool (*)(float x, float y);
using FunctionalObjectInsideTest = bool (*)(float x, float y, float z);
void SetFunctionalObjectTests(FunctionalObjectNearTest near, FunctionalObjectInsideTest inside);
bool NearFunctionalObject(float x, float y);
bool InsideFunctionalObject(float x, float y, float z);

// The environment tool's settings in "data\map.ini": `rain` and `BFlies` are read into *rain and
// *butterflies (each unchanged when missing); the setters change the setting and write it back.
void ReadEnvironmentEffectSettings(int* rain, int* butterflies);
void SetRainSetting(int on);
void SetButterflySetting(int on);
