#pragma once
// The one OpenGL header of the program: driver entry points through libepoxy, GLU, and the
// vendor extensions that platform/gl emulates on drivers without them.
//
// The emulation (GlEmulation.h) covers GL_NV_vertex_array_range, GL_NV_fence,
// GL_NV_register_combiners, GL_NV_texture_shader (with the HILO and DSDT texture formats),
// GL_NV_vertex_program (as a name: the driver runs our own GLSL vertex shaders, VertexStage.h) and
// WGL_EXT_swap_control. The names below route the calls the program makes through the
// emulation: the vendor functions themselves, and the core calls whose meaning the vendor
// state changes (enables, queries, texture environment, HILO/DSDT uploads, draws, which bind
// the generated fragment program). Everything else is plain epoxy.
//
// Setting the environment variable AMBER_GL_NO_EMULATION=1 (or calling
// GlEmulationSetHidden(true)) hides the emulation: the extension string and the lookup by name
// then show only what the driver itself has.
#include <epoxy/gl.h>
#include <GL/glu.h>

#ifndef GLAPIENTRY
#define GLAPIENTRY
#endif

// --- vendor entry points ---------------------------------------------------------------------
#undef glVertexArrayRangeNV
#undef glFlushVertexArrayRangeNV
#undef glGenFencesNV
#undef glDeleteFencesNV
#undef glSetFenceNV
#undef glTestFenceNV
#undef glFinishFenceNV
#undef glIsFenceNV
#undef glGetFenceivNV
#undef glCombinerParameterfvNV
#undef glCombinerParameterfNV
#undef glCombinerParameterivNV
#undef glCombinerParameteriNV
#undef glCombinerInputNV
#undef glCombinerOutputNV
#undef glFinalCombinerInputNV
#define glVertexArrayRangeNV amberVertexArrayRangeNV
#define glFlushVertexArrayRangeNV amberFlushVertexArrayRangeNV
#define glGenFencesNV amberGenFencesNV
#define glDeleteFencesNV amberDeleteFencesNV
#define glSetFenceNV amberSetFenceNV
#define glTestFenceNV amberTestFenceNV
#define glFinishFenceNV amberFinishFenceNV
#define glIsFenceNV amberIsFenceNV
#define glGetFenceivNV amberGetFenceivNV
#define glCombinerParameterfvNV amberCombinerParameterfvNV
#define glCombinerParameterfNV amberCombinerParameterfNV
#define glCombinerParameterivNV amberCombinerParameterivNV
#define glCombinerParameteriNV amberCombinerParameteriNV
#define glCombinerInputNV amberCombinerInputNV
#define glCombinerOutputNV amberCombinerOutputNV
#define glFinalCombinerInputNV amberFinalCombinerInputNV

void GLAPIENTRY amberVertexArrayRangeNV(GLsizei length, const void* pointer);
void GLAPIENTRY amberFlushVertexArrayRangeNV();
void GLAPIENTRY amberGenFencesNV(GLsizei n, GLuint* fences);
void GLAPIENTRY amberDeleteFencesNV(GLsizei n, const GLuint* fences);
void GLAPIENTRY amberSetFenceNV(GLuint fence, GLenum condition);
GLboolean GLAPIENTRY amberTestFenceNV(GLuint fence);
void GLAPIENTRY amberFinishFenceNV(GLuint fence);
GLboolean GLAPIENTRY amberIsFenceNV(GLuint fence);
void GLAPIENTRY amberGetFenceivNV(GLuint fence, GLenum pname, GLint* params);
void GLAPIENTRY amberCombinerParameterfvNV(GLenum pname, const GLfloat* params);
void GLAPIENTRY amberCombinerParameterfNV(GLenum pname, GLfloat param);
void GLAPIENTRY amberCombinerParameterivNV(GLenum pname, const GLint* params);
void GLAPIENTRY amberCombinerParameteriNV(GLenum pname, GLint param);
void GLAPIENTRY amberCombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                                     GLenum mapping, GLenum componentUsage);
void GLAPIENTRY amberCombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                                      GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDotProduct,
                                      GLboolean cdDotProduct, GLboolean muxSum);
void GLAPIENTRY amberFinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping,
                                          GLenum componentUsage);

// The window-system calls of the two extensions that live outside GL. Range memory comes from
// ordinary memory aligned to 4096 bytes; null for a size <= 0 or a priority outside [0, 1].
void* wglAllocateMemoryNV(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency, GLfloat priority);
void wglFreeMemoryNV(void* pointer);
// Swap interval of the current context (through SDL); true on success.
int wglSwapIntervalEXT(int interval);

