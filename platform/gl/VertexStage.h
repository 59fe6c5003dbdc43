#pragma once
// Vertex stages of the program's own: GLSL 1.20 vertex shaders drawn with whatever fragment
// stage is current -- the fixed-function one, or the emulated register combiners and texture
// shaders. The layer links one program per pair of vertex stage and fragment state and keeps
// it, so a stage works under any combiner or texture-shader setup.
//
// A stage writes gl_Position and the varyings the fixed-function fragment stage reads
// (gl_TexCoord[0..3], gl_FrontColor, gl_FrontSecondaryColor, gl_FogFragCoord). Its uniforms
// are arrays of vec4 whose values the layer keeps and uploads into each linked program when
// they changed; its own attributes get the locations 1, 2, ... in the order given.
#include "platform/gl/Gl.h"

// Compiles a stage; 0 (with an "Error: ..." line) when the driver refuses it or has no GLSL.
unsigned GlCreateVertexStage(const char* source, const char* const* attributes, int attributeCount);
void GlDeleteVertexStage(unsigned stage);
// Draws from now on go through the stage (0: the fixed-function vertex stage). A program the
// application binds itself with glUseProgram takes precedence while it is bound.
void GlUseVertexStage(unsigned stage);
unsigned GlCurrentVertexStage();
// Slot of a vec4-array uniform of `count` elements; -1 for an unknown stage or too many slots.
int GlVertexStageUniform(unsigned stage, const char* name, int count);
// New values for a slot (`count` vec4s, at most the slot's size); the first `count` elements
// are uploaded at the next draw, the rest keep what the program had.
void GlSetVertexStageUniform(unsigned stage, int slot, const float* values, int count);
// Location of the stage's i-th attribute (for glVertexAttribPointer).
inline GLuint GlVertexStageAttribute(int index) {
    return GLuint(index + 1);
}
