#pragma once
// Drawing one static-object type at the current modelview: its batches through the vertex
// pipeline (lightmapped or with vertex colours, opaque then blended), the reflective-water
// batches with their shared cube map, the light glows, and the sun light the objects are lit by.
#include "render/View.h"
#include "world/StaticCatalogue.h"

// What the static objects cost this frame (reset at the start of the static-object passes).
struct StaticDrawCounters {
    int triangles = 0;
    int drawCalls = 0;
    int objects = 0; // instances drawn (meshes and sprites)
};
StaticDrawCounters& StaticDrawCount();

// The object state: smooth shading, modulate, alpha test > 0.37, no culling, lighting on,
// ambient material 0.44, diffuse 1.0, pipeline vertex format 0; with detailTexture the terrain's
// detail texture (name 16) signed-added on unit 1.
void SetObjectState(bool detailTexture);
// The sun (light 7) on, the point lights 0-6 off / the sun and lighting off.
void EnableLights();
void LightsOff();
// sun_light_r, _g, _b of engine.ini (read once).
const float* SunLightColour();

// Draws the type at the current modelview; `position` is the instance's world position (the
// reflective water and the glows use it). Adds its triangles to the frame's count.
void DrawStaticType(const View& view, StaticObjectType& type, bool inShade, float distance,
                    const float position[3]);
// The type in black without vertex colours (shadow textures): alpha-tested materials keep their
// holes.
void DrawStaticTypeSilhouette(StaticObjectType& type);

// Forgets the cube-map client of the reflective water (tests, shutdown).
void ReleaseStaticWaterClient();
