// The GL helpers the texture loaders share: mipmaps, compression choice, parameters.
#include "textures/TexturesGl.h"

#include "platform/gl/Gl.h"
#include "render/Caps.h"

// Answers capability questions from the GLCaps flags and wraps three pixel calls so that they
// treat images in memory as tightly packed. Each wrapper holds a PackedPixels object while it
// runs, which saves the pixel-store state, changes it and restores it on return.
bool HasTextureCompression() {
    return GLCaps.textureCompression;
}
bool HasTextureShader() {
    return GLCaps.textureShader;
}
bool HasGenerateMipmap() {
    return GLCaps.generateMipmap;
}

namespace {
// GL aligns rows to 4 bytes by default, so a 5-pixel RGB row of 15 bytes would be read as 16 and
// skew the picture.
struct PackedPixels {
    PackedPixels() {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    ~PackedPixels() { glPopClientAttrib(); }
};
} // namespace

int BuildMipmapsPacked(int internalFormat, int width, int height, unsigned int format, const void* pixels) {
    // The object needs a name: an unnamed temporary would restore the old state before the next
    // line ran.
    PackedPixels packed;
    return gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

int ScaleImagePacked(unsigned int format, int sw, int sh, const void* src, int dw, int dh, void* dst) {
    PackedPixels packed;
    return gluScaleImage(format, sw, sh, GL_UNSIGNED_BYTE, src, dw, dh, GL_UNSIGNED_BYTE, dst);
}

void TexImagePacked(int level, int internalFormat, int width, int height, unsigned int format,
                    unsigned int type, const void* pixels) {
    PackedPixels packed;
    glTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, 0, format, type, pixels);
}
