#pragma once
// Boundary of the skeletal animation library.
#include <cstdarg>

typedef void (*AnimPrintf)(const char* format, ...);
typedef unsigned int (*AnimTextureLoader)(const char* path, int* alphaKind);
typedef unsigned int (*AnimNormalMapGenerator)(const char* name);
typedef unsigned int (*AnimHiloMapGenerator)(const char* name, bool negate);

// Initialises the library; hardware skinning is used when both flags are set.
bool InitOrbAnimationSubsystem(AnimPrintf print, bool hwSkinning, bool hwSkinningShadows,
                               AnimTextureLoader loadTexture, AnimNormalMapGenerator normalMap,
                               AnimHiloMapGenerator hiloMap);
// Developer test number and bump strength (0.1 .. 1) of the creature shading.
void SetAnimTestValue(int value);
void SetAnimBumpFactor(float factor);
