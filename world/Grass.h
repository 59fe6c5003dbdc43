#pragma once
// Detail grass grown around the viewer per terrain sector.

void LoadGrass();
void DrawDetailGrass();
void ReleaseGrass();
