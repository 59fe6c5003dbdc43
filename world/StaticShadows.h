#pragma once
// Soft shadows of vegetation and buildings on the terrain: a shadow texture per type rendered
// from the sun's side, laid on the terrain grid under each instance by a mesh recorded once per
// instance into a display list.
#include "world/StaticCatalogue.h"

constexpr int kMaxShadows = 128;

// Renders the type's shadow texture (non-lightmapped types of modest size, when the vertex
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
// The shadow texture's size for the type and window.
int ShadowTextureSize(float spriteSize, int windowWidth, int windowHeight);
// Records the instance's shadow mesh into a new display list (the shadow texture bound inside);
// returns the list and its triangle count.
unsigned int RecordShadowMesh(const StaticObjectType& type, const CStaticObject& object, int* triangles);
