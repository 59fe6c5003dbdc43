// Display lists hold geometry only: our own program calls stay out of a list being compiled,
// and a call of a list draws through the program of the vendor state current at the call.
#include "platform/gl/EmulationState.h"

namespace {
// After a list that binds a program of the application, that program is the bound one.
void ResyncProgramAfterList(GLuint list) {
    if (!Emu().lists.withPrograms.count(list)) return;
    EmulationState& e = Emu();
    GLint current = 0;
    epoxy_glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    e.cache.appProgram = GLuint(current);
    e.cache.boundEmulated = 0;
}

GLuint ListId(GLenum type, const void* lists, GLsizei i) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return static_cast<const GLubyte*>(lists)[i];
    case GL_BYTE:
        return GLuint(static_cast<const GLbyte*>(lists)[i]);
    case GL_UNSIGNED_SHORT:
        return static_cast<const GLushort*>(lists)[i];
    case GL_SHORT:
        return GLuint(static_cast<const GLshort*>(lists)[i]);
    case GL_UNSIGNED_INT:
        return static_cast<const GLuint*>(lists)[i];
    case GL_INT:
        return GLuint(static_cast<const GLint*>(lists)[i]);
    default:
        return 0; // the driver reports the type; other forms bind no program of ours
    }
}
} // namespace

void GLAPIENTRY amberNewList(GLuint list, GLenum mode) {
    EmulationState& e = Emu();
    if (e.lists.compiling || list == 0 || (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE)) {
        epoxy_glNewList(list, mode); // the driver reports the error
        return;
    }
    e.lists.compiling = list;
    e.lists.executeAfterCompile = mode == GL_COMPILE_AND_EXECUTE;
    e.lists.bindsProgram = false;
    epoxy_glNewList(list, GL_COMPILE);
}

void GLAPIENTRY amberEndList() {
    EmulationState& e = Emu();
    const GLuint list = e.lists.compiling;
    epoxy_glEndList();
    if (!list) return;
    e.lists.compiling = 0;
    if (e.lists.bindsProgram)
        e.lists.withPrograms.insert(list);
    else
        e.lists.withPrograms.erase(list);
    if (e.lists.executeAfterCompile) amberCallList(list);
}

void GLAPIENTRY amberCallList(GLuint list) {
    PrepareDraw();
    epoxy_glCallList(list);
    if (!Emu().lists.compiling) ResyncProgramAfterList(list);
}

void GLAPIENTRY amberCallLists(GLsizei n, GLenum type, const void* lists) {
    PrepareDraw();
    epoxy_glCallLists(n, type, lists);
    if (Emu().lists.compiling || Emu().lists.withPrograms.empty() || !lists) return;
    GLint base = 0;
    epoxy_glGetIntegerv(GL_LIST_BASE, &base);
    for (GLsizei i = 0; i < n; ++i) ResyncProgramAfterList(GLuint(base) + ListId(type, lists, i));
}
