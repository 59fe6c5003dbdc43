#pragma once
// Far objects as camera-facing quads, one of 24 views of the model around its vertical axis, or,
// seen from high above, one of 8 views from 50 degrees up on a quad tilted to match. The views
// (rendered once per model, world/SpriteViews.h) are also copied into one shared sprite sheet,
// so a whole far list is one draw call of two triangles per object.
#include <cstdint>
#include <vector>

#include "render/View.h"
#include "world/StaticCatalogue.h"

constexpr int kSpriteImageSize = 128;
constexpr float kSpriteRaisedElevation = 50.0f; // degrees above the level of the raised views

// Flat shading, modulate, blending, alpha test > 0.25, no culling, no lighting; starts a new
// batch (and forgets the texture bound last by a sprite).
void SetSpriteState();
// The view of an instance seen from (viewerX, viewerY): 0 for an instance straight in +y.
int SpriteView(float dx, float dy);
// The colour alpha of a sprite at `distance` against the limit: 0 at the limit, 1 from 11/12 of it.
float SpriteFade(float distance, float limit);

// The raised views' share for a viewer `elevation` degrees above the sprite's centre: none up to
// 25 degrees, all from 35, the two cross-faded between.
float RaisedShare(float elevation);

// Adds the instance's sprite to the current batch (views that are not on the sheet are drawn
// at once, on their own texture). False when the type has no sprite for the view. `fromAbove`
// false keeps to the level views (the water's mirror images look from below).
bool AddSprite(const View& view, const StaticObjectType& type, const CStaticObject& object, float distance,
               float limit, bool fromAbove = true);
// The alpha test of the sprites drawn from here on (SetSpriteState sets the usual one).
void SetSpriteAlphaTest(float threshold);
// Draws the batch: one call for all its sprites.
void FlushSprites();
// One sprite on its own: AddSprite and FlushSprites.
bool DrawSprite(const View& view, const StaticObjectType& type, const CStaticObject& object, float distance,
                float limit);

// Puts a view's 128 x 128 RGBA image on the sheet under the view's texture id (scaled variants
// share the ids and so the cells). False when the sheet is full.
bool AddSpriteToSheet(unsigned int viewTexture, const uint8_t* rgba);
// Drops the sheet (tests; shutdown).
void ReleaseSpriteSheet();
// Sprites and draw calls of the far lists since the last reset (benchmarks, tests).
struct SpriteCounters {
    int sprites = 0, drawCalls = 0;
};
SpriteCounters& SpriteCount();
