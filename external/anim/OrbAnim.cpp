#include "external/anim/OrbAnim.h"

bool InitOrbAnimationSubsystem(AnimPrintf, bool, bool, AnimTextureLoader, AnimNormalMapGenerator,
                               AnimHiloMapGenerator) {
    return true;
}
void SetAnimTestValue(int) {}
void SetAnimBumpFactor(float) {}
