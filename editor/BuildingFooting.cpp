// The lift a building gets when the editor puts it: its footing follows the ground under it.
#include "editor/BuildingFooting.h"

#include <algorithm>
#include <cmath>

#include "external/terrain/TerrainDLL.h"
#include "external/terrain/TerrainFiles.h"
#include "world/StaticCatalogue.h"

float FootingLift(const GroundUnder& ground, float groundLine) {
    float line = std::max(0.0f, ground.rise - kFloorClearance);
    line = std::min(line, groundLine - ground.drop);
    return line - groundLine;
}

GroundUnder GroundUnderType(int x, int y, int slot) {
    GroundUnder under;
    const StaticObjectType* type = GetStaticObjectType(slot);
    if (!type) return under;
    // The mesh is centred on its cell; the cells at its edges count whole.
    const float* b = type->mesh.bounds;
    const int last = kTerrainSize - 1;
    const int x0 = std::clamp(int(std::floor(float(x) + b[0])), 0, last);
    const int x1 = std::clamp(int(std::ceil(float(x) + b[1])), 0, last);
    const int y0 = std::clamp(int(std::floor(float(y) + b[2])), 0, last);
    const int y1 = std::clamp(int(std::ceil(float(y) + b[3])), 0, last);
    const float own = CTerrainDLL::GetZ(x, y);
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            const float h = CTerrainDLL::GetZ(i, j) - own;
            under.rise = std::max(under.rise, h);
            under.drop = std::max(under.drop, -h);
        }
    return under;
}

bool PutLift(int x, int y, int slot, float* lift) {
    const StaticObjectType* type = GetStaticObjectType(slot);
    if (slot < kFirstFunctionalType || !type) return false;
    *lift = FootingLift(GroundUnderType(x, y, slot), type->groundLine);
    return true;
}
