// Framebuffers that draw into textures, for the renders made during the frame.
#include "render/TextureTarget.h"

#include "platform/gl/Gl.h"

namespace {
// The depth format of the window's framebuffer (bound when this is asked): with another
// precision the depth test would settle near-coincident surfaces differently from a render
// into the back buffer.
GLenum WindowDepthFormat() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits <= 16 ? GL_DEPTH_COMPONENT16 : bits <= 24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT32;
}
} // namespace

bool TextureTarget::Bind(unsigned int texture, unsigned int target, int width, int height) {
    if (refused_ || !texture || width < 1 || height < 1) return false;
    if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
    if (!depth_) {
        glGenRenderbuffers(1, &depth_);
        depthFormat_ = WindowDepthFormat();
    }
    if (width != depthWidth_ || height != depthHeight_) {
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GLenum(depthFormat_), width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        depthWidth_ = width, depthHeight_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(target), texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        refused_ = true;
        Unbind();
        return false;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

void TextureTarget::Unbind() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

void TextureTarget::Release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    *this = TextureTarget{};
}
