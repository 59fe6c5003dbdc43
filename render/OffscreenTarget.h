#pragma once
// A colour and depth target of its own for the load-time renders (sprite views, visibility
// views): bound while the object lives, so the window's size and contents play no part.
class OffscreenTarget {
  public:
    OffscreenTarget(int width, int height);
    // Binds the framebuffer that was bound before and frees the target.
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  private:
    unsigned int framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int previous_ = 0;
};
