#include "render/ShaderSetups.h"
void SetupWaterReflectionShader(unsigned int, unsigned int) {}
void SetupBumpShaders() {}
void SetupCombinersForBumpMappingDecal() {}
void SetupTexShaders_SHADER_BUMP_WATER(unsigned int) {}
float GlitterLevel() { return 0; }
void SetGlitterLevel(float) {}
float StepGlitterLevel(float level, bool, float) { return level; }
float GlitterStrength(float, float, float) { return 0; }
bool HasLodBias() { return false; }
void ResetShaderSetupsForTest() {}
