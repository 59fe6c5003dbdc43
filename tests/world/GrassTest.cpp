// Detail-grass field: reproducible cells, the height band, occupied cells, the buffer limit and
// the drawer's move and viewer rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "WorldTestSupport.h"
#include "foundation/Log.h"
#include "world/GrassField.h"

namespace {
// A terrain whose height is a ramp in x (so the band is a strip) with a few occupied cells.
struct FakeTerrain {
    // The ground reaches 25 at x = 100. The band from 10 to 40 then spans x = 40 to 160, so a
    // field of radius 18 around that point lies wholly inside it.
    float slope = 0.25f;
    // Cells without an entry are free.
    std::map<std::pair<int, int>, int> occupied;
    // Overrides the ramp for single cells, in FakeHeight alone; FakeSurface keeps following the
    // slope.
    std::map<std::pair<int, int>, float> fixedHeight;
};
// Global because the callbacks in kTerrain are plain functions without a context argument. Tests
// assign {} before they generate, so that one test's cells do not leak into the next.
FakeTerrain s_terrain;

int FakeStaticId(int x, int y) {
    auto it = s_terrain.occupied.find({x, y});
    return it == s_terrain.occupied.end() ? 0 : it->second;
}
float FakeHeight(int x, int y) {
    auto it = s_terrain.fixedHeight.find({x, y});
    return it != s_terrain.fixedHeight.end() ? it->second : float(x) * s_terrain.slope;
}
float FakeSurface(float x, float) {
    return x * s_terrain.slope;
}
float FakeLight(float, float) {
    return 0.4f;
}
const GrassTerrain kTerrain{FakeStaticId, FakeHeight, FakeSurface, FakeLight, nullptr}; // all grass

// A two-triangle card 0.8 wide and tall, its corners numbered by texture coordinate.
GrassModel Card(float height) {
    GrassModel m;
    m.vertices = {{-0.4f, 0, -0.4f, 0, 0, 1, 1, 1},
                  {0.4f, 0, -0.4f, 1, 0, 1, 1, 1},
                  {0.4f, 0, height - 0.4f, 1, 1, 1, 1, 1},
                  {-0.4f, 0, height - 0.4f, 0, 1, 1, 1, 1}};
    // Both triangles share the diagonal from corner 0 to corner 2. Each tuft thus takes 4 vertices
    // and 6 indices, figures the tests below rely on.
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}
// The cards differ in height alone; the vertex count stays at 4, so tufts can be told apart by
// stepping through the buffer in fours.
const std::vector<GrassModel> kModels{Card(0.8f), Card(0.6f), Card(0.5f), Card(0.7f)};

struct Generated {
    GrassField field;
    std::vector<GrassVertex> vertices;
};

// The default settings ask for 2 tufts per cell between the heights 10 and 40. The default
// capacity is ample: about 1018 cells of 2 tufts with 4 vertices come to some 8100.
Generated Generate(int cx, int cy, int capacity = 40000, GrassSettings settings = {2, 10.0f, 40.0f}) {
    Generated g;
    g.vertices.assign(size_t(capacity), GrassVertex{});
    g.field.centreX = cx;
    g.field.centreY = cy;
    CreateSectorGrass(g.field, kModels, settings, kTerrain, g.vertices.data(), capacity, 18, 1);
    return g;
}

// The tufts of one cell: each tuft's four vertices, keyed by the cell they stand in.
using Tuft = std::array<float, 32>;
std::map<std::pair<int, int>, std::vector<Tuft>> TuftsByCell(const Generated& g) {
    std::map<std::pair<int, int>, std::vector<Tuft>> cells;
    for (int v = 0; v + 4 <= g.field.vertexCount; v += 4) {
        Tuft t;
        // Treats four vertices as 32 consecutive floats, 8 for each, so this must change if
        // GrassVertex gains or loses a field.
        std::copy_n(reinterpret_cast<const float*>(&g.vertices[size_t(v)]), 32, t.begin());
        // The first two corners lie at -0.4 and 0.4 on either side of the tuft's foot. Their
        // midpoint is the foot itself, and rounding it gives the cell.
        const float cx = 0.5f * (g.vertices[size_t(v)].x + g.vertices[size_t(v) + 1].x);
        const float cy = 0.5f * (g.vertices[size_t(v)].y + g.vertices[size_t(v) + 1].y);
        cells[{int(std::lround(cx)), int(std::lround(cy))}].push_back(t);
    }
    return cells;
}
} // namespace

