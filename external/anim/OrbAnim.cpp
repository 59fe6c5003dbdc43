// Stand-in of the animation library until its loader and renderer land.
#include "external/anim/OrbAnim.h"

bool InitOrbAnimationSubsystem(AnimPrintf, bool, bool, AnimTextureLoader, AnimNormalMapGenerator,
                               AnimHiloMapGenerator) {
    return true;
}
void OrbAnimSetTestInt(int) {}
void OrbAnimSetBumpFactor(float) {}
