#pragma once
// What the texture loaders share about the GL side: the capabilities they depend on and
// uploads with tightly packed rows.

bool HasTextureCompression();
bool HasTextureShader();
bool HasGenerateMipmap();

// gluBuild2DMipmaps / gluScaleImage with pixel-store alignment 1 (our rows are packed tightly,
// which for RGB rows of 1 or 2 texels is not the default 4). Return the GLU result.
int BuildMipmapsPacked(int internalFormat, int width, int height, unsigned int format, const void* pixels);
int ScaleImagePacked(unsigned int format, int sw, int sh, const void* src, int dw, int dh, void* dst);
// glTexImage2D of one level, packed rows.
void TexImagePacked(int level, int internalFormat, int width, int height, unsigned int format,
                    unsigned int type, const void* pixels);