TEST(GrassField, ACellGrowsTheSameTuftsWhateverTheCentre) {
    s_terrain = {};
    // The centres are about 8 apart, so two discs of radius 18 share roughly 730 cells.
    const Generated a = Generate(100, 200), b = Generate(107, 196);
    const auto ta = TuftsByCell(a), tb = TuftsByCell(b);
    int shared = 0;
    for (const auto& [cell, tufts] : ta) {
        auto it = tb.find(cell);
        if (it == tb.end()) continue;
        ++shared;
        // The floats are compared exactly and in order, so a cell's tufts may depend on its own
        // position but not on the centre or on which cells were generated before.
        EXPECT_EQ(tufts, it->second) << "cell " << cell.first << "," << cell.second;
    }
    // Keeps the loop from passing merely because no cell was shared.
    EXPECT_GT(shared, 300);
    // Indices are absolute vertex numbers and cover every tuft.
    ASSERT_EQ(a.field.indices.Count(), a.field.vertexCount / 4 * 6);
    for (int i = 0; i < a.field.indices.Count(); ++i) ASSERT_LT(int(a.field.indices[i]), a.field.vertexCount);
}

TEST(GrassField, TuftsStayInTheirCellOnTheGroundWithTheTerrainLight) {
    s_terrain = {};
    const Generated g = Generate(100, 200);
    ASSERT_GT(g.field.vertexCount, 0);
    for (const auto& [cell, tufts] : TuftsByCell(g)) {
        EXPECT_EQ(tufts.size(), 2u); // grass_density tufts per cell
        // Half a cell is allowed beyond the radius of 18.
        EXPECT_LE(std::hypot(float(cell.first - 100), float(cell.second - 200)), 18.5f);
    }
    for (int v = 0; v < g.field.vertexCount; ++v) {
        const GrassVertex& k = g.vertices[size_t(v)];
        // The cards are white, so the colour is the terrain light of 0.4 times 1.75, which is 0.7.
        EXPECT_FLOAT_EQ(k.r, 0.4f * 1.75f);
        // The lowest corner is at -0.4, and divided by 0.5 it reaches -0.8. The rest of the margin
        // is for the ramp, which rises or falls between the foot and the corner.
        EXPECT_GT(k.z, FakeSurface(k.x, k.y) - 1.0f); // z + vz / k with k in [0.5, 1.5]
    }
}

// Land cover: grass west of x = 96, none east of x = 104, thinning out linearly between.
float FakeCover(float x, float) {
    return std::clamp((104.0f - x) / 8.0f, 0.0f, 1.0f);
}

TEST(GrassField, TuftsFollowTheGrassCoverAndThinOutAtItsEdge) {
    s_terrain = {};
    s_terrain.slope = 0.1f; // the whole field inside the band
    const Generated all = Generate(100, 200, 40000, {2, 0.0f, 100.0f});
    GrassTerrain covered = kTerrain;
    covered.cover = FakeCover;
    Generated g;
    g.vertices.assign(40000, GrassVertex{});
    g.field.centreX = 100, g.field.centreY = 200;
    CreateSectorGrass(g.field, kModels, {2, 0.0f, 100.0f}, covered, g.vertices.data(), 40000, 18, 1);
    const auto before = TuftsByCell(all), after = TuftsByCell(g);
    // Per column of cells: the share of tufts kept.
    std::map<int, std::pair<int, int>> kept; // x -> (kept, all)
    for (const auto& [cell, tufts] : before) kept[cell.first].second += int(tufts.size());
    for (const auto& [cell, tufts] : after) {
        kept[cell.first].first += int(tufts.size());
        // A kept tuft is the one the cell always grows.
        const auto& whole = before.at(cell);
        for (const Tuft& t : tufts) EXPECT_NE(std::find(whole.begin(), whole.end(), t), whole.end());
    }
    for (const auto& [x, n] : kept) {
        const float share = float(n.first) / float(n.second);
        if (x <= 95) {
            EXPECT_EQ(share, 1.0f) << x;
        } else if (x >= 105) {
            EXPECT_EQ(share, 0.0f) << x;
        }
    }
    // The edge is soft: between, some columns keep part of their tufts.
    const float middle =
        float(kept[100].first + kept[101].first) / float(kept[100].second + kept[101].second);
    EXPECT_GT(middle, 0.2f);
    EXPECT_LT(middle, 0.8f);
}

