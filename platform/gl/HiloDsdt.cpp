// HILO and DSDT textures: stored as the driver's two-channel (signed or unsigned) formats, with
// the emulated format of each texture name remembered for the generated programs.
#include "platform/gl/EmulationState.h"

namespace {

// Keep this list in step with the branches in amberTexImage2D: a format accepted here but not
// matched there is treated as DSDT.
bool IsHiloOrDsdtFormat(GLenum f) {
    return f == GL_HILO_NV || f == GL_HILO16_NV || f == GL_SIGNED_HILO_NV || f == GL_SIGNED_HILO16_NV ||
           f == GL_DSDT_NV || f == GL_DSDT8_NV;
}

// The six cube faces are consecutive enum values and share one binding. Zero means the target has
// no binding to look up here.
GLenum BindingQueryFor(GLenum target) {
    if (target == GL_TEXTURE_2D) return GL_TEXTURE_BINDING_2D;
    if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
        return GL_TEXTURE_BINDING_CUBE_MAP;
    return 0;
}

} // namespace

void SetTextureKind(GLuint name, TexKind kind) {
    if (kind == TexKind::Plain)
        Emu().textureKinds.erase(name);
    else
        Emu().textureKinds[name] = kind;
}

// Only special textures have an entry, so a missing one means Plain.
TexKind GetTextureKind(GLuint name) {
    auto it = Emu().textureKinds.find(name);
    return it == Emu().textureKinds.end() ? TexKind::Plain : it->second;
}

// The format stands in for the driver's own: HILO as RG16 (signed: RG16_SNORM), DSDT as RG8_SNORM.
void GLAPIENTRY amberTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                GLsizei height, GLint border, GLenum format, GLenum type,
                                const void* pixels) {
    GLenum binding = BindingQueryFor(target);
    GLint name = 0;
    // Level 0 alone decides the remembered kind, so uploads of other levels skip this query. It
    // reads the binding of the active texture unit, the one the upload goes to.
    if (binding && level == 0) epoxy_glGetIntegerv(binding, &name);
    if (!EmuVisible() || !IsHiloOrDsdtFormat(GLenum(internalformat))) {
        // A name that held HILO or DSDT data may be given an ordinary format later, and the old
        // kind must not outlive that.
        if (level == 0) SetTextureKind(GLuint(name), TexKind::Plain);
        epoxy_glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
        return;
    }
    GLenum f = GLenum(internalformat);
    // DSDT is the default and the branches below replace it for HILO. GL_SIGNED_HILO16_NV with
    // client format GL_HILO_NV, for example, becomes SignedHilo, stored as GL_RG16_SNORM and
    // uploaded as GL_RG.
    TexKind kind = TexKind::Dsdt;
    GLint driverFormat = GL_RG8_SNORM;
    if (f == GL_HILO_NV || f == GL_HILO16_NV) {
        kind = TexKind::Hilo;
        driverFormat = GL_RG16;
    } else if (f == GL_SIGNED_HILO_NV || f == GL_SIGNED_HILO16_NV) {
        kind = TexKind::SignedHilo;
        driverFormat = GL_RG16_SNORM;
    }
    // Core GL has no such client formats, so the pairs are described as two-channel data; the
    // component type passes through unchanged.
    GLenum clientFormat = (format == GL_HILO_NV || format == GL_DSDT_NV) ? GL_RG : format;
    if (level == 0) SetTextureKind(GLuint(name), kind);
    epoxy_glTexImage2D(target, level, driverFormat, width, height, border, clientFormat, type, pixels);
}

void GLAPIENTRY amberDeleteTextures(GLsizei n, const GLuint* textures) {
    // The driver may hand a deleted name out again, and a new texture must not inherit the old
    // kind.
    for (GLsizei i = 0; i < n && textures; ++i) SetTextureKind(textures[i], TexKind::Plain);
    epoxy_glDeleteTextures(n, textures);
}
