#pragma once
// Far objects as camera-facing quads, one of 24 views of the model around its vertical axis.
// (The views are rendered by the sprite generator; a type without them draws no sprite.)
#include "world/StaticCatalogue.h"

constexpr int kSpriteViews = 24;

// Flat shading, modulate, blending, alpha test > 0.25, no culling, no lighting; forgets the
// texture bound last by a sprite.
void SetSpriteState();
// The view of an instance seen from (viewerX, viewerY): 0 for an instance straight in +y.
int SpriteView(float dx, float dy);
// One sprite of the instance at planar distance `distance`, faded against `limit` (the type's
// maxDistance, or a reflection pass's reduced one). False when the type has no sprite for it.
bool DrawSprite(const StaticObjectType& type, const CStaticObject& object, float distance, float limit);
