#pragma once
// The library's GLSL vertex stages: skinning from the bind pose (hardware skinning) and the
// per-vertex work of the shaded render modes (refraction, shimmer, tangent-space light).
#include "external/anim/ModelData.h"

// What a vertex stage computes besides the position.
enum class StageKind : int {
    Flat,     // the current colour
    Lit,      // light 0 as the fixed pipeline computes it, texture set 0 = uv
    Reflect,  // Lit, plus the eye-space reflection vector turned by the texture matrix
    Refract,  // refraction and reflection vectors turned by the cube matrix; Fresnel in alpha
    Predator, // scrolling normal-map coordinates and the rows of the shimmering refraction
    Bump,     // tangent-space light vector as the colour, uv on sets 0 and 1
    BumpTs,   // uv on sets 0 and 3, tangent-space light on 1, half vector on 2, specular colour
    Count
};

// Whether the driver runs our vertex stages (checked once the GL layer is there).
bool VertexStagesAvailable();
// Binds the stage for the kind and sets its uniforms from the model (skinned: the bone
// matrices of the current pose) and the library settings; sets the vertex arrays (bind pose
// buffer when skinned, the vertex memory otherwise). False when the stage cannot be made.
bool BeginStage(OrbModelData& d, StageKind kind, bool skinned);
// Returns to the fixed vertex stage and the plain arrays.
void EndStage(OrbModelData& d, bool skinned);
// Releases the model's bind-pose buffer.
void ReleaseStageBuffers(OrbModelData& d);
