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

bool TextureTarget::MakeSmallerLevels(unsigned int texture, unsigned int target, int width, int height) {
    if (refused_ || !texture || width < 1 || height < 1) return false;
    if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
    if (!readFramebuffer_) glGenFramebuffers(1, &readFramebuffer_);
    // The blits honour the scissor; the levels are filled whole.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    // Only colour is blitted; the depth buffer stays for the next Bind.
    bool done = true;
    for (int level = 1, w = width, h = height; done && (w > 1 || h > 1); ++level) {
        const int w2 = w > 1 ? w / 2 : 1, h2 = h > 1 ? h / 2 : 1;
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(target), texture, level - 1);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(target), texture, level);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        done = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
               glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (done) glBlitFramebuffer(0, 0, w, h, 0, 0, w2, h2, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        w = w2, h = h2;
    }
    // The draw framebuffer draws into level 0 again, as Bind left it.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(target), texture, 0);
    Unbind();
    if (scissor) glEnable(GL_SCISSOR_TEST);
    return done;
}

void TextureTarget::Release() {
    if (readFramebuffer_) glDeleteFramebuffers(1, &readFramebuffer_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    *this = TextureTarget{};
}
