// Static-object placement: one type byte and one lift per cell, handed out as per-sector lists
// of CStaticObject records whose scratch fields survive rebuilding.
#include <algorithm>
#include <cmath>
#include <string>

#include "external/terrain/TerrainLocal.h"

namespace {

// The record kept so far for a cell, so the static world's scratch fields carry over.
const CStaticObject* FindRecord(const list<CStaticObject>& l, int x, int y) {
    // A linear scan, run for each occupied cell of a sector, so the cost of a rebuild grows
    // quickly with the objects in it.
    for (int i = 0; i < l.count; i++)
        if (l.items[i].x == x && l.items[i].y == y) return &l.items[i];
    return nullptr;
}

// Builds both lists in locals because the old ones are still searched for records to carry over.
// Replacing them can leave pointers to the old records stale, so whoever calls this must run
// CollectFunctional afterwards.
void RebuildSector(TerrainState& t, int k) {
    list<CStaticObject> veg, func;
    // The inverse of SectorOf: the remainder gives the sector's column, the quotient its row.
    int sx = (k % kTerrainSectors) * kTerrainSectorSize, sy = (k / kTerrainSectors) * kTerrainSectorSize;
    for (int y = sy; y < sy + kTerrainSectorSize; y++) {
        for (int x = sx; x < sx + kTerrainSectorSize; x++) {
            uint8_t id = t.objectId[Cell(x, y)];
            // Ids beyond the catalogue can reach the grid through the reference GetStaticID
            // returns; they get no record.
            if (id == 0 || id > kMaxStaticType) continue;
            bool isFunc = id >= kFirstFunctionalType;
            CStaticObject o{};
            const CStaticObject* old = FindRecord(t.vegetation[k], x, y);
            if (!old) old = FindRecord(t.functional[k], x, y);
            // Only the same type on the same cell inherits the old record; otherwise the new one
            // starts zeroed. Position, height and light are set again either way, so changes to
            // the ground or lift take effect.
            if (old && old->type == id) o = *old;
            o.x = uint16_t(x);
            o.y = uint16_t(y);
            o.type = id;
            o.z = t.height[Cell(x, y)] + t.objectDz[Cell(x, y)];
            o.lit = t.sunVisible[Cell(x, y)];
            (isFunc ? func : veg).Add(o);
        }
    }
    t.vegetation[k] = std::move(veg);
    t.functional[k] = std::move(func);
    t.sectorDirty[k] = false;
}

// The list holds pointers into the per-sector lists, so it must be refilled after any of those is
// rebuilt. Functional objects come out in sector order.
void CollectFunctional(TerrainState& t) {
    t.functionalAll.count = 0;
    for (int k = 0; k < kSectorCount; k++)
        for (int i = 0; i < t.functional[k].count; i++) t.functionalAll.Add(&t.functional[k].items[i]);
}

} // namespace

// Ignores the dirty flags and rebuilds every sector, as needed once the grids have been replaced
// wholesale.
void RebuildAllSectors() {
    TerrainState& t = Terrain();
    if (!t.loaded) return;
    for (int k = 0; k < kSectorCount; k++) RebuildSector(t, k);
    t.anyDirty = false;
    CollectFunctional(t);
}

void RefreshDirtySectors() {
    TerrainState& t = Terrain();
    // The single flag spares the queries a walk over all sectors when nothing has changed.
    if (!t.loaded || !t.anyDirty) return;
    for (int k = 0; k < kSectorCount; k++)
        if (t.sectorDirty[k]) RebuildSector(t, k);
    t.anyDirty = false;
    CollectFunctional(t);
}

// Only flags the sector; the work waits for RefreshDirtySectors, so many edits in one sector cost
// one rebuild. The point must be on the grid, since SectorOf does not check it.
void MarkCellChanged(int x, int y) {
    TerrainState& t = Terrain();
    t.sectorDirty[SectorOf(x, y)] = true;
    t.anyDirty = true;
}

// The list belongs to the shared state, and its pointers hold only until a later rebuild.
list<CStaticObject*>* CTerrainDLL::GetFuncObjectsOnly() {
    RefreshDirtySectors();
    return &Terrain().functionalAll;
}

