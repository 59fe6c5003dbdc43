// Detail-grass field: tuft models from meshes and the reproducible per-cell scattering.
#include "world/GrassField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "world/IndexedMesh.h"

// Builds tuft models from meshes and scatters them over the terrain cells around a centre, giving
// one vertex array plus indices cut into chunks for culling. CreateSectorGrass resets the field,
// orders the chunks and calls Scatter::Cell for each cell, which places tufts through AddTuft;
// ChunkAround then bounds what a chunk received. MakeGrassModel numbers vertices by texture
// coordinate where the mesh has any, so corners sharing a position can keep different coordinates.
// The caller owns the vertex buffer and must set the field's centre beforehand. Randomness is
// seeded from the cell, so returning to a place brings back the same grass.
GrassModel MakeGrassModel(const CIndexedMesh& mesh) {
    GrassModel model;
    const bool byTexCoord = mesh.TexCoordCount() > 0;
    const int count = byTexCoord ? mesh.TexCoordCount() : mesh.PositionCount();
    model.vertices.assign(size_t(std::max(count, 0)), GrassVertex{});
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        const MeshFace& face = mesh.faces[size_t(f)];
        for (int c = 0; c < 3; ++c) {
            const int n = byTexCoord ? face.texCoord[c] : face.position[c];
            if (n < 0 || n >= count) continue; // the reader checks these; a bad one is skipped
            const MeshCorner k = mesh.FaceCorner(f, c);
            // Corners with the same number write the same slot, the last one winning. The white
            // colour is replaced by the terrain light in AddTuft.
            model.vertices[size_t(n)] = {k.x, k.y, k.z, k.u, k.v, 1, 1, 1};
            model.indices.push_back(n);
        }
    }
    if (model.indices.size() % 3) model.indices.resize(model.indices.size() / 3 * 3);
    return model;
}

namespace {
int LibraryStaticId(int x, int y) {
    return CTerrainDLL::GetStaticID(x, y);
}
float LibraryHeight(int x, int y) {
    return CTerrainDLL::GetZ(x, y);
}
float LibrarySurface(float x, float y) {
    return CTerrainDLL::GetAprZ(x, y);
}
float LibraryLight(float x, float y) {
    return CTerrainDLL::GetLightLandValue(x, y);
}
float LibraryCover(float x, float y) {
    return CTerrainDLL::GetGrassCover(x, y);
}

// Rounds down for negative values too, where C++ division rounds towards zero: -7 with step 4 has
// q -1 and r -3, giving -8.
int FloorToStep(int v, int step) {
    const int q = v / step, r = v % step;
    return (r < 0 ? q - 1 : q) * step;
}

// A run of generation over one chunk of cells; false when the buffer ran out.
struct Scatter {
    GrassField& field;
    const std::vector<GrassModel>& models;
    const GrassSettings& settings;
    const GrassTerrain& terrain;
    GrassVertex* vertices;
    // Size of the vertex buffer, counted in vertices.
    int capacity;

    // Appends one scaled copy of the model. k widens the tuft and lowers it by the same factor:
    // 0.5 gives half the width and twice the height. The caller must have checked that the
    // vertices fit.
    void AddTuft(const GrassModel& m, float x, float y, float z, float k, float brightness) {
        // Taken before any vertex is added, since the model's indices count from 0 and must be
        // shifted to where this copy starts.
        const unsigned int base = unsigned(field.vertexCount);
        for (int i : m.indices) field.indices.Add(base + unsigned(i));
        for (const GrassVertex& v : m.vertices) {
            vertices[field.vertexCount++] = {x + k * v.x, y + k * v.y, z + v.z / k, v.u,
                                             v.v,         brightness,  brightness,  brightness};
        }
    }

    bool Cell(int x, int y) {
        if (terrain.staticId(x, y) != 0) return true;
        const float h = terrain.height(x, y);
        if (!(h > settings.levelMin && h < settings.levelMax)) return true;
        if (capacity - field.vertexCount <= kGrassReserveVertices) {
            ConsolePrintf("CreateSectorGrass: grass buffer overflow");
            ConsolePrintf("grass_verts = %d/%d", field.vertexCount, capacity);
            field.overflow = true;
            return false;
        }
        GrassRandom random{uint32_t(y) * uint32_t(x)};
        const int block = field.vertexCount / 65536;
        if (block != field.currentBlock) {
            field.currentBlock = block;
            field.blockFirstIndex.push_back(field.indices.Count());
            field.blockFirstVertex.push_back(field.vertexCount);
        }
        const int modelCount = int(models.size());
        for (int t = 0; t < settings.density; ++t) {
            const float r0 = float(random.Next()) / 32767.0f;
            const float r1 = float(random.Next()) / 32767.0f;
            const float r2 = float(random.Next()) / 32767.0f;
            const float r3 = float(random.Next()) / 32767.0f;
            const GrassModel& m = models[size_t(std::min(int(r3 * float(modelCount)), modelCount - 1))];
            const float px = float(x) + r1 - 0.5f, py = float(y) + r2 - 0.5f;
            const float pz = terrain.surface(px, py) + 0.5f * m.size;
            const float brightness = terrain.light(px, py) * 1.75f;
            const float k = float(random.Next()) / 32767.0f + 0.5f;
            // Grass grows where the cover is grass, thinning out with it towards sand and rock:
            // the first number of the tuft, otherwise unused, keeps the tuft with that chance.
            const float cover = terrain.cover ? terrain.cover(px, py) : 1.0f;
            if (!(cover >= 1.0f || r0 < cover)) continue;
            // A huge density must not write past the buffer either.
            if (field.vertexCount + int(m.vertices.size()) > capacity) return false;
            AddTuft(m, px, py, pz, k, brightness);
        }
        return true;
    }
};
// The chunk of the indices from firstIndex, with the sphere around its vertices.
GrassChunk ChunkAround(const GrassField& field, const GrassVertex* vertices, int firstIndex,
                       int firstVertex) {
    // Starts inverted so that the first vertex sets both ends. At least one vertex is needed,
    // which the caller ensures by skipping chunks without new indices.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int v = firstVertex; v < field.vertexCount; ++v) {
        const float p[3] = {vertices[v].x, vertices[v].y, vertices[v].z};
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    // The sphere is centred on the bounding box with half its diagonal as radius, so it holds
    // every vertex: a box of 6 x 2 x 3 gives 3.5.
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    return {firstIndex,
            field.indices.Count() - firstIndex,
            0.5f * (lo[0] + hi[0]),
            0.5f * (lo[1] + hi[1]),
            0.5f * (lo[2] + hi[2]),
            0.5f * std::sqrt(dx * dx + dy * dy + dz * dz)};
}
} // namespace

