#pragma once
// The pictures the butterfly swarm forms in the air: the figure images, the targets they give
// every butterfly, and the timer that shows them one after another while the viewer is near.
#include <cstdint>
#include <vector>

#include "effects/ButterflyFlight.h"

constexpr int kFigureSide = 128;
constexpr int kMaxFigures = 16;
// A pixel whose red value is at least this becomes a target.
constexpr int kFigureThreshold = 101;
// "data\textures\bfly\figure%d.jpg"
const char* FigureFileFormat();

// One figure: 128 x 128 RGB, row 0 the bottom row of the picture.
struct SwarmFigure {
    std::vector<uint8_t> rgb;
};

// Reads figure0, figure1, ... until one is missing or not 128 x 128 (that ends the list, with
// a warning when the file exists). A greyscale, damaged or wholly dark image is skipped with a
// warning and the next number is tried. `format` is a printf pattern with one %d.
std::vector<SwarmFigure> LoadSwarmFigures(const char* format);

// Gives every butterfly its target in the picture: each takes the next bright pixel of a scan
// that runs up every column in turn (rows inner), wrapping round. The picture stands upright in
// the plane x = cx, column 64 at cy, row 64 at cz, size units across.
void AssignFigureTargets(ButterflyFlock& flock, const SwarmFigure& figure, float cx, float cy, float cz,
                         float size);

// The figure schedule: -1 (a cloud) while the viewer is 28 or more away; near, each figure
// shows for 1 / 0.003 frame steps, then the next, back to the first after the last.
struct FigureTimer {
    float timer = 0;
    int figure = -1;
};
// One frame step; returns the figure to show (-1 none). distance: horizontal, viewer to centre.
int StepFigureTimer(FigureTimer& t, float distance, float dt, int figureCount);
constexpr float kFigureViewDistance = 28.0f;
