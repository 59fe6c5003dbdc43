// CTerrainDLL: initialisation, release, height and visibility queries.
#include "external/terrain/TerrainDLL.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "external/terrain/TerrainLocal.h"
#include "external/terrain/TerrainShading.h"
#include "platform/fs/Fs.h"

// The object carries no data of its own; its methods work on the state behind Terrain(), which is
// why many of them can be static.
CTerrainDLL terrain;

// Built on the first call, so it is ready even when another file's static initialiser asks for it.
// It outlives Release, which only empties it.
TerrainState& Terrain() {
    static TerrainState state;
    return state;
}

// Silent until Initialize has stored a print function. It carries exactly one string, so callers
// with more values format them first, as ReportHeldLifts does.
void TerrainPrint(const char* format, const char* argument) {
    if (Terrain().print) Terrain().print(format, argument);
}

void ReportHeldLifts(const std::string& path, int held) {
    if (held <= 0) return;
    // The spare 96 characters are for the words and numbers around the path; snprintf cuts the
    // text if it still doesn't fit.
    char text[kFsMaxPath + 96];
    snprintf(text, sizeof text, "%s: %d object lift(s) beyond -%g .. %g held at the limit", path.c_str(),
             held, double(kMaxObjectLift), double(kMaxObjectLift));
    TerrainPrint("Warning: terrain: %s", text);
}

namespace {

std::string DataPath(const char* dataDir, const char* name) {
    return std::string(dataDir) + "\\" + name;
}

// Returns false so that a loader can report and leave in one statement.
bool Refuse(const std::string& path) {
    TerrainPrint("Error: terrain: %s is missing or not a terrain file", path.c_str());
    return false;
}

// Needs the scaled heights, so LoadTerrainData calls it after filling them.
void ComputeSectorBounds(TerrainState& t) {
    for (int k = 0; k < kSectorCount; k++) {
        // Sector numbers run along x first: k = 33 is column 1, row 1, and starts at (32, 32).
        int sx = (k % kTerrainSectors) * kTerrainSectorSize, sy = (k / kTerrainSectors) * kTerrainSectorSize;
        // The range starts inside out, so the first height read replaces both ends.
        float lo = 1e30f, hi = -1e30f;
        // One point further so the sector's box holds its triangles up to the next sector.
        for (int y = sy; y <= sy + kTerrainSectorSize; y++)
            for (int x = sx; x <= sx + kTerrainSectorSize; x++) {
                // The extra row and column would leave the grid in the last sectors; there they
                // repeat the edge point.
                float z = t.height[Cell(std::min(x, kTerrainSize - 1), std::min(y, kTerrainSize - 1))];
                lo = std::min(lo, z);
                hi = std::max(hi, z);
            }
        t.sectorMinZ[k] = lo;
        t.sectorMaxZ[k] = hi;
    }
}

// Ground height along a segment: the first sample below the ground, refined by halving.
bool FirstGroundHit(const float a[3], const float b[3], float skipEnd, float* hit) {
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(len < 8192.0f)) return false; // NaN or absurd
    // Two samples per unit of length: 10 units give 20 steps. A ridge thinner than the half-unit
    // spacing can fall between two samples. A segment of no length still gets one step, which
    // keeps the division below valid.
    int steps = std::max(1, int(len * 2.0f));
    // The share of the segment that counts. With a length of 100 and skipEnd 5 it is 0.95. A skip
    // longer than the segment gives 0, so no sample is tested and nothing is hit.
    float stop = len > 0 ? std::max(0.0f, 1.0f - skipEnd / len) : 1.0f;
    // GetAprZ answers 0 off the grid, so out there a point counts as below ground when its z is
    // negative.
    auto below = [&](float s) {
        float p[3] = {a[0] + d[0] * s, a[1] + d[1] * s, a[2] + d[2] * s};
        return p[2] < CTerrainDLL::GetAprZ(p[0], p[1]);
    };
    // The start point itself isn't sampled. If the segment begins underground, the first sample
    // already hits and the halving draws the result back towards the start.
    float prev = 0;
    for (int i = 1; i <= steps; i++) {
        float s = float(i) / float(steps);
        if (s > stop) break;
        if (below(s)) {
            float lo = prev, hi = s;
            // Twelve halvings divide the interval by 4096, from about half a unit to roughly
            // 0.0001. hi stays on a point below the ground throughout, so the hit lies just under
            // the surface.
            for (int k = 0; k < 12; k++) {
                float mid = 0.5f * (lo + hi);
                (below(mid) ? hi : lo) = mid;
            }
            for (int c = 0; c < 3; c++) hit[c] = a[c] + d[c] * hi;
            return true;
        }
        prev = s;
    }
    return false;
}

} // namespace

