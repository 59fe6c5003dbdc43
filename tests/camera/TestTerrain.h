#pragma once
// Height fields for the collision and camera tests: the terrain source is swapped for one of
// these, so the tests need no terrain files.
#include <cmath>
#include <functional>

#include "camera/Collision.h"

struct TestTerrain {
    static inline std::function<float(float, float)> height = [](float, float) { return 0.0f; };
    static inline std::function<int(int, int)> hole = [](int, int) { return 1; };

    static void Install(std::function<float(float, float)> h, std::function<int(int, int)> holes = nullptr) {
        height = std::move(h);
        hole = holes ? std::move(holes) : [](int, int) { return 1; };
        SetCollisionTerrain(
            {[](int x, int y) { return height(float(x), float(y)); }, [](int x, int y) { return hole(x, y); },
             [](float x, float y) {
                 // Bilinear between grid points, as the terrain library answers.
                 const float fx = std::floor(x), fy = std::floor(y);
                 const float ax = x - fx, ay = y - fy;
                 const float h00 = height(fx, fy), h10 = height(fx + 1, fy);
                 const float h01 = height(fx, fy + 1), h11 = height(fx + 1, fy + 1);
                 return (h00 * (1 - ax) + h10 * ax) * (1 - ay) + (h01 * (1 - ax) + h11 * ax) * ay;
             }});
        ResetCollision();
    }
};
