#pragma once
// Texture-shader and register-combiner setups of the water effects. Each only sets state; the
// caller draws and afterwards switches texture shaders and combiners off.

// Distorted reflection: noise offsets on unit 0, the reflection looked up on unit 1.
void SetupWaterReflectionShader(unsigned int reflectionTexture, unsigned int noiseTexture);
// Sun glitter, shader half: animated water normal map on 0, N.L on 1, (N.L, N.H) lookup on 2.
void SetupBumpShaders();
// Sun glitter, combiner half: specular alpha times the glitter colour; fades the glitter toward
// 1 while the sun is clear of the ground; its strength follows the eye's height, and the fog
// factor fades it with distance (fog must be on).
void SetupCombinersForBumpMappingDecal(bool sunClear, float eyeZ);
// Bump-mapped reflective water of static objects: ripple map and reflect-cube-map lookup.
void SetupTexShaders_SHADER_BUMP_WATER(unsigned int cubeMapTexture);

// The glitter level (0..1) the combiner setup fades; the water surface reads it.
float GlitterLevel();
void SetGlitterLevel(float level);
// One fade step: towards 1 while the sun is clear of the ground, towards 0 otherwise.
float StepGlitterLevel(float level, bool sunClear, float frameTimeFactor);
// Glitter strength e for the viewer's height.
float GlitterStrength(float glitter, float eyeZ, float waterLevel);
// Forgets the first-use state (tests).
void ResetShaderSetupsForTest();