namespace {
// The grass share of every grid point from the cover texel over it: how far green stands above
// red and blue, relative to green (the sunlight scales all three alike), full from 8 %.
std::vector<uint8_t> GrassCoverGrid(const CoverImage& cover) {
    std::vector<uint8_t> grid(size_t(kTerrainSize) * kTerrainSize, 0);
    if (cover.side <= 0) return grid;
    for (int y = 0; y < kTerrainSize; y++)
        for (int x = 0; x < kTerrainSize; x++) {
            // Takes the texel at the rounded-down position, without blending. With a 2048 cover
            // over the 1024 grid, x = 10 reads texel 20.
            const int s = x * cover.side / kTerrainSize, u = y * cover.side / kTerrainSize;
            const uint8_t* c = &cover.rgb[(size_t(u) * cover.side + s) * 3];
            // The floor of 1 keeps a texel without green from dividing by zero.
            const float g = std::max(float(c[1]), 1.0f), other = float(std::max(c[0], c[2]));
            // Green 100 against 98 stands 2 % higher, a quarter of the 8 %, and is stored as 64.
            // Where red or blue is stronger the value is negative and clamps to 0.
            grid[Cell(x, y)] = uint8_t(std::lround(std::clamp((g - other) / g / 0.08f, 0.0f, 1.0f) * 255.0f));
        }
    return grid;
}
} // namespace

// Empties the old terrain first, then reads the files and derives the grids from them. On failure
// loaded stays false, so the queries give their fallback answers whatever was read by then.
bool LoadTerrainData(const char* dataDir, float heightScale, float waterLevel) {
    FreeTerrainData();
    TerrainState& t = Terrain();
    // The comparisons are written as negated ranges so that NaN, which fails every comparison, is
    // refused as well.
    if (!dataDir || !(heightScale > 0 && heightScale < 1000) || !(std::fabs(waterLevel) < 1e6f)) {
        TerrainPrint("Error: terrain: bad arguments%s", "");
        return false;
    }
    HeightGrid grid;
    std::string path = DataPath(dataDir, kHeightFileName);
    if (!ReadHeightFile(path.c_str(), &grid)) return Refuse(path);
    path = DataPath(dataDir, kCoverFileName);
    if (!ReadCoverFile(path.c_str(), &t.cover)) {
        // The uncompressed form is the fallback name of the same file.
        std::string alt = DataPath(dataDir, kCoverFileNameAlt);
        if (!ReadCoverFile(alt.c_str(), &t.cover)) return Refuse(path);
    }
    PlacementFile placement;
    path = DataPath(dataDir, kPlacementFileName);
    bool havePlacement = ReadPlacementFile(path.c_str(), &placement);
    // The placement is the one file that may be absent: the ground then loads without objects. A
    // file that exists but can't be read stops the load.
    if (!havePlacement) {
        if (FsExists(path.c_str())) return Refuse(path); // there, but damaged or foreign
        TerrainPrint("Warning: terrain: %s not found, no objects placed", path.c_str());
    }
    ReportHeldLifts(path, placement.liftsHeld);

    t.dataDir = dataDir;
    t.heightScale = heightScale;
    t.waterLevel = waterLevel;
    t.height.resize(grid.raw.size());
    // A raw unit is kHeightSteps stored steps. At a scale of 0.6666, three raw units become about
    // 2.0 world units.
    for (size_t i = 0; i < grid.raw.size(); i++)
        t.height[i] = float(grid.raw[i]) / kHeightSteps * heightScale;
    // This must follow the heights and precede the shading, which takes both as input.
    t.sunVisible = ComputeSunVisibility(t.height, kTerrainSize);
    t.shade.resize(t.height.size());
    for (int y = 0; y < kTerrainSize; y++)
        for (int x = 0; x < kTerrainSize; x++)
            t.shade[Cell(x, y)] = ShadeGroundPoint(t.height, kTerrainSize, t.sunVisible, x, y);
    t.grassCover = GrassCoverGrid(t.cover);
    // Every cell starts as solid, empty and unlifted; the placement then changes only the cells it
    // names.
    t.solid.assign(t.height.size(), 1);
    t.objectId.assign(t.height.size(), 0);
    t.objectDz.assign(t.height.size(), 0.0f);
    // A cell holds one object, so if two records name the same cell the later one stays.
    for (const PlacedObject& o : placement.objects) {
        t.objectId[Cell(o.x, o.y)] = o.type;
        t.objectDz[Cell(o.x, o.y)] = o.dz;
    }
    for (uint32_t cell : placement.holes) t.solid[cell] = 0;
    BuildLodGrid(t.height.data(), kTerrainSize, &t.lod);
    ComputeSectorBounds(t);
    // Set once the grids that the height, shade and cover queries index are filled, as this flag
    // is what lets them read.
    t.loaded = true;
    RebuildAllSectors();
    return true;
}

