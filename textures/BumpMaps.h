#pragma once
// Bump mapping from grey height images: signed HILO maps for the texture shaders, unsigned
// RGBA normal maps for the creatures, the specular lookup and offset-noise textures, and
// flip-book animation of HILO sequences. Generated maps are cached beside their sources.
#include <string>

// HILO map of `name` (a .jpg height image; red is height). `factor` 0 reads `bumpfactor`
// (default 5); values below 0.1 become 0.1. Texture name, 0 on failure.
unsigned int GenBumpHILO(const char* name, bool negate, float factor);
// The form handed to the animation library (factor from the settings).
unsigned int GenBumpHILOForAnim(const char* name, bool negate);

// Unsigned RGBA normal map of `name`, mipmapped, cached as "<stem>_unm.cct".
unsigned int GenUnsignedNormalMap(const char* name);

// 256x256 luminance-alpha table: luminance s, alpha t^exponent.
unsigned int GenLookupTexture(float exponent);
// 256x256 DSDT map of random offsets scaled by amplitude.
unsigned int GenNoiseDSDTTexture(float amplitude);

// Advances and binds the current frame of an animated HILO sequence; `format` is a printf
// format with one int (e.g. "Data\\water\\n%4d.jpg"), blanks in the result become '0'.
// `table` holds `frameCount` texture names (0 = not yet made).
void SetAnimTex(const char* format, int frameCount, unsigned int* table, float* frameCounter, float speed,
                bool negate, float factor);

// Bytes of HILO and normal maps generated or loaded so far.
int GetHiloMemoryBytes();
void ResetHiloMemoryBytes();

// The gradient maths, on RGB height pixels (red used) of a power-of-two w x h image with
// wrap-around neighbours. HILO: two signed bytes per texel (HI, LO).
void ComputeHiloTexels(const unsigned char* rgb, int w, int h, bool negate, float factor, signed char* out);
// Normal map of one level from RGBA (red = height, alpha kept): 4 bytes per texel.
void ComputeNormalMapLevel(const unsigned char* rgba, int w, int h, float factor, unsigned char* out);

// HILO cache file name: "<name without last 4 chars>_hl.cct" (empty when it does not fit).
std::string HiloCacheName(const char* name);
