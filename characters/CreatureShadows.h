#pragma once
// Creature shadows on the terrain (a projected shadow texture in the advanced mode, a blob
// otherwise) and the per-frame schedulers that render at most one creature shadow texture and
// one creature cube map per frame, taking the creature slots in turn.
#include "external/anim/OrbAnim.h"
#include "external/terrain/TerrainDLL.h"

struct CreatureDrawState;
class Orb_AnimMesh;

// One creature's cube map a frame; `objects` draws the vegetation into its faces (null: none).
void UpdateCubeMaps(StaticObjectsCallback objects);
void UpdateShadowTextures();
// Renders the creature's silhouette seen from above into its shadow texture; true when done.
bool RenderShadowTexture(Orb_AnimMesh& kind, float heading, CreatureDrawState& draw, AnimState& state,
                         float x, float y, float z);
// The creature's shadow texture projected on the ground around (x, y).
// `strength` 0 ... 1 fades it out (1: the ground times the shadow texture, as it was drawn).
void DrawProjectedShadow(float x, float y, float radius, const CreatureDrawState& draw,
                         float strength = 1.0f);
// A soft round shadow of the given size and strength (0..1) under (x, y).
void DrawBlobShadow(float x, float y, float size, float strength);

// The shadow-texture size for a creature k of the way in from its shadow reach (k = 1 - d / reach).
int ShadowTextureSize(float k);
// The shadow reach of a kind: radius x 0.25125628 x 25, truncated.
int ShadowReach(float radius);
// Totals since start (tests count them per frame).
int ShadowTexturesRendered();
int CreatureCubeMapUpdates();
// Both scheduler indices back to 0 (tests).
void ResetCreatureSchedulers();
