#pragma once
// Drawing straight into a texture: a framebuffer with the texture's level 0 as its colour and
// a depth buffer of its own, as precise as the window's (the first Bind asks, with the
// window's framebuffer bound). Copying a render out of the back buffer instead waits until
// everything queued before the copy is rasterised; a render into the texture is only queued.
//
// The GL names live as long as the context (like the textures drawn into); Release frees them
// while it is current.
class TextureTarget {
  public:
    // Binds the framebuffer drawing into `texture` (allocated, width x height at level 0) at
    // `target`: GL_TEXTURE_2D or one face of a cube map. False, with the window's framebuffer
    // bound, when the driver cannot draw into that texture; the caller then copies instead.
    bool Bind(unsigned int texture, unsigned int target, int width, int height);
    // Binds the window's framebuffer again.
    static void Unbind();
    // Fills levels 1 and down of `target` (GL_TEXTURE_2D or one face of a cube map, all levels
    // allocated, level 0 width x height) from level 0, each the linear halving of the one above,
    // as automatic mipmap generation makes them, for that face alone. The window's framebuffer
    // is bound afterwards. False, with nothing done, when the driver cannot draw into it.
    bool MakeSmallerLevels(unsigned int texture, unsigned int target, int width, int height);
    void Release();

  private:
    unsigned int framebuffer_ = 0, depth_ = 0;
    unsigned int readFramebuffer_ = 0; // the level halved, for MakeSmallerLevels
    unsigned int depthFormat_ = 0;
    int depthWidth_ = 0, depthHeight_ = 0;
    bool refused_ = false; // the driver refused once: copies from then on
};
