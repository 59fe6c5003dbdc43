// Draining and printing of pending OpenGL errors at the fixed places.
#include "render/GlErrors.h"

#include "foundation/Log.h"
#include "platform/gl/Gl.h"

int DrainGLErrors(const char* label) {
    // Take every pending error before printing any: an error line refreshes the loading screen,
    // whose GL calls would otherwise read (and lose) the errors still queued.
    constexpr int kMaxErrors = 64; // bounded: a lost context can report errors for ever
    GLenum errors[kMaxErrors];
    int count = 0;
    for (GLenum error = glGetError(); error != GL_NO_ERROR && count < kMaxErrors; error = glGetError())
        errors[count++] = error;
    for (int i = 0; i < count; i++) {
        const GLubyte* text = gluErrorString(errors[i]);
        ConsolePrintf("glGetError: %s: %s", text ? reinterpret_cast<const char*>(text) : "-",
                      label ? label : "");
    }
    return count;
}
