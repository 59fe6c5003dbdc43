#pragma once
// The butterflies' flight and their wing geometry, shared by the ambient ones and the swarm.
//
// A flock is kept as arrays per field so that the per-frame loops run over plain floats and the
// compiler can vectorise them; terrain queries are made in separate scalar loops. Nothing here
// touches GL or the terrain: callers hand in the ground heights and collect the vertices.
#include <cstdint>
#include <vector>

constexpr int kAmbientButterflies = 32;
constexpr int kSwarmButterflies = 2548;

struct ButterflyFlock {
    int count = 0;
    std::vector<float> x, y, z;
    std::vector<float> wing;    // wing angle (radians)
    std::vector<float> heading; // degrees
    std::vector<float> turn;    // turn rate, -3 .. 3
    std::vector<float> height;  // above the ground
    std::vector<float> climb;   // climb rate, -1 .. 1
    std::vector<float> speed, size;
    std::vector<float> u, v;       // texture cell
    std::vector<float> flap;       // 1 while the wings open, 0 while they close
    std::vector<float> tx, ty, tz; // figure targets (swarm only)
    std::vector<float> ground;     // ground height under each one, filled by the caller per frame
    std::vector<float> scale;      // drawn size: 1, less near the viewer (GiveWayToViewer)
    bool parity = false;           // alternate frames steer turn or climb
    uint32_t frame = 0;            // feeds the per-frame random numbers
};

// Sizes the flock and gives every butterfly its start values: x, y within +-16 of (cx, cy),
// height 1, speed and size 1 +- 0.25, and one of the eight texture cells in turn.
void CreateFlock(ButterflyFlock& flock, int count, float cx, float cy, uint32_t seed);
// New random x, y within +-16 of (cx, cy) for every butterfly.
void ScatterFlock(ButterflyFlock& flock, float cx, float cy, uint32_t seed);

// A uniform number in 0 .. 1 from an index and a frame number (cheap, vectorisable).
float FlightRandom(uint32_t index, uint32_t frame);

// Flight steps 1 to 4 for every butterfly: steering, height limits (minHeight .. 5, at least
// 0.2 where ground[i] is below waterLevel), wing flap. Advances the flock's parity and frame.
void StepFlight(ButterflyFlock& flock, float dt, float minHeight, float waterLevel);
// Step 4 alone: the wings open to 1.2 and close to -1 (0.2 resting), slower when resting.
void FlapWings(ButterflyFlock& flock, float dt);
// Forward motion of the butterflies above 0.1: 0.05 x speed x dt along the heading.
void MoveForward(ButterflyFlock& flock, float dt);

// The swarm without a figure: drawn toward the centre by 0.1 % per frame step, flying, and
// easing (1 % per step) to its height over max(ground, water), never below waterLevel + 0.1.
void StepSwarmCloud(ButterflyFlock& flock, float cx, float cy, float cz, float dt, float waterLevel);
// The swarm forming a figure: 2.5 % of the way to each target per frame step, wings flapping.
void StepSwarmFigure(ButterflyFlock& flock, float dt);

// Around the viewer: inside kShyRadius a butterfly turns away from the eye and is pushed off
// (horizontally, the ground keeps its height); nearer than kFullSizeRadius it is drawn smaller,
// down to nothing at kGoneRadius, so that none sweeps across the lens as the camera passes.
constexpr float kShyRadius = 5.0f, kFullSizeRadius = 4.0f, kGoneRadius = 1.5f;
void GiveWayToViewer(ButterflyFlock& flock, float ex, float ey, float ez, float dt);

// value moved by whole steps of 2 x half into centre +- half.
float WrapIntoBox(float value, float centre, float half);

// One vertex of the butterfly arrays: position, texture coordinates, colour.
struct ButterflyVertex {
    float x, y, z;
    float s, t;
    uint8_t r, g, b, a;
};
static_assert(sizeof(ButterflyVertex) == 24, "interleaved vertex array of 24 bytes");
constexpr int kButterflyVertices = 6; // one strip of four triangles
constexpr int kButterflyIndices = 12;

// The six wing vertices of butterfly i, in world space (translated, turned by the heading about
// z and tilted by -10 degrees about x), with the shade s (0 .. 1) and opacity 0.8; the wings are
// scaled by the butterfly's drawn size (callers skip those of size 0).
void ButterflyGeometry(const ButterflyFlock& flock, int i, float shade,
                       ButterflyVertex out[kButterflyVertices]);
// A radius around butterfly i's position that holds all its wing vertices (for culling).
float ButterflyRadius(const ButterflyFlock& flock, int i);
// Triangle indices for `count` butterflies laid out one after another (12 per butterfly).
void ButterflyIndices(int count, std::vector<uint16_t>& out);
