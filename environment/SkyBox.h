#pragma once
// Sky box around the viewer, in its plain, mirrored (onto the water) and full-height forms.
// The cloud dome and the sun live in their own modules; this header brings them along for the
// frame driver.
#include "textures/FixedTextures.h"
#include "environment/Clouds.h"
#include "environment/SunFlares.h"
#include "environment/Backdrop.h"
#include "foundation/Math.h"
#include "render/View.h"

// Fixed texture names of the sky box.

// Draws the box (±100 units) around the camera. mirrored: flattened onto a plane just under the
// water (basic rendering modes); fullHeight: ignores the viewer's height (reflection texture);
// where: under the scene or behind its ground (the mirrored box is blended onto the water and
// ignores it).
void DrawSkyBox(const View& view, bool mirrored, bool fullHeight, Backdrop where = Backdrop::Underlay);

// PlanarProjectionMatrix, the flattening of the mirrored passes, is in foundation/Math.h.

// Lower edge m and the bottom of the repeated middle band r of the sides, from the viewer's
// height above the water.
void SkyBoxHorizon(float eyeZ, float waterLevel, bool fullHeight, float* m, float* r);
