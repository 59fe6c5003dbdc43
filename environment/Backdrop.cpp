// The backdrop's depth range: behind the scene's ground at the far end, or left alone under it.
#include "environment/Backdrop.h"

#include "platform/gl/Gl.h"

void BeginBackdrop(Backdrop where) {
    if (where == Backdrop::BehindScene) glDepthRange(1.0, 1.0);
}

void EndBackdrop(Backdrop where) {
    if (where != Backdrop::BehindScene) return;
    glDepthRange(0.0, 1.0);
    ApplyState(kStateDepthTest | kStateDepthWrite | DepthFunc(kDepthLequal), BackdropDepthFields(where));
}