// Brings the state back to "nothing loaded". It also runs at the start of every load and when the
// textures fail. Settings such as the data directory, the scales and the print function are left
// alone.
void FreeTerrainData() {
    TerrainState& t = Terrain();
    t.loaded = false;
    t.height = {};
    t.sunVisible = {};
    t.shade = {};
    t.grassCover = {};
    t.solid = {};
    t.objectId = {};
    t.objectDz = {};
    t.cover = CoverImage();
    t.lod = TerrainLodGrid();
    t.mesh = TerrainLodMesh();
    for (int k = 0; k < kSectorCount; k++) {
        t.vegetation[k].Clear();
        t.functional[k].Clear();
        t.sectorDirty[k] = false;
    }
    t.anyDirty = false;
    t.functionalAll.Clear();
    t.query.Clear();
    t.selectedSector = -1;
    // Until a terrain pass says otherwise, the water counts as visible.
    t.waterVisible = true;
    for (SectorSelection& s : t.selection) s = SectorSelection{};
}

CTerrainDLL::CTerrainDLL() = default;
CTerrainDLL::~CTerrainDLL() = default;

// Stores the settings around the load in a fixed order: old state out, print function in, data,
// then textures. Calling it again replaces the terrain. On null nothing stays loaded.
CTerrainDLL* CTerrainDLL::Initialize(const char* dataDir, const char* detailTexture, float waterLevel,
                                     float* fogColour, float heightScale, float rawWaterLevel,
                                     float detailScale, float camX, float camY, float camZ, int windowWidth,
                                     int windowHeight, int lowResTextures, TerrainPrintfFn consolePrintf,
                                     TerrainPrintfFn consoleAppendf, TerrainLoadingFn updateLoadingScreen,
                                     TerrainTextureLoaderFn loadTexture, int viewDistance, bool s3tc,
                                     int reserved, TerrainAllocFn allocVertices,
                                     TerrainReleaseFn releaseVertices) {
    (void)rawWaterLevel, (void)windowWidth, (void)windowHeight, (void)consoleAppendf, (void)s3tc,
        (void)reserved;
    (void)releaseVertices;
    Release();
    TerrainState& t = Terrain();
    // Stored before loading so that the messages of LoadTerrainData reach the console.
    t.print = consolePrintf;
    if (updateLoadingScreen) updateLoadingScreen(nullptr);
    if (!LoadTerrainData(dataDir, heightScale, waterLevel)) return nullptr;
    t.fogColour = fogColour;
    // Zero, negative, huge and NaN scales fall back to 0.25, which repeats the detail every 4
    // units.
    t.detailScale = (detailScale > 0 && detailScale < 1000) ? detailScale : 0.25f;
    t.viewDistance = std::clamp(viewDistance, 64, 4096);
    t.lowResTextures = lowResTextures;
    t.allocVertices = allocVertices;
    t.eye[0] = camX, t.eye[1] = camY, t.eye[2] = camZ;
    if (updateLoadingScreen) updateLoadingScreen(nullptr);
    if (!CreateTerrainTextures(detailTexture, loadTexture)) {
        // The data alone is not kept: with loaded false again, queries behave as before
        // initialisation.
        FreeTerrainData();
        return nullptr;
    }
    return this;
}

