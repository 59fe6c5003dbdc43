// Normal and HILO maps of the batches and the small textures the shaded modes share.
#include "external/anim/ModeTextures.h"

#include <cmath>
#include <cstdint>

#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"

namespace {

// Makes small shared textures and the bump maps of each batch on first request and hands out their
// GL ids. The shared ones stay in s_textures, where 0 means not made yet, and nothing here deletes
// them. Maps of a batch are kept in the DrawBatch beside a flag that says they were tried; where
// none came out, a flat texture stands in. Calls need a current GL context and may change the
// bound 2D texture.
constexpr float kSpecularExponent = 24.0f;

struct ModeTextureState {
    unsigned white = 0, flatNormal = 0, flatHilo = 0, lookup = 0;
};
ModeTextureState s_textures;

unsigned NewTexture(GLenum wrap) {
    GLuint t = 0;
    glGenTextures(1, &t);
    // Left bound on return; the callers' glTexImage2D relies on it.
    glBindTexture(GL_TEXTURE_2D, t);
    // The default minifying filter expects mipmaps, and with only level 0 uploaded the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrap));
    return t;
}

unsigned OneTexel(const uint8_t rgba[4]) {
    unsigned t = NewTexture(GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return t;
}

unsigned FlatNormal() {
    // Unpacked as 2c - 1 this is about (0, 0, 1), since 128 / 255 gives 0.004: straight out of the
    // surface.
    static const uint8_t up[4] = {128, 128, 255, 255};
    if (!s_textures.flatNormal) s_textures.flatNormal = OneTexel(up);
    return s_textures.flatNormal;
}

unsigned FlatHilo() {
    if (!s_textures.flatHilo) {
        const int8_t flat[2] = {0, 0};
        s_textures.flatHilo = NewTexture(GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_HILO_NV, 1, 1, 0, GL_HILO_NV, GL_BYTE, flat);
    }
    return s_textures.flatHilo;
}

} // namespace

std::string BumpSourceName(const std::string& texturePath) {
    if (texturePath.empty()) return {};
    size_t dot = texturePath.rfind('.');
    // "skin.tga" becomes "skin_bump.jpg"; without a dot rfind gives npos and the whole name is
    // kept.
    std::string bump = texturePath.substr(0, dot) + "_bump.jpg";
    return FsExists(bump.c_str()) ? bump : texturePath;
}

unsigned BatchNormalMap(DrawBatch& b) {
    const AnimLibrary& lib = AnimLib();
    if (!b.normalTried) {
        // Set before the attempt, so a failed or missing loader is not tried again on every draw.
        b.normalTried = true;
        std::string source = BumpSourceName(b.texturePath);
        if (lib.normalMap && !source.empty()) b.normalMap = lib.normalMap(source.c_str());
    }
    return b.normalMap ? b.normalMap : FlatNormal();
}

unsigned BatchHiloMap(DrawBatch& b) {
    const AnimLibrary& lib = AnimLib();
    if (!b.hiloTried) {
        b.hiloTried = true;
        std::string source = BumpSourceName(b.texturePath);
        if (lib.hiloMap && !source.empty()) b.hiloMap = lib.hiloMap(source.c_str(), false);
    }
    return b.hiloMap ? b.hiloMap : FlatHilo();
}

unsigned WhiteTexture() {
    static const uint8_t white[4] = {255, 255, 255, 255};
    if (!s_textures.white) s_textures.white = OneTexel(white);
    return s_textures.white;
}

unsigned LightLookupTexture() {
    if (s_textures.lookup) return s_textures.lookup;
    constexpr int kSize = 64;
    uint8_t texels[kSize * kSize * 2];
    for (int t = 0; t < kSize; ++t) {
        for (int s = 0; s < kSize; ++s) {
            float u = float(s) / float(kSize - 1), v = float(t) / float(kSize - 1);
            texels[(t * kSize + s) * 2] = uint8_t(u * 255.99f);
            // Row 60 has v = 60 / 63 = 0.952, whose 24th power is about 0.31, stored as 79; row 32
            // already stores 0. The factor 255.99 takes 1 to 255, where 256 would not fit the
            // byte.
            texels[(t * kSize + s) * 2 + 1] = uint8_t(std::pow(v, kSpecularExponent) * 255.99f);
        }
    }
    // Clamped, because repeating would let the linear filter mix the brightest edge with the
    // darkest.
    s_textures.lookup = NewTexture(GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, kSize, kSize, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                 texels);
    return s_textures.lookup;
}
