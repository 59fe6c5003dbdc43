#pragma once
// Where the backdrop (the sky box, the cloud dome, the far sea) is drawn, and the depth state it
// draws with.
#include "render/StateBits.h"

// Underlay: first, with the depth test off, and the scene paints over it. BehindScene: after the
// opaque ground, at the far end of the depth range with the test on and no depth writes, so it
// fills only the pixels the ground left clear. Both give the same picture; BehindScene never
// shades a covered backdrop pixel (on a software rasteriser the sky was a fifth of the frame).
enum class Backdrop { Underlay, BehindScene };

// The depth bits a backdrop draw adds to its own state, and the fields they speak for.
constexpr StateBits BackdropDepthBits(Backdrop where) {
    return where == Backdrop::BehindScene ? kStateDepthTest | DepthFunc(kDepthLequal) : 0;
}
constexpr StateBits BackdropDepthFields(Backdrop where) {
    return where == Backdrop::BehindScene ? kStateDepthTest | kStateDepthWrite | kStateDepthFunc
                                          : kStateDepthTest;
}
// Begin moves the depth range to its far end for BehindScene (the cleared depth is 1, so
// less-or-equal passes only where nothing was drawn); End returns to the whole range with the
// base depth state (test on, writes on, less-or-equal). Neither does anything for Underlay.
void BeginBackdrop(Backdrop where);
void EndBackdrop(Backdrop where);
