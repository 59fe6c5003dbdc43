// The attribute stack: the vendor enables travel with GL_ENABLE_BIT, the whole combiner and
// texture-shader settings with GL_TEXTURE_BIT, as the driver's own state does.
#include "platform/gl/EmulationState.h"

void GLAPIENTRY amberPushAttrib(GLbitfield mask) {
    EmulationState& e = Emu();
    AttribStack& stack = e.attrib;
    // Frames beyond our depth are not tracked; GL itself stops far earlier.
    if (stack.depth < int(sizeof(stack.frames) / sizeof(stack.frames[0]))) {
        AttribFrame& f = stack.frames[stack.depth++];
        f.combiners = e.combiners.enabled;
        f.shaders = e.shaders.enabled;
        f.range = e.range.enabled;
        f.restore = (mask & (GL_ENABLE_BIT | GL_TEXTURE_BIT)) != 0;
        f.texture = (mask & GL_TEXTURE_BIT) != 0;
        if (f.texture) {
            f.combinerState = e.combiners;
            f.shaderState = e.shaders;
        }
    } else {
        ++stack.untrackedPushes;
    }
    epoxy_glPushAttrib(mask);
}

void GLAPIENTRY amberPopAttrib() {
    EmulationState& e = Emu();
    AttribStack& stack = e.attrib;
    if (stack.untrackedPushes > 0) {
        --stack.untrackedPushes;
    } else if (stack.depth > 0) {
        const AttribFrame& f = stack.frames[--stack.depth];
        if (f.texture) {
            e.combiners = f.combinerState;
            e.shaders = f.shaderState;
            ++e.uniformVersion; // constant colours and offset matrices may have changed back
        }
        if (f.restore) {
            e.combiners.enabled = f.combiners;
            e.shaders.enabled = f.shaders;
        }
    }
    epoxy_glPopAttrib();
}
