#pragma once
// The island's landform in world units, shared by the terrain writers of the generator.
#include <cstdint>
#include <cstddef>
#include <vector>

// What the program uses: raw heights times 0.6666 are world heights; the sea lies at raw 16.
constexpr float kIslandHeightScale = 0.6666f;
constexpr float kIslandWaterLevel = 16.0f * 0.6666f;

struct GridPoint2 {
    float x, y;
};

struct IslandShape {
    int size = 0;                     // grid points per side
    std::vector<float> height;        // world z, row = y, column = x
    std::vector<uint8_t> flow;        // old lava flows, 0 ... 255 per grid point (empty: none)
    std::vector<GridPoint2> stream;   // the stream's valley floor line, spring first, grid units
    std::vector<GridPoint2> lavaFlow; // the live flow's line from its vent down the flank
    GridPoint2 crater{0, 0};          // the middle of the crater's floor
    float craterFloor = 0;            // the level floor's radius, grid units
    float At(int x, int y) const { return height[size_t(y) * size + x]; }
    float FlowAt(int x, int y) const { return flow.empty() ? 0.0f : flow[size_t(y) * size + x] / 255.0f; }
};

// The volcanic island: bays and headlands with cliffs, a lagoon behind a sand bar sheltered by
// a reef, a volcano with ridges, gullies, old lava flows and a crater with a rim and a flat
// floor, and a stream valley from a spring on the southern flank down to the south beach.
IslandShape MakeIslandShape(uint32_t seed, int size);

// How steep the coast stands along a bearing (radians from +x towards +y): 1 on the cliffs,
// 0 on the sandy bays. Shared by the landform and the cover's beach rock.
float CoastCliffs(uint32_t seed, float bearing);

// The unit direction towards the sun (fixed bearing and elevation of the sky).
void SunDirection(float* x, float* y, float* z);