TEST(GrassField, OnlyCellsStrictlyInsideTheBandAndFreeOfObjectsGrow) {
    struct Case {
        float height;
        int occupant;
        bool grows;
    };
    const Case cases[] = {
        {10.0f, 0, false}, {10.01f, 0, true}, {39.99f, 0, true}, {40.0f, 0, false}, {20.0f, 3, false}};
    for (const Case& c : cases) {
        s_terrain = {};
        s_terrain.slope = 0.0f; // every other cell at 0: below the band
        // With this one cell raised, any vertex at all must come from it.
        s_terrain.fixedHeight[{100, 200}] = c.height;
        if (c.occupant) s_terrain.occupied[{100, 200}] = c.occupant;
        const Generated g = Generate(100, 200);
        // Both limits are excluded: 10.0 and 40.0 grow nothing, while 10.01 and 39.99 do. An
        // occupied cell stays bare even at 20, well inside the band.
        EXPECT_EQ(g.field.vertexCount > 0, c.grows) << c.height << " occupant " << c.occupant;
    }
}

TEST(GrassField, ASmallBufferReportsTheOverflowAndKeepsWhatFits) {
    struct Case {
        int capacity;
        bool anyGrass;
    };
    // The full field needs about 8100 vertices, so all three sizes overflow. 4096 still yields no
    // grass and 4200 yields some, so the threshold lies between them.
    for (const Case c : {Case{4096, false}, Case{1000, false}, Case{4200, true}}) {
        s_terrain = {};
        // The overflow message is looked up in the console, which therefore has to be on and
        // empty.
        ForceConsoleWindow(true);
        ClearConsole();
        const Generated g = Generate(100, 200, c.capacity);
        EXPECT_TRUE(g.field.overflow);
        EXPECT_TRUE(ConsoleHas("CreateSectorGrass: grass buffer overflow"));
        EXPECT_EQ(g.field.vertexCount > 0, c.anyGrass) << c.capacity;
        EXPECT_LE(g.field.vertexCount, c.capacity);
        // What fits is the middle of the field: the farthest (faded) tufts are the ones dropped.
        for (int v = 0; v < g.field.vertexCount; ++v)
            EXPECT_LT(std::hypot(g.vertices[size_t(v)].x - 100.0f, g.vertices[size_t(v)].y - 200.0f), 9.0f);
    }
    // A density far beyond the reserve never writes past the buffer.
    const Generated huge = Generate(100, 200, 5000, {2000, 10.0f, 40.0f});
    // At 2000 tufts, a single cell would need 8000 vertices, more than the whole buffer.
    EXPECT_LE(huge.field.vertexCount, 5000);
}

TEST(GrassField, ChunksCoverEveryIndexOnceAndHoldTheirTufts) {
    s_terrain = {};
    const Generated g = Generate(100, 200);
    int covered = 0;
    for (const GrassChunk& c : g.field.chunks) {
        // Each chunk must start where the one before it ended, which rules out both gaps and
        // overlaps.
        EXPECT_EQ(c.firstIndex, covered);
        covered += c.indexCount;
        for (int i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
            const GrassVertex& v = g.vertices[g.field.indices[i]];
            // The distance is horizontal, and the 0.01 allows for rounding.
            EXPECT_LE(std::hypot(v.x - c.x, v.y - c.y), c.radius + 0.01f);
        }
    }
    EXPECT_EQ(covered, g.field.indices.Count());
    // Makes sure the field is really split up and not covered by one large chunk.
    EXPECT_GT(g.field.chunks.size(), 4u);
}

TEST(GrassField, DrawerRules) {
    GrassField field;
    field.centreX = 100;
    field.centreY = 200;
    // Each axis is judged by itself: (94, 206) is 6 away on both and stays, although the diagonal
    // is about 8.5. A difference of 7 triggers the move, and 193.5 does so too at 6.5, while 106.9
    // at 6.9 does not.
    struct Move {
        float x, y;
        bool regenerate;
    };
    for (const Move m : {Move{106.9f, 200, false}, Move{107.0f, 200, true}, Move{100, 193.5f, true},
                         Move{94.0f, 206.0f, false}})
        EXPECT_EQ(GrassFieldNeedsMove(field, m.x, m.y), m.regenerate) << m.x << "," << m.y;
    struct Viewer {
        float x, y, z, surface;
        bool drawn;
    };
    // A viewer at 42.1 is 32.1 above this water level and gets no grass.
    const float water = 10.0f;
    // x = 8.0 is still allowed and 7.9 is not, and y = 1016.5 is too far the other way. The last
    // viewer is at height 12 under a surface of 12.5, so he is below ground.
    for (const Viewer v : {Viewer{7.9f, 500, 12, 11, false}, Viewer{8.0f, 500, 12, 11, true},
                           Viewer{500, 1016.5f, 12, 11, false}, Viewer{500, 500, 42.1f, 11, false},
                           Viewer{500, 500, 12, 12.5f, false}})
        EXPECT_EQ(GrassViewerAllowed(v.x, v.y, v.z, water, v.surface), v.drawn)
            << v.x << "," << v.y << "," << v.z;
}