// Returns the non-empty lists of every sector touched by the square of half-side n around the
// point. Whole sectors are handed out, so objects outside the square can be among them. The result
// is one shared list that the next call overwrites.
list<list<CStaticObject>*>* CTerrainDLL::GetObjectsInSector(int x, int y, int n) {
    RefreshDirtySectors();
    TerrainState& t = Terrain();
    t.query.count = 0;
    if (!t.loaded) return &t.query;
    n = std::clamp(n, 0, kTerrainSize);
    // Clamped into the grid, so a viewer beyond the edge still meets the border objects.
    int x0 = std::clamp(x - n, 0, kTerrainSize - 1) / kTerrainSectorSize;
    int x1 = std::clamp(x + n, 0, kTerrainSize - 1) / kTerrainSectorSize;
    int y0 = std::clamp(y - n, 0, kTerrainSize - 1) / kTerrainSectorSize;
    int y1 = std::clamp(y + n, 0, kTerrainSize - 1) / kTerrainSectorSize;
    // Clamping alone would pull a distant square onto the border sectors. With n = 20, x = -50
    // ends at -30 and finds nothing, while x = -10 reaches column 10 and is served.
    if (x + n < 0 || y + n < 0 || x - n >= kTerrainSize || y - n >= kTerrainSize) return &t.query;
    for (int sy = y0; sy <= y1; sy++)
        for (int sx = x0; sx <= x1; sx++) {
            int k = sy * kTerrainSectors + sx;
            if (t.vegetation[k].count) t.query.Add(&t.vegetation[k]);
            if (t.functional[k].count) t.query.Add(&t.functional[k]);
        }
    return &t.query;
}

unsigned char& CTerrainDLL::GetStaticID(int x, int y) {
    TerrainState& t = Terrain();
    if (!t.loaded || !OnGrid(x, y)) {
        // Off the grid the caller gets a spare byte to write to, zeroed each time so an earlier
        // stray write is not read back.
        t.scratchId = 0;
        return t.scratchId;
    }
    // The caller may write through the reference: the sector is rebuilt on its next use.
    MarkCellChanged(x, y);
    return t.objectId[Cell(x, y)];
}

void CTerrainDLL::PutStaticObject(int x, int y, unsigned char id) {
    TerrainState& t = Terrain();
    if (!t.loaded || !OnGrid(x, y) || id > kMaxStaticType) return;
    t.objectId[Cell(x, y)] = id;
    // Removing an object drops its lift as well; replacing one with another type keeps the lift.
    if (id == 0) t.objectDz[Cell(x, y)] = 0;
    MarkCellChanged(x, y);
}

void CTerrainDLL::DeleteStaticObject(int x, int y) {
    PutStaticObject(x, y, 0);
}

// The caller's array needs kMaxStaticType + 1 = 64 entries. Entry 0 receives the number of empty
// cells, and the array is zeroed even when no terrain is loaded.
void CTerrainDLL::CountPlacedObjects(int* counts) {
    std::fill(counts, counts + kMaxStaticType + 1, 0);
    const TerrainState& t = Terrain();
    if (!t.loaded) return;
    for (uint8_t id : t.objectId)
        if (id <= kMaxStaticType) ++counts[id];
}

void CTerrainDLL::ClearArea(int x, int y, int radius) {
    TerrainState& t = Terrain();
    if (!t.loaded || radius < 0) return;
    radius = std::min(radius, kTerrainSize);
    for (int j = std::max(0, y - radius); j <= std::min(kTerrainSize - 1, y + radius); j++)
        for (int i = std::max(0, x - radius); i <= std::min(kTerrainSize - 1, x + radius); i++)
            if ((i - x) * (i - x) + (j - y) * (j - y) <= radius * radius && t.objectId[Cell(i, j)]) {
                t.objectId[Cell(i, j)] = 0;
                t.objectDz[Cell(i, j)] = 0;
                MarkCellChanged(i, j);
            }
}

void CTerrainDLL::AddStaticZ(int x, int y, float dz) {
    TerrainState& t = Terrain();
    // A NaN would pass through std::clamp and then survive every later addition to the cell.
    if (!t.loaded || !OnGrid(x, y) || !std::isfinite(dz)) return;
    float& lift = t.objectDz[Cell(x, y)];
    // Lifts accumulate: 990 plus 25 is held at 1000, the same limit the file reader applies.
    lift = std::clamp(lift + dz, -kMaxObjectLift, kMaxObjectLift);
    MarkCellChanged(x, y);
}

bool CTerrainDLL::SaveStatObj() {
    TerrainState& t = Terrain();
    if (!t.loaded) return false;
    PlacementFile file;
    for (int y = 0; y < kTerrainSize; y++)
        for (int x = 0; x < kTerrainSize; x++) {
            size_t c = Cell(x, y);
            if (t.objectId[c])
                file.objects.push_back({uint16_t(x), uint16_t(y), t.objectId[c], t.objectDz[c]});
            // Holes are saved independently of objects, so one cell can appear in both lists.
            if (!t.solid[c]) file.holes.push_back(uint32_t(c));
        }
    std::string path = t.dataDir + "\\" + kPlacementFileName;
    std::string why;
    if (!WritePlacementFile(path.c_str(), file, &why)) {
        TerrainPrint("Error: terrain: %s", why.c_str());
        return false;
    }
    return true;
}

