#pragma once
// The fixed render-state reset between drawing passes, and texture-unit helpers.
#include "render/GlErrors.h"

// Brings the context back to the base state: only unit 0 textured (2D, modulate), white,
// depth LEQUAL with writes, no culling/alpha test/blend/fog/lighting/colour material/clip
// planes 0-1/register combiners, no client arrays except the vertex array. Texture bindings,
// the texture-shader enable and the LOD bias are left as they are.
void ResetRenderState();

// A 2D projection from (0, 0) to (width, height) for overlays, with an identity model-view;
// both matrices are pushed, and PopScreenProjection restores them (model-view current).
void PushScreenProjection(double width, double height);
void PopScreenProjection();

// Number of texture units the context reports (GL_MAX_TEXTURE_UNITS_ARB).
int GetTextureUnitCount();
// Makes texture unit `unit` (0-based) the active server / client unit.
void SetActiveTextureUnit(int unit);
void SetClientTextureUnit(int unit);
// Disables every texture target and coordinate generation on one unit and sets GL_MODULATE;
// the active unit is left on `unit`.
void DisableTextureUnit(int unit);
