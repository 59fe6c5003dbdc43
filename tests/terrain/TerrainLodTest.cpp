// The level-of-detail mesh: conforming (no cracks), covering, within budget, exact up close.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "external/terrain/TerrainLod.h"
#include "render/View.h"

namespace {

// Heights in rows, h[y * size + x], the same on every run. The waves reach 10 either way and the
// steps add 0 to 1.2, so the ground lies on both sides of zero, which the cut at height 0 depends
// on.
std::vector<float> RoughHeights(int size) {
    std::vector<float> h(size_t(size) * size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            h[size_t(y) * size + x] =
                10 * std::sin(x * 0.37f) * std::cos(y * 0.21f) + ((x * 7 + y * 13) % 5) * 0.3f;
    return h;
}

// Planes that keep everything: 0x + 0y + 0z + 1 >= 0.
TerrainLodView OpenView(float ex, float ey, float ez, float threshold) {
    TerrainLodView v;
    for (auto& p : v.planes) p[0] = 0, p[1] = 0, p[2] = 0, p[3] = 1;
    v.eye[0] = ex, v.eye[1] = ey, v.eye[2] = ez;
    v.pixelsPerUnit = 500;
    v.threshold = threshold;
    return v;
}

using Edge = std::pair<std::pair<int, int>, std::pair<int, int>>;

// Every edge inside the square must be shared by exactly two triangles: a T-junction (crack)
// leaves a long edge on one side against two short ones on the other.
void ExpectConforming(const TerrainLodMesh& m, int n) {
    std::map<Edge, int> edges;
    double area = 0;
    for (size_t i = 0; i < m.index.size(); i += 3) {
        int px[3], py[3];
        for (int c = 0; c < 3; c++) {
            // Mesh vertices sit on grid points, so the conversion to int loses nothing and edges
            // can be compared exactly.
            px[c] = int(m.xyz[m.index[i + c] * 3]);
            py[c] = int(m.xyz[m.index[i + c] * 3 + 1]);
        }
        // Twice the signed area seen from above, positive for counter-clockwise corners.
        double cross = double(px[1] - px[0]) * (py[2] - py[0]) - double(py[1] - py[0]) * (px[2] - px[0]);
        EXPECT_GT(cross, 0) << "triangles face up (counter-clockwise from above)";
        area += cross / 2;
        for (int c = 0; c < 3; c++) {
            std::pair<int, int> a{px[c], py[c]}, b{px[(c + 1) % 3], py[(c + 1) % 3]};
            // The smaller end point goes first, so two triangles that run along an edge in
            // opposite directions count under the same key.
            edges[a < b ? Edge{a, b} : Edge{b, a}]++;
        }
    }
    // With every triangle facing up, a hole would make the sum too small and an overlap too large.
    // Halves of whole numbers are exact in double, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(area, double(n) * n);
    for (const auto& [e, uses] : edges) {
        // A border edge has both ends on the same outer line, x or y at 0 or n, and has no
        // neighbour beyond it.
        bool border = (e.first.first == e.second.first && (e.first.first == 0 || e.first.first == n)) ||
                      (e.first.second == e.second.second && (e.first.second == 0 || e.first.second == n));
        EXPECT_EQ(uses, border ? 1 : 2) << "edge (" << e.first.first << "," << e.first.second << ")-("
                                        << e.second.first << "," << e.second.second << ")";
    }
}

} // namespace

TEST(TerrainLod, MeshIsConformingAndCoversTheGrid) {
    const int n = 64;
    std::vector<float> h = RoughHeights(n);
    TerrainLodGrid grid;
    BuildLodGrid(h.data(), n, &grid);
    // Eyes over the middle, on a corner, near one side and well outside the grid. All meshes come
    // from the same grid, so one view must not spoil the next.
    struct Case {
        float x, y, z, threshold;
    } cases[] = {{32, 32, 20, 1.0f}, {0, 0, 5, 2.0f}, {60, 10, 40, 0.5f}, {200, -50, 300, 1.0f}};
    for (const Case& c : cases) {
        TerrainLodMesh mesh;
        // The budget of 1 << 20 is far above the 2 * 64 * 64 = 8192 triangles of full resolution,
        // so only the threshold decides the detail.
        BuildLodMesh(&grid, OpenView(c.x, c.y, c.z, c.threshold), 1 << 20, &mesh);
        SCOPED_TRACE(testing::Message() << "eye " << c.x << "," << c.y << "," << c.z);
        EXPECT_GT(mesh.triangles, 2);
        EXPECT_EQ(mesh.index.size(), size_t(mesh.triangles) * 3);
        ExpectConforming(mesh, n);
    }
}

TEST(TerrainLod, NearerViewerGetsMoreDetailAndBudgetHolds) {
    const int n = 128;
    std::vector<float> h = RoughHeights(n);
    TerrainLodGrid grid;
    BuildLodGrid(h.data(), n, &grid);
    TerrainLodMesh nearMesh, farMesh, capped;
    BuildLodMesh(&grid, OpenView(64, 64, 15, 1.0f), 1 << 20, &nearMesh);
    BuildLodMesh(&grid, OpenView(64, 64, 2000, 1.0f), 1 << 20, &farMesh);
    EXPECT_GT(nearMesh.triangles, farMesh.triangles * 4);
    // The same view as nearMesh with room for only 500 triangles. The builder meets the budget by
    // raising the threshold, reports the one it used in the mesh, and the coarser result must
    // still be free of cracks.
    BuildLodMesh(&grid, OpenView(64, 64, 15, 1.0f), 500, &capped);
    EXPECT_LE(capped.triangles, 500);
    EXPECT_GT(capped.threshold, 1.0f);
    ExpectConforming(capped, n);
}

TEST(TerrainLod, VerticesCloseToTheViewerSitAtTheirTrueHeight) {
    const int n = 64;
    std::vector<float> h = RoughHeights(n);
    TerrainLodGrid grid;
    BuildLodGrid(h.data(), n, &grid);
    TerrainLodMesh mesh;
    BuildLodMesh(&grid, OpenView(20, 20, 12, 0.5f), 1 << 20, &mesh);
    int checked = 0;
    for (size_t i = 0; i < mesh.xyz.size(); i += 3) {
        float x = mesh.xyz[i], y = mesh.xyz[i + 1];
        // Keeps x and y from 17 to 23, which is 7 * 7 = 49 grid points; the final count thus
        // catches missing vertices as well as repeated ones.
        if (std::fabs(x - 20) > 3 || std::fabs(y - 20) > 3) continue;
        EXPECT_NEAR(mesh.xyz[i + 2], h[size_t(y) * n + size_t(x)], 1e-4f) << x << "," << y;
        checked++;
    }
    EXPECT_EQ(checked, 49); // full resolution under the viewer
}

TEST(TerrainLod, FrustumLeavesOutWhatIsBehindThePlane) {
    const int n = 64;
    std::vector<float> h = RoughHeights(n);
    TerrainLodGrid grid;
    BuildLodGrid(h.data(), n, &grid);
    TerrainLodView v = OpenView(32, 32, 30, 1.0f);
    // Keep x >= 40 only.
    v.planes[0][0] = 1, v.planes[0][3] = -40;
    TerrainLodMesh mesh;
    BuildLodMesh(&grid, v, 1 << 20, &mesh);
    ASSERT_GT(mesh.triangles, 0);
    for (size_t i = 0; i < mesh.index.size(); i += 3) {
        float maxX = 0;
        for (int c = 0; c < 3; c++) maxX = std::max(maxX, mesh.xyz[mesh.index[i + c] * 3]);
        // Culling may keep triangles somewhat short of the plane, so 12 units of slack are
        // allowed: one lying wholly below x = 28 fails.
        EXPECT_GE(maxX, 40 - 12.0f); // only triangles reaching towards the kept side
    }
}

// The meshes of a flight of views, vertex order, shown heights and indices, pinned by one
// checksum: how the refinement keeps its points (layout, caching) must not change a single
// mesh. A deliberate change of the refinement's choices records a new checksum here.
TEST(TerrainLod, FlightOfMeshesKeepsItsChecksum) {
    const int n = 256;
    std::vector<float> h = RoughHeights(n);
    // The hill is 40 high at the centre and falls to nothing about 95 units out, where the squared
    // distance reaches 9000; max keeps it from digging below the ground beyond.
    for (int y = 0; y < n; y++) // a hill, so that views see near and far ground
        for (int x = 0; x < n; x++)
            h[size_t(y) * n + x] +=
                40 * std::max(0.0f, 1 - (float((x - 128) * (x - 128) + (y - 128) * (y - 128)) / 9000));
    TerrainLodGrid grid;
    BuildLodGrid(h.data(), n, &grid);
    unsigned char sectors[128];
    // Clears one bit in each byte, moving up by one each time: 0xfe, 0xfd, 0xfb and so on, so one
    // bit in eight is off.
    for (int i = 0; i < 128; i++) sectors[i] = uint8_t(0xff ^ (1u << (i % 8)));
    uint64_t sum = 1469598103934665603ull;
    // Xors in each byte and then multiplies, in the manner of FNV-1a, wrapping at 64 bits. The
    // result depends on the order of the bytes, so reordered vertices or indices change it too.
    auto mix = [&sum](const void* data, size_t bytes) {
        for (size_t i = 0; i < bytes; i++)
            sum = (sum ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    for (int frame = 0; frame < 60; frame++) {
        // The eye circles the centre at a radius of 90, 0.1 radians per frame, almost a full turn
        // in 60 frames, at heights of 15, 45 and 75 in rotation.
        const float a = float(frame) * 0.1f;
        const float ex = 128 + 90 * std::cos(a), ey = 128 + 90 * std::sin(a), ez = 15 + 30 * (frame % 3);
        float projection[16], modelview[16];
        MatrixPerspective(projection, 71.25, 4.0 / 3.0, 0.2, 512);
        MatrixIdentity(modelview);
        MatrixLookAt(modelview, ex, ey, ez, 128, 128, 20, 0, 0, 1);
        TerrainLodView v;
        // In frames 1, 5, 9 and so on the eye handed to the refinement is mirrored below zero with
        // a coarser threshold, while the planes still come from the unmirrored camera.
        v.eye[0] = ex, v.eye[1] = ey, v.eye[2] = (frame % 4 == 1) ? -ez : ez;
        FrustumPlanesFromMatrices(projection, modelview, v.planes);
        // projection[5] scales height to half the view, so times half of 768 it gives the pixels
        // that one unit covers at distance one.
        v.pixelsPerUnit = std::fabs(projection[5]) * 768 * 0.5f;
        v.threshold = frame % 4 == 1 ? 3.125f : 1.25f;
        // The view holds only a pointer, so the array is declared outside the loop and outlives
        // every mesh build.
        if (frame % 5 == 2) v.sectorMask = sectors;
        // Some budgets small enough for the coarser retries.
        const int budget = frame % 7 == 3 ? 300 : 40000;
        TerrainLodMesh mesh;
        BuildLodMesh(&grid, v, budget, &mesh);
        ASSERT_LE(mesh.triangles, budget);
        // Raw float bytes are hashed, so even a difference in the last bit of a height changes the
        // sum.
        mix(mesh.xyz.data(), mesh.xyz.size() * sizeof(float));
        mix(mesh.index.data(), mesh.index.size() * sizeof(uint32_t));
        mix(&mesh.threshold, sizeof mesh.threshold);
    }
    EXPECT_EQ(sum, 0x32c2abbab4b03c99ull) << std::hex << sum;
}

// Cut at a height, the mesh covers exactly the ground that lies above it, in the mesh's own
// winding (the basic modes' mirror image of the world shows only what stands above the water).
TEST(TerrainLod, KeepingWhatLiesAboveAHeightCutsAlongIt) {
    const int n = 32;
    std::vector<float> h = RoughHeights(n);
    TerrainLodGrid grid;
    BuildLodGrid(h.data(), n, &grid);
    TerrainLodMesh whole;
    BuildLodMesh(&grid, OpenView(16, 16, 20, 0.5f), 1 << 20, &whole);
    // KeepMeshAbove changes the mesh in place, so it works on a copy and the whole mesh stays as
    // the reference.
    TerrainLodMesh cut = whole;
    KeepMeshAbove(&cut, 0.0f);
    ASSERT_GT(cut.triangles, 0);
    // Cutting a triangle along one line leaves at most a four-sided piece, that is two triangles.
    ASSERT_LT(cut.triangles, whole.triangles * 2);
    // Here and in the helpers below, `i` is the position of a triangle's first index, a multiple
    // of 3, and not the triangle's number; axis 2 is the height.
    auto corner = [](const TerrainLodMesh& m, size_t i, int c, int axis) {
        return m.xyz[m.index[i + c] * 3 + axis];
    };
    auto area = [&](const TerrainLodMesh& m, size_t i) {
        return (corner(m, i, 1, 0) - corner(m, i, 0, 0)) * (corner(m, i, 2, 1) - corner(m, i, 0, 1)) -
               (corner(m, i, 2, 0) - corner(m, i, 0, 0)) * (corner(m, i, 1, 1) - corner(m, i, 0, 1));
    };
    // Barycentric weights of (x, y) in triangle i; false when outside.
    auto inside = [&](const TerrainLodMesh& m, size_t i, float x, float y, float w[3]) {
        const float a = area(m, i);
        // A triangle without area covers no ground, and dividing by it would spoil the weights.
        if (a == 0) return false;
        for (int c = 0; c < 3; ++c) {
            // The weight of corner c is the area spanned by the opposite edge and the point,
            // divided by the whole area. The sign of the winding cancels, so either winding works,
            // and a point on an edge counts as inside.
            const int p = (c + 1) % 3, q = (c + 2) % 3;
            w[c] = ((corner(m, i, q, 0) - corner(m, i, p, 0)) * (y - corner(m, i, p, 1)) -
                    (x - corner(m, i, p, 0)) * (corner(m, i, q, 1) - corner(m, i, p, 1))) /
                   a;
            if (w[c] < 0) return false;
        }
        return true;
    };
    const float wholeSign = area(whole, 0) > 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < cut.index.size(); i += 3) {
        // Zero is allowed, since a cut through a corner can leave a sliver without area.
        EXPECT_GE(area(cut, i) * wholeSign, 0.0f) << "triangle " << i / 3 << " turned round";
        for (int c = 0; c < 3; ++c) EXPECT_GE(corner(cut, i, c, 2), -1e-4f);
    }
    int above = 0, below = 0;
    // The offsets and the step keep samples off whole coordinates, where the vertices lie: x runs
    // 0.17, 0.90, 1.63 up to 30.83.
    for (float y = 0.31f; y < n - 1; y += 0.73f)
        for (float x = 0.17f; x < n - 1; x += 0.73f) {
            float z = 0, w[3];
            bool found = false;
            for (size_t i = 0; i < whole.index.size() && !found; i += 3)
                if (inside(whole, i, x, y, w)) {
                    found = true;
                    for (int c = 0; c < 3; ++c) z += w[c] * corner(whole, i, c, 2);
                }
            // Within 0.001 of the cut, rounding alone could decide the side, so such points are
            // skipped.
            if (!found || std::fabs(z) < 1e-3f) continue;
            bool covered = false;
            for (size_t i = 0; i < cut.index.size() && !covered; i += 3) covered = inside(cut, i, x, y, w);
            EXPECT_EQ(covered, z > 0) << x << "," << y << " at height " << z;
            (z > 0 ? above : below)++;
        }
    // Both kinds of ground must be well represented, or the comparison above would prove little.
    EXPECT_GT(above, 100);
    EXPECT_GT(below, 100);
}