void CTerrainDLL::Release() {
    ReleaseTerrainTextures();
    FreeTerrainData();
    TerrainState& t = Terrain();
    // The block belonged to the vertex pipeline, which is gone by the time we are released.
    t.vertexBlock = nullptr;
    t.vertexBlockBytes = 0;
    t.vertexBlockTried = false;
    t.allocVertices = nullptr;
}

float CTerrainDLL::GetZ(int x, int y) {
    const TerrainState& t = Terrain();
    // Unloaded terrain has empty arrays, so the flag must be tested before any cell is read.
    if (!t.loaded || !OnGrid(x, y)) return 0.0f;
    return t.height[Cell(x, y)];
}

// GetZ already checks the range, so both answer alike.
float CTerrainDLL::GetZSafe(int x, int y) {
    return GetZ(x, y);
}

float CTerrainDLL::GetAprZ(float x, float y) {
    const TerrainState& t = Terrain();
    if (!t.loaded || !OnGrid(x, y)) return 0.0f;
    // Truncation equals rounding down here because points on the grid aren't negative.
    int ix = int(x), iy = int(y);
    float fx = x - float(ix), fy = y - float(iy);
    // On the last row or column the neighbour is the point itself, so the ground runs level to the
    // edge.
    int jx = std::min(ix + 1, kTerrainSize - 1), jy = std::min(iy + 1, kTerrainSize - 1);
    // With corners z00 = 10, z10 = 14, z01 = 12 and z11 = 20, the point (0.25, 0.5) lies in the
    // first triangle: 10 + 1 + 1 = 12. (0.75, 0.5) lies in the second, measured back from z11: 20
    // - 2 - 3 = 15.
    float z00 = t.height[Cell(ix, iy)], z10 = t.height[Cell(jx, iy)];
    float z01 = t.height[Cell(ix, jy)], z11 = t.height[Cell(jx, jy)];
    // The cell's two triangles split along (x + 1, y) - (x, y + 1), as the collision builds them.
    if (fx + fy <= 1.0f) return z00 + fx * (z10 - z00) + fy * (z01 - z00);
    return z11 + (1.0f - fx) * (z01 - z11) + (1.0f - fy) * (z10 - z11);
}

// Negative below the ground. Off the grid the ground counts as 0, so z comes back unchanged.
float CTerrainDLL::GetFlyHight(float x, float y, float z) {
    return z - GetAprZ(x, y);
}

int CTerrainDLL::GetShading(int x, int y) {
    const TerrainState& t = Terrain();
    if (!t.loaded || !OnGrid(x, y)) return kOpenGroundShade;
    return t.shade[Cell(x, y)];
}

// Blends all four corners, along x on both rows and then along y, instead of splitting the cell
// into triangles as GetAprZ does.
float CTerrainDLL::GetLightLandValue(float x, float y) {
    const TerrainState& t = Terrain();
    if (!t.loaded || !OnGrid(x, y)) return kOpenGroundShade / 255.0f;
    int ix = int(x), iy = int(y);
    float fx = x - float(ix), fy = y - float(iy);
    int jx = std::min(ix + 1, kTerrainSize - 1), jy = std::min(iy + 1, kTerrainSize - 1);
    float a = t.shade[Cell(ix, iy)] + (t.shade[Cell(jx, iy)] - float(t.shade[Cell(ix, iy)])) * fx;
    float b = t.shade[Cell(ix, jy)] + (t.shade[Cell(jx, jy)] - float(t.shade[Cell(ix, jy)])) * fx;
    return (a + (b - a) * fy) / 255.0f;
}

