#include "world/Grass.h"

// No grass yet.
void LoadGrass() {}
void DrawDetailGrass() {}
void ReleaseGrass() {}
