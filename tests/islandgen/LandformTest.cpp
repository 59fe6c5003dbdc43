// The generated landform and land cover: a coast with bays and headlands (not a disc), a level
// crater floor inside its rim, a stream that falls all the way to the sea, and a cover that
// uses every material, with the meadow where the grass grows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/islandgen/ObjectSites.h"
#include "tools/islandgen/Objects.h"
#include "tools/islandgen/TerrainShape.h"

namespace {

// The coast's length (marching squares over the land joined to `from`) over the circumference
// of the circle round the land's middle through its farthest point.
float CoastOverEnclosingCircle(const IslandShape& s, int fromX, int fromY) {
    const int n = s.size;
    std::vector<uint8_t> land(size_t(n) * n, 0);
    std::vector<int> stack = {fromY * n + fromX};
    land[size_t(stack[0])] = 1;
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        int x = i % n, y = i / n;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& p : next) {
            if (p[0] < 0 || p[1] < 0 || p[0] >= n || p[1] >= n) continue;
            size_t j = size_t(p[1]) * n + p[0];
            if (!land[j] && s.height[j] > kIslandWaterLevel) land[j] = 1, stack.push_back(int(j));
        }
    }
    double length = 0, sx = 0, sy = 0;
    long count = 0;
    for (int y = 0; y + 1 < n; y++)
        for (int x = 0; x + 1 < n; x++) {
            const size_t i = size_t(y) * n + x;
            const int a = land[i], b = land[i + 1], c = land[i + n], d = land[i + n + 1];
            const int k = a + b + c + d;
            if (k == 1 || k == 3) length += std::sqrt(0.5);
            if (k == 2) length += (a == d) ? 2 * std::sqrt(0.5) : 1.0;
            if (a) sx += x, sy += y, count++;
        }
    const double cx = sx / double(count), cy = sy / double(count);
    double radius = 0;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            if (land[size_t(y) * n + x]) radius = std::max(radius, std::hypot(x - cx, y - cy));
    return float(length / (2 * 3.14159265 * radius));
}

TEST(Landform, TheCoastWindsThroughBaysAndHeadlandsWhereADiscsWouldNot) {
    const IslandShape island = MakeIslandShape(1, 1024);
    IslandShape disc;
    disc.size = 1024;
    disc.height.resize(size_t(1024) * 1024);
    for (int y = 0; y < 1024; y++)
        for (int x = 0; x < 1024; x++)
            disc.height[size_t(y) * 1024 + x] = std::hypot(x - 512.0f, y - 512.0f) < 330 ? 20.0f : 2.0f;
    const float islandRatio = CoastOverEnclosingCircle(island, int(island.crater.x), int(island.crater.y));
    const float discRatio = CoastOverEnclosingCircle(disc, 512, 512);
    EXPECT_LT(discRatio, 1.06f);
    EXPECT_GT(islandRatio, 1.1f) << "the coast is hardly longer than a circle round it";
}

TEST(Landform, TheCraterHasALevelFloorInsideAHighRim) {
    const IslandShape s = MakeIslandShape(1, 1024);
    ASSERT_GT(s.craterFloor, 8.0f);
    float lo = 1e9f, hi = -1e9f, rim = 1e9f;
    for (int y = -40; y <= 40; y++)
        for (int x = -40; x <= 40; x++) {
            const float r = std::hypot(float(x), float(y));
            const float z = s.At(int(s.crater.x) + x, int(s.crater.y) + y);
            if (r < s.craterFloor - 1) lo = std::min(lo, z), hi = std::max(hi, z);
        }
    for (int k = 0; k < 32; k++) {
        // The highest point along each bearing out to twice the floor's radius.
        const float a = 6.2831853f * float(k) / 32;
        float top = -1e9f;
        for (float r = s.craterFloor; r < 2.2f * s.craterFloor; r += 1)
            top = std::max(top, GroundAt(s, s.crater.x + std::cos(a) * r, s.crater.y + std::sin(a) * r));
        rim = std::min(rim, top);
    }
    EXPECT_LT(hi - lo, 0.5f) << "the lava lake needs a level floor";
    EXPECT_GT(rim - hi, 8.0f) << "the rim must stand well above the floor all round";
    // The lake lies on that floor and reaches in under the wall.
    const FlatSite lake = FindLavaSite(s);
    EXPECT_NEAR(lake.z, lo + 0.5f, 0.05f);
    EXPECT_GT(lake.radius, s.craterFloor);
}

TEST(Landform, TheStreamFallsAllTheWayFromItsSpringIntoTheSea) {
    const IslandShape s = MakeIslandShape(1, 1024);
    ASSERT_GT(s.stream.size(), size_t(60));
    const GridPoint2 spring = s.stream.front(), mouth = s.stream.back();
    EXPECT_GT(GroundAt(s, spring.x, spring.y) - kIslandWaterLevel, 20.0f) << "the spring lies in the hills";
    EXPECT_LT(GroundAt(s, mouth.x, mouth.y), kIslandWaterLevel - 0.5f) << "the stream ends in the sea";
    float prev = 1e9f;
    for (const GridPoint2& p : s.stream) {
        const float z = GroundAt(s, p.x, p.y);
        EXPECT_LE(z, prev + 0.15f) << "the stream climbs at " << p.x << ", " << p.y;
        prev = std::min(prev, z);
    }
}

TEST(Landform, TheCoverUsesEveryMaterialAndTheMeadowHoldsTheGrassBand) {
    const std::vector<CoverMaterial> cover = IslandCoverMaterials(1);
    const IslandShape s = MakeIslandShape(1, 1024);
    ASSERT_EQ(cover.size(), s.height.size());
    long count[kCoverMaterialCount] = {};
    for (CoverMaterial m : cover) count[int(m)]++;
    for (int m = 0; m < kCoverMaterialCount; m++) EXPECT_GT(count[m], 400) << "cover material " << m;
    // The grass tufts grow between 2 and 7 above the sea: most of that band is meadow, the
    // rest mostly litter under the groves and paths.
    long band = 0, meadow = 0;
    for (size_t i = 0; i < cover.size(); i++) {
        const float e = s.height[i] - kIslandWaterLevel;
        if (e <= 2 || e >= 7) continue;
        band++;
        if (cover[i] == CoverMaterial::Meadow) meadow++;
    }
    EXPECT_GT(double(meadow) / double(band), 0.5);
}

} // namespace