// --- core calls routed through the emulation ---------------------------------------------
#undef glEnable
#undef glDisable
#undef glIsEnabled
#undef glEnableClientState
#undef glDisableClientState
#undef glGetIntegerv
#undef glGetBooleanv
#undef glGetFloatv
#undef glGetError
#undef glGetString
#undef glTexEnvi
#undef glTexEnvf
#undef glTexEnviv
#undef glTexEnvfv
#undef glGetTexEnviv
#undef glGetTexEnvfv
#undef glTexImage2D
#undef glDeleteTextures
#undef glPushAttrib
#undef glPopAttrib
#undef glUseProgram
#undef glBegin
#undef glDrawArrays
#undef glDrawElements
#undef glDrawRangeElements
#undef glDrawRangeElementsEXT
#undef glNewList
#undef glEndList
#undef glCallList
#undef glCallLists
#define glEnable amberEnable
#define glDisable amberDisable
#define glIsEnabled amberIsEnabled
#define glEnableClientState amberEnableClientState
#define glDisableClientState amberDisableClientState
#define glGetIntegerv amberGetIntegerv
#define glGetBooleanv amberGetBooleanv
#define glGetFloatv amberGetFloatv
#define glGetError amberGetError
#define glGetString amberGetString
#define glTexEnvi amberTexEnvi
#define glTexEnvf amberTexEnvf
#define glTexEnviv amberTexEnviv
#define glTexEnvfv amberTexEnvfv
#define glGetTexEnviv amberGetTexEnviv
#define glGetTexEnvfv amberGetTexEnvfv
#define glTexImage2D amberTexImage2D
#define glDeleteTextures amberDeleteTextures
#define glPushAttrib amberPushAttrib
#define glPopAttrib amberPopAttrib
#define glUseProgram amberUseProgram
#define glBegin amberBegin
#define glDrawArrays amberDrawArrays
#define glDrawElements amberDrawElements
#define glDrawRangeElements amberDrawRangeElements
#define glDrawRangeElementsEXT amberDrawRangeElements
#define glNewList amberNewList
#define glEndList amberEndList
#define glCallList amberCallList
#define glCallLists amberCallLists

void GLAPIENTRY amberEnable(GLenum cap);
void GLAPIENTRY amberDisable(GLenum cap);
GLboolean GLAPIENTRY amberIsEnabled(GLenum cap);
void GLAPIENTRY amberEnableClientState(GLenum array);
void GLAPIENTRY amberDisableClientState(GLenum array);
void GLAPIENTRY amberGetIntegerv(GLenum pname, GLint* data);
void GLAPIENTRY amberGetBooleanv(GLenum pname, GLboolean* data);
void GLAPIENTRY amberGetFloatv(GLenum pname, GLfloat* data);
GLenum GLAPIENTRY amberGetError();
const GLubyte* GLAPIENTRY amberGetString(GLenum name);
void GLAPIENTRY amberTexEnvi(GLenum target, GLenum pname, GLint param);
void GLAPIENTRY amberTexEnvf(GLenum target, GLenum pname, GLfloat param);
void GLAPIENTRY amberTexEnviv(GLenum target, GLenum pname, const GLint* params);
void GLAPIENTRY amberTexEnvfv(GLenum target, GLenum pname, const GLfloat* params);
void GLAPIENTRY amberGetTexEnviv(GLenum target, GLenum pname, GLint* params);
void GLAPIENTRY amberGetTexEnvfv(GLenum target, GLenum pname, GLfloat* params);
void GLAPIENTRY amberTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels);
void GLAPIENTRY amberDeleteTextures(GLsizei n, const GLuint* textures);
void GLAPIENTRY amberPushAttrib(GLbitfield mask);
void GLAPIENTRY amberPopAttrib();
void GLAPIENTRY amberUseProgram(GLuint program);
void GLAPIENTRY amberBegin(GLenum mode);
void GLAPIENTRY amberDrawArrays(GLenum mode, GLint first, GLsizei count);
void GLAPIENTRY amberDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void GLAPIENTRY amberDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                       const void* indices);
// Display lists hold geometry only: while one is compiled the emulation's own program calls
// stay out of it, and a call of a list draws through the program of the vendor state current
// at the call. GL_COMPILE_AND_EXECUTE compiles, then calls the list. Vendor state changed
// between glNewList and glEndList takes effect at once and is not recorded.
void GLAPIENTRY amberNewList(GLuint list, GLenum mode);
void GLAPIENTRY amberEndList();
void GLAPIENTRY amberCallList(GLuint list);
void GLAPIENTRY amberCallLists(GLsizei n, GLenum type, const void* lists);

// --- lookup by name ------------------------------------------------------------------------
// The program's loader resolves extension entry points by name through this: the emulated
// functions for the emulated names (unless hidden), the driver's otherwise; null when unknown.
void* GlGetProcAddress(const char* name);
