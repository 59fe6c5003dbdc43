#include "render/GlErrors.h"

#include "foundation/Log.h"
#include "platform/gl/Gl.h"

int DrainGLErrors(const char* label) {
    int count = 0;
    // Bounded: a lost context can report errors for ever.
    for (GLenum error = glGetError(); error != GL_NO_ERROR && count < 64; error = glGetError()) {
        const GLubyte* text = gluErrorString(error);
        ConsolePrintf("glGetError: %s: %s", text ? reinterpret_cast<const char*>(text) : "-",
                      label ? label : "");
        ++count;
    }
    return count;
}