float CTerrainDLL::GetGrassCover(float x, float y) {
    const TerrainState& t = Terrain();
    if (!t.loaded || t.grassCover.empty() || !OnGrid(x, y)) return 0.0f;
    int ix = int(x), iy = int(y);
    float fx = x - float(ix), fy = y - float(iy);
    int jx = std::min(ix + 1, kTerrainSize - 1), jy = std::min(iy + 1, kTerrainSize - 1);
    // Converts before the subtraction so the blend runs in fractions, on the stored 0 ... 255
    // scale until the final division.
    const auto at = [&](int i, int j) { return float(t.grassCover[Cell(i, j)]); };
    float a = at(ix, iy) + (at(jx, iy) - at(ix, iy)) * fx;
    float b = at(ix, jy) + (at(jx, jy) - at(ix, jy)) * fx;
    return (a + (b - a) * fy) / 255.0f;
}

bool CTerrainDLL::IsWaterVisible() {
    return Terrain().waterVisible;
}

int CTerrainDLL::IsObjectNotClosedByGround(float x, float y, float z, float size) {
    const TerrainState& t = Terrain();
    // Without ground nothing can be hidden, so the answer is "visible".
    if (!t.loaded) return 1;
    float target[3] = {x, y, z}, hit[3];
    // The object itself stands on the ground: the last stretch near it does not count.
    float skip = std::max(0.0f, std::isfinite(size) ? size : 0.0f) + 1.0f;
    // Only the line to the centre is tested; size merely shortens it. A size of 4 skips the last 5
    // units, and a negative or non-finite size counts as 0.
    return FirstGroundHit(t.eye, target, skip, hit) ? 0 : 1;
}

int CTerrainDLL::IsLineStabsGroundEx(float x1, float y1, float z1, float x2, float y2, float z2, float* hitX,
                                     float* hitY, float* hitZ) {
    if (!Terrain().loaded) return 0;
    float a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2}, hit[3];
    // Nothing is skipped at the end, so the end point is tested too. The outputs are written only
    // on a hit, and a null pointer leaves out that coordinate.
    if (!FirstGroundHit(a, b, 0.0f, hit)) return 0;
    if (hitX) *hitX = hit[0];
    if (hitY) *hitY = hit[1];
    if (hitZ) *hitZ = hit[2];
    return 1;
}

int CTerrainDLL::Render(const View& view, bool detailTex, bool glFog, bool vegetation, int reserved,
                        const unsigned char* visibility, float frameTimeFactor) {
    (void)vegetation, (void)reserved, (void)frameTimeFactor;
    const float eye[3] = {view.x, view.y, view.z};
    return DrawTerrainPass(view, eye, detailTex, glFog, visibility);
}

int CTerrainDLL::RenderReflections(const View& view, bool aboveWater) {
    (void)aboveWater;
    // The eye is this view's own, but the fog flag comes from the state and not from the caller.
    // The null visibility lets all sectors take part.
    const float eye[3] = {view.x, view.y, view.z};
    return DrawTerrainPass(view, eye, false, Terrain().lastFog, nullptr);
}

int CTerrainDLL::RenderForWaterReflections(const View& view, StaticObjectsCallback callback) {
    // The mirrored world is seen from the last viewer.
    const float eye[3] = {Terrain().eye[0], Terrain().eye[1], Terrain().eye[2]};
    int triangles = DrawTerrainPass(view, eye, false, false, nullptr);
    // Must follow the pass, because the objects come from the sectors it chose for this kind of
    // view. The method is static, hence the call through the global instance.
    if (callback) terrain.RenderStaticObjects(view, callback);
    return triangles;
}

int CTerrainDLL::RenderForPVS(const View& view) {
    const float eye[3] = {0, 0, 0}; // taken from the modelview by the pass
    return DrawTerrainPass(view, eye, false, false, nullptr);
}
