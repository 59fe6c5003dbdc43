#pragma once
// Per-frame schedulers: at most one creature cube map and one shadow texture per frame; the
// shadows of creatures on the ground.
struct CreatureDrawState;

void UpdateCubeMaps();
void UpdateShadowTextures();
// The creature's shadow texture projected on the ground around (x, y).
void DrawProjectedShadow(float x, float y, const CreatureDrawState& draw);
// A soft round shadow of the given size and strength (0..1) under (x, y).
void DrawBlobShadow(float x, float y, float size, float strength);