bool CTerrainDLL::LoadStatObj() {
    TerrainState& t = Terrain();
    if (!t.loaded) return false;
    PlacementFile file;
    std::string path = t.dataDir + "\\" + kPlacementFileName;
    if (!ReadPlacementFile(path.c_str(), &file)) {
        // A bad file leaves the placement as it was.
        TerrainPrint("Error: terrain: cannot read %s", path.c_str());
        return false;
    }
    ReportHeldLifts(path, file.liftsHeld);
    // The file names only occupied cells and holes, so the grids go back to empty, unlifted, solid
    // ground first; otherwise old entries would remain wherever the file is silent.
    std::fill(t.objectId.begin(), t.objectId.end(), 0);
    std::fill(t.objectDz.begin(), t.objectDz.end(), 0.0f);
    std::fill(t.solid.begin(), t.solid.end(), 1);
    for (const PlacedObject& o : file.objects) {
        // If two records name the same cell, the later one wins.
        t.objectId[Cell(o.x, o.y)] = o.type;
        t.objectDz[Cell(o.x, o.y)] = o.dz;
    }
    for (uint32_t c : file.holes) t.solid[c] = 0;
    // Records of cells that changed keep nothing; the rest keep their scratch fields.
    RebuildAllSectors();
    return true;
}

int CTerrainDLL::SelectSector(int x, int y) {
    TerrainState& t = Terrain();
    // A point off the grid clears the earlier selection.
    t.selectedSector = (t.loaded && OnGrid(x, y)) ? SectorOf(x, y) : -1;
    return t.selectedSector;
}

void CTerrainDLL::TagHole(int x, int y) {
    TerrainState& t = Terrain();
    // The sector lists do not depend on holes, so nothing is marked for rebuilding.
    if (t.loaded && OnGrid(x, y)) t.solid[Cell(x, y)] = 0;
}

// Reads by value, so unlike GetStaticID it does not mark the sector as changed.
CTerrainDLL::StaticCell CTerrainDLL::GetStaticCell(int x, int y) {
    const TerrainState& t = Terrain();
    StaticCell cell;
    if (!t.loaded || !OnGrid(x, y)) return cell;
    cell.id = t.objectId[Cell(x, y)];
    cell.dz = t.objectDz[Cell(x, y)];
    cell.solid = t.solid[Cell(x, y)];
    return cell;
}

// Writes back what GetStaticCell reads: type, lift and hole state together. A type beyond the
// catalogue refuses the whole write, leaving the cell as it was.
void CTerrainDLL::SetStaticCell(int x, int y, const StaticCell& cell) {
    TerrainState& t = Terrain();
    if (!t.loaded || !OnGrid(x, y) || cell.id > kMaxStaticType) return;
    t.objectId[Cell(x, y)] = cell.id;
    t.objectDz[Cell(x, y)] = cell.dz;
    t.solid[Cell(x, y)] = cell.solid ? 1 : 0;
    MarkCellChanged(x, y);
}

// Gives 0 for a hole and also for any point off the grid or before loading.
int CTerrainDLL::GetHoleValue(int x, int y) {
    const TerrainState& t = Terrain();
    if (!t.loaded || !OnGrid(x, y)) return 0;
    return t.solid[Cell(x, y)];
}

// Draws from the sectors that the last terrain pass of the same kind selected, so that pass has to
// run first. Only the vegetation lists go to the callback; functional objects are fetched through
// the query methods.
void CTerrainDLL::RenderStaticObjects(const View& view, StaticObjectsCallback callback) {
    RefreshDirtySectors();
    TerrainState& t = Terrain();
    const int index = int(view.terrainPass);
    if (!t.loaded || !callback || index < 0 || index >= kTerrainViewCount) return;
    const SectorSelection& s = t.selection[index];
    for (int k = 0; k < kSectorCount; k++) {
        // One bit per sector: sector 37 is bit 5 of byte 4.
        if (!((s.drawn[k >> 3] >> (k & 7)) & 1) || t.vegetation[k].count == 0) continue;
        callback(view, &t.vegetation[k], &t.vegetation[k], s.distance[k], s.inside[k]);
    }
}
