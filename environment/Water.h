#pragma once
// The sea: far sea, sea bed, mirrored world (basic modes), the water surface with caustics,
// the reflection and the sun glitter. The reflection texture pass is WaterReflection.h.
#include "environment/Backdrop.h"
#include "render/View.h"
#include "textures/FixedTextures.h"
#include "environment/WaterReflection.h"

// where: under the scene or behind its ground, over the sky (environment/Backdrop.h).
void DrawFarSea(const View& view, Backdrop where = Backdrop::Underlay);
void DrawSeaBed(const View& view);
// objects: the vegetation's sprites, which the terrain library calls per sector in the mirrored
// view; they live in a layer above this one, so the frame driver hands them in (null: none).
void DrawMirroredWorld(const View& view, StaticObjectsCallback objects);
// staticCaustics: still water for the cube maps (caustics frame 0, the clock at 0, nothing moves
// on); aboveWater: the view from above.
void DrawWater(const View& view, bool staticCaustics, bool aboveWater);

// Inner opacity of the surface for the viewer's height above (or below) the water.
float WaterSurfaceOpacity(float eyeZ, float waterLevel);
// The caustics frame (0 .. 32) and its step per surface drawing.
float CausticsFrame();
void SetCausticsFrame(float frame);
