#pragma once
// The sea: reflection texture, far sea, sea bed, mirrored world and the water surface.

void RenderWaterReflectionTexture();
void DrawFarSea();
void DrawSeaBed();
void DrawMirroredWorld();
void DrawWater(bool staticCaustics, bool aboveWater);
