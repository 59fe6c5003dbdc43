#pragma once
// Per-frame schedulers: at most one creature cube map and one shadow texture per frame.

void UpdateCubeMaps();
void UpdateShadowTextures();
