#pragma once
// The one OpenGL header of the program: driver entry points through libepoxy, GLU, and the
// vendor extensions that platform/gl emulates on drivers without them.
//
// The emulation (GlEmulation.h) covers GL_NV_vertex_array_range, GL_NV_fence,
// GL_NV_register_combiners, GL_NV_texture_shader (with the HILO and DSDT texture formats),
// GL_NV_vertex_program (as a name: the driver runs our own GLSL vertex shaders, VertexStage.h) and
// WGL_EXT_swap_control.
//
// Setting the environment variable AMBER_GL_NO_EMULATION=1 (or calling
// GlEmulationSetHidden(true)) hides the emulation: the extension string and the lookup by name
// then show only what the driver itself has.
#include <epoxy/gl.h>
#include <GL/glu.h>

#ifndef GLAPIENTRY
#define GLAPIENTRY
#endif

// --- the names this header intercepts ------------------------------------------------------
// A call of a GL name in this table does not go to the driver directly: the macro sends it to
// the function beside it, in the platform/gl file named on the right, which keeps the
// emulated vendor state and then calls the driver itself (epoxy_gl...). Every GL name not in
// this table is plain epoxy. When a call behaves unlike the driver's, look its name up here.
// (epoxy defines each name as a macro of its own, hence the #undef before each row.)
//
//      GL name                   goes to                         file: why
// clang-format off
// vendor entry points: the emulated extensions themselves
#undef glVertexArrayRangeNV
#define glVertexArrayRangeNV      amberVertexArrayRangeNV      // VertexArrayRange: remembers the range
#undef glFlushVertexArrayRangeNV
#define glFlushVertexArrayRangeNV amberFlushVertexArrayRangeNV // VertexArrayRange: nothing to flush
#undef glGenFencesNV
#define glGenFencesNV             amberGenFencesNV             // Fences: fences on sync objects
#undef glDeleteFencesNV
#define glDeleteFencesNV          amberDeleteFencesNV          // Fences
#undef glSetFenceNV
#define glSetFenceNV              amberSetFenceNV              // Fences
#undef glTestFenceNV
#define glTestFenceNV             amberTestFenceNV             // Fences
#undef glFinishFenceNV
#define glFinishFenceNV           amberFinishFenceNV           // Fences
#undef glIsFenceNV
#define glIsFenceNV               amberIsFenceNV               // Fences
#undef glGetFenceivNV
#define glGetFenceivNV            amberGetFenceivNV            // Fences
#undef glCombinerParameterfvNV
#define glCombinerParameterfvNV   amberCombinerParameterfvNV   // Combiners: combiner state
#undef glCombinerParameterfNV
#define glCombinerParameterfNV    amberCombinerParameterfNV    // Combiners
#undef glCombinerParameterivNV
#define glCombinerParameterivNV   amberCombinerParameterivNV   // Combiners
#undef glCombinerParameteriNV
#define glCombinerParameteriNV    amberCombinerParameteriNV    // Combiners
#undef glCombinerInputNV
#define glCombinerInputNV         amberCombinerInputNV         // Combiners
#undef glCombinerOutputNV
#define glCombinerOutputNV        amberCombinerOutputNV        // Combiners
#undef glFinalCombinerInputNV
#define glFinalCombinerInputNV    amberFinalCombinerInputNV    // Combiners
// core calls whose meaning the vendor state changes
#undef glEnable
#define glEnable                  amberEnable                  // StateTracking: vendor caps are ours
#undef glDisable
#define glDisable                 amberDisable                 // StateTracking
#undef glIsEnabled
#define glIsEnabled               amberIsEnabled               // StateTracking
#undef glEnableClientState
#define glEnableClientState       amberEnableClientState       // StateTracking: the range is client state
#undef glDisableClientState
#define glDisableClientState      amberDisableClientState      // StateTracking
#undef glUseProgram
#define glUseProgram              amberUseProgram              // StateTracking: the application's program
#undef glGetIntegerv
#define glGetIntegerv             amberGetIntegerv             // Queries: vendor names, four units
#undef glGetBooleanv
#define glGetBooleanv             amberGetBooleanv             // Queries
#undef glGetFloatv
#define glGetFloatv               amberGetFloatv               // Queries: also constant colours
#undef glGetError
#define glGetError                amberGetError                // Queries: our errors first
#undef glGetString
#define glGetString               amberGetString               // Extensions: the extension string
#undef glTexEnvi
#define glTexEnvi                 amberTexEnvi                 // TextureShaders: GL_TEXTURE_SHADER_NV target
#undef glTexEnvf
#define glTexEnvf                 amberTexEnvf                 // TextureShaders
#undef glTexEnviv
#define glTexEnviv                amberTexEnviv                // TextureShaders
#undef glTexEnvfv
#define glTexEnvfv                amberTexEnvfv                // TextureShaders
#undef glGetTexEnviv
#define glGetTexEnviv             amberGetTexEnviv             // TextureShaders
#undef glGetTexEnvfv
#define glGetTexEnvfv             amberGetTexEnvfv             // TextureShaders
#undef glTexImage2D
#define glTexImage2D              amberTexImage2D              // HiloDsdt: HILO / DSDT formats
#undef glDeleteTextures
#define glDeleteTextures          amberDeleteTextures          // HiloDsdt: forgets the format
#undef glPushAttrib
#define glPushAttrib              amberPushAttrib              // AttribStack: vendor state travels
#undef glPopAttrib
#define glPopAttrib               amberPopAttrib               // AttribStack
#undef glBegin
#define glBegin                   amberBegin                   // Draws: binds the generated program
#undef glDrawArrays
#define glDrawArrays              amberDrawArrays              // Draws
#undef glDrawElements
#define glDrawElements            amberDrawElements            // Draws
#undef glDrawRangeElements
#define glDrawRangeElements       amberDrawRangeElements       // Draws
#undef glDrawRangeElementsEXT
#define glDrawRangeElementsEXT    amberDrawRangeElements       // Draws
#undef glNewList
#define glNewList                 amberNewList                 // DisplayLists: lists hold geometry only
#undef glEndList
#define glEndList                 amberEndList                 // DisplayLists
#undef glCallList
#define glCallList                amberCallList                // DisplayLists: draws, like glBegin
#undef glCallLists
#define glCallLists               amberCallLists               // DisplayLists
// clang-format on

// --- the emulation functions of the table ----------------------------------------------------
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

// The window-system calls of the two extensions that live outside GL. Range memory comes from
// ordinary memory aligned to 4096 bytes; null for a size <= 0 or a priority outside [0, 1].
void* wglAllocateMemoryNV(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency, GLfloat priority);
void wglFreeMemoryNV(void* pointer);
// Swap interval of the current context (through SDL); true on success.
int wglSwapIntervalEXT(int interval);

// --- lookup by name ------------------------------------------------------------------------
// The program's loader resolves extension entry points by name through this: the emulated
// functions for the emulated names (unless hidden), the driver's otherwise; null when unknown.
void* GlGetProcAddress(const char* name);
