#pragma once
// Soft shadows of vegetation and buildings on the terrain: a shadow texture per type rendered
// from the sun's side, laid on the terrain grid under each instance by a mesh recorded once per
// instance into a display list.
#include "world/StaticCatalogue.h"

// Every instance drawn as a mesh casts its shadow, so a frame holds more than the 128 of the
// shadows that stopped at a third of the way out.
constexpr int kMaxShadows = 768;

// Renders the type's shadow texture (types of modest size, buildings too, when the vertex
// array range is there); "Shadow not created" when it never fits its square.
void CreateShadow(StaticObjectType& type);
// Shadow textures for every loaded type (with bShadows); scaled variants of one model share the
// largest one's texture. Returns how many textures were replaced by shared ones so far.
void ShareShadows();
int DeletedShadowCount();

// The frame's shadow list: emptied at the start of the static-object passes; false (with the
// overflow line `overflowText`) when it is full.
void ClearShadowList();
bool AddShadow(CStaticObject* object, const char* overflowText);
int ShadowListCount();
// The shadow pass: every listed shadow blended onto the terrain.
void DrawShadowPass();

// Opacity of a shadow at `distance`: 0.4 x min(1, (1 - distance / shadowDistance) x 2.25).
float ShadowAlpha(float distance, float shadowDistance);
// How far out the type's instances cast shadows: to where their mesh starts fading into its
// sprite (at least the type's shadow distance), so a shadow is there whenever the mesh is and
// fades out before the mesh goes.
float ShadowReach(const StaticObjectType& type);
// The shadow texture's size for the type and window.
int ShadowTextureSize(float spriteSize, int windowWidth, int windowHeight);
// Records the instance's shadow mesh into a new display list (the shadow texture bound inside);
// returns the list and its triangle count.
unsigned int RecordShadowMesh(const StaticObjectType& type, const CStaticObject& object, int* triangles);