GrassTerrain TerrainLibraryGrassTerrain() {
    return {LibraryStaticId, LibraryHeight, LibrarySurface, LibraryLight, LibraryCover};
}

// Refills the field from scratch. Empty models, no buffer or a step below 1 leave it empty; if the
// buffer runs out, what was planted so far stays valid and drawable.
void CreateSectorGrass(GrassField& field, const std::vector<GrassModel>& models,
                       const GrassSettings& settings, const GrassTerrain& terrain, GrassVertex* vertices,
                       int capacity, int radius, int step) {
    field.vertexCount = 0;
    field.indices.Clear();
    field.blockFirstIndex.clear();
    field.blockFirstVertex.clear();
    field.currentBlock = -1;
    field.chunks.clear();
    field.overflow = false;
    if (models.empty() || !vertices || step <= 0) return;
    field.centreX = FloorToStep(field.centreX, step);
    field.centreY = FloorToStep(field.centreY, step);
    Scatter scatter{field, models, settings, terrain, vertices, capacity};
    // Cells go chunk by chunk (the drawer culls whole chunks); each cell's tufts depend only on
    // the cell, so the order changes nothing in the field itself.
    const int cells = 2 * (radius / step) + 1, span = kGrassChunkCells;
    // Chunks in two rings, the inner one first (a buffer that runs out drops outer, faded ones),
    // each ring in order of direction: the chunks in view then lie in a few runs, drawn with few
    // calls whichever way the viewer looks.
    std::vector<std::pair<int, int>> order;
    for (int cf = 0; cf < cells; cf += span)
        for (int ch = 0; ch < cells; ch += span) order.push_back({cf, ch});
    auto key = [&](const std::pair<int, int>& c) {
        // Doubled so that the middle of a chunk stays a whole number; the ring test below
        // therefore compares against four times the squared radius.
        const int dx = 2 * c.first + std::min(span, cells - c.first) - cells; // twice the offset
        const int dy = 2 * c.second + std::min(span, cells - c.second) - cells;
        const bool outer = dx * dx + dy * dy > 4 * kGrassInnerRing * kGrassInnerRing;
        return std::make_pair(outer ? 1 : 0, std::atan2(float(dy), float(dx)));
    };
    // Chunks with equal keys keep their listing order, so the result is the same on each run.
    std::stable_sort(order.begin(), order.end(),
                     [&](const auto& a, const auto& b) { return key(a) < key(b); });
    for (const auto& [cf, ch] : order) {
        {
            const int firstIndex = field.indices.Count(), firstVertex = field.vertexCount;
            bool more = true;
            for (int i = cf; more && i < std::min(cf + span, cells); ++i)
                for (int j = ch; more && j < std::min(ch + span, cells); ++j) {
                    // The square's corners lie beyond the mask's rim: cells within the radius only.
                    const int f = i * step - radius, h = j * step - radius;
                    // The extra radius rounds the disc outwards a little: for 18 the limit is 342,
                    // so offset (18, 4) with 340 is planted and (18, 5) with 349 is not.
                    if (f * f + h * h > radius * radius + radius) continue;
                    more = scatter.Cell(field.centreX + f, field.centreY + h);
                }
            // Done before the check for a full buffer, so that a chunk cut short is still recorded
            // and drawn.
            if (field.indices.Count() > firstIndex)
                field.chunks.push_back(ChunkAround(field, vertices, firstIndex, firstVertex));
            if (!more) return;
        }
    }
}

// Compares whole cells on each axis separately: with the centre at 100, a viewer at 106.9 keeps
// the field and one at 107 gets a new one.
bool GrassFieldNeedsMove(const GrassField& field, float viewerX, float viewerY) {
    return std::abs(int(viewerX) - field.centreX) > 6 || std::abs(int(viewerY) - field.centreY) > 6;
}

// True within 8 to 1016 on both axes, at most 32 above the water and not below the given surface.
// A NaN position fails the negated range test.
bool GrassViewerAllowed(float x, float y, float z, float waterLevel, float surface) {
    if (!(x >= 8.0f && x <= 1016.0f && y >= 8.0f && y <= 1016.0f)) return false;
    return z <= waterLevel + 32.0f && !(surface > z);
}
