// Butterfly flight, the swarm's figures and their schedule, rain drop wrapping.
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "effects/Butterflies.h"
#include "effects/ButterflyFlight.h"
#include "effects/Rain.h"
#include "effects/SwarmFigures.h"
#include "foundation/Log.h"
#include "support/TempDir.h"

namespace {

// Substring search over all console slots, so a caller gives only the telling part of a line and
// need not know which slot holds it.
bool ConsoleHas(const char* text) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (strstr(ConsoleLine(i), text)) return true;
    return false;
}

// A JPEG of w x h, bright (red 255) where bright(x, y) holds (y counted from the top).
template <class F> std::string Jpeg(int w, int h, bool grey, F bright) {
    // One channel makes a true greyscale JPEG, not a colour one that merely looks grey.
    const int channels = grey ? 1 : 3;
    std::vector<unsigned char> px(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                px[(size_t(y) * w + x) * channels + c] = bright(x, y) ? 255 : 0;
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Pitch 0 means tightly packed rows. With out null and no flags, TurboJPEG allocates the
    // buffer itself, so it must be released with tjFree, after the bytes are copied out. Quality
    // 100 without chroma subsampling keeps pixels close to what bright asked for.
    tjCompress2(tj, px.data(), w, 0, h, grey ? TJPF_GRAY : TJPF_RGB, &out, &size,
                grey ? TJSAMP_GRAY : TJSAMP_444, 100, 0);
    std::string bytes(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

// The bright square covers 32 to 95 on both axes. In a picture only 64 wide or high it is cut at
// 63 but still there, so such a picture can fail for its size but not for being dark.
std::string Block(int w, int h, bool grey = false) {
    return Jpeg(w, h, grey, [](int x, int y) { return x >= 32 && x < 96 && y >= 32 && y < 96; });
}

TEST(SwarmFigures, ReadUntilMissingOrWrongSizeSkippingBadImages) {
    TempDir dir;
    ForceConsoleWindow(true);
    // Lines left by earlier tests must not satisfy the searches below.
    ClearConsole();
    dir.Write("f0.jpg", Block(128, 128));
    dir.Write("f1.jpg", Block(128, 128, true));                                 // greyscale: skipped
    dir.Write("f2.jpg", Block(128, 128).substr(0, 300));                        // damaged: skipped
    dir.Write("f3.jpg", Jpeg(128, 128, false, [](int, int) { return false; })); // dark: skipped
    dir.Write("f4.jpg", Block(128, 128));
    dir.Write("f5.jpg", Block(64, 128)); // wrong width: the end
    dir.Write("f6.jpg", Block(128, 128));
    const std::vector<SwarmFigure> figures = LoadSwarmFigures("f%d.jpg");
    // f0 and f4. The valid f6 would make it three if loading went on past the wrong size of f5.
    EXPECT_EQ(figures.size(), 2u);
    for (const char* line :
         {"f1.jpg is greyscale", "f2.jpg is damaged", "f3.jpg has no bright", "f5.jpg is 64 x 128"})
        EXPECT_TRUE(ConsoleHas(line)) << line;
    EXPECT_FALSE(ConsoleHas("f6.jpg"));

    dir.Write("g0.jpg", Block(128, 128));
    dir.Write("g1.jpg", Block(128, 64)); // a short image would be read past its end
    EXPECT_EQ(LoadSwarmFigures("g%d.jpg").size(), 1u);
    EXPECT_TRUE(LoadSwarmFigures("missing%d.jpg").empty());
    ForceConsoleWindow(false);
}

int ConsoleCount(const char* text) {
    int n = 0;
    for (int i = 0; i < kConsoleSlots; ++i) n += strstr(ConsoleLine(i), text) != nullptr;
    return n;
}

// With two storms in view the swarm is set up at each in every frame: the images are read at
// the first setup only (a bad one is reported once), and every setup counts them.
TEST(SwarmFigures, ReadAtTheFirstSetupOnly) {
    TempDir dir;
    ForceConsoleWindow(true);
    ClearConsole();
    dir.Write("data/textures/bfly/figure0.jpg", Block(128, 128));
    dir.Write("data/textures/bfly/figure1.jpg", Block(128, 128, true)); // greyscale: skipped
    dir.Write("data/textures/bfly/figure2.jpg", Block(128, 128));
    InitButterflies();
    for (int frame = 0; frame < 3; ++frame) {
        SetupSwarm(100, 100, 10, 8);
        SetupSwarm(140, 100, 10, 8);
        EXPECT_EQ(SwarmFigureCount(), 2);
    }
    EXPECT_EQ(ConsoleCount("figure1.jpg is greyscale"), 1);
    ReleaseButterflies();
    InitButterflies();
    SetupSwarm(100, 100, 10, 8);
    EXPECT_EQ(ConsoleCount("figure1.jpg is greyscale"), 2) << "read again after a new start";
    ReleaseButterflies();
    ForceConsoleWindow(false);
}

TEST(SwarmFigures, TargetsScanColumnsUpwardsAndWrap) {
    // Bright pixels, given as (column, row from the bottom): scan order is column-major.
    SwarmFigure fig;
    // Starts all black. Row 0 of rgb is the bottom row here, and light sets red alone, so the
    // threshold is tested on red.
    fig.rgb.assign(size_t(kFigureSide) * kFigureSide * 3, 0);
    auto light = [&](int column, int row, uint8_t red) {
        fig.rgb[(size_t(row) * kFigureSide + column) * 3] = red;
    };
    light(70, 3, 255);
    light(10, 100, 101); // exactly the threshold counts
    light(10, 20, 255);
    light(40, 40, 100); // below the threshold
    ButterflyFlock f;
    // Five butterflies for three bright pixels: the fourth and fifth start again at the first
    // pixel of the scan.
    CreateFlock(f, 5, 0, 0, 1);
    AssignFigureTargets(f, fig, 300, 200, 50, 12.8f); // 0.1 per pixel
    // Columns go left to right and each is read from the bottom up, whatever order the pixels were
    // lit in. The figure stands in the plane x = 300; pixel (10, 20) lands at y = 200 - 5.4 =
    // 194.6 and z = 50 - 4.4 = 45.6.
    const float expected[5][2] = {{10, 20}, {10, 100}, {70, 3}, {10, 20}, {10, 100}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(f.tx[i], 300) << i;
        EXPECT_NEAR(f.ty[i], 200 + (expected[i][0] - 64) * 0.1f, 1e-4) << i;
        EXPECT_NEAR(f.tz[i], 50 + (expected[i][1] - 64) * 0.1f, 1e-4) << i;
    }
}

TEST(SwarmFigures, LoadedFigureStandsUpright) {
    TempDir dir;
    // Bright only in the top quarter of the picture: the targets must lie above the centre.
    dir.Write("u0.jpg", Jpeg(128, 128, false, [](int, int y) { return y < 32; }));
    const std::vector<SwarmFigure> figures = LoadSwarmFigures("u%d.jpg");
    ASSERT_EQ(figures.size(), 1u);
    ButterflyFlock f;
    CreateFlock(f, 50, 0, 0, 1);
    AssignFigureTargets(f, figures[0], 0, 0, 100, 128);
    // At one unit per pixel the top quarter is rows 96 to 127 from the bottom, so z is about 132
    // to 163. A picture loaded upside down would give about 36 to 67 and fail.
    for (int i = 0; i < f.count; ++i) EXPECT_GT(f.tz[i], 100 + 20) << i;
}

TEST(FigureTimer, ShowsEachFigureInTurnWhileNearAndDissolvesAway) {
    FigureTimer t;
    std::vector<std::pair<int, int>> runs; // figure, frames shown
    for (int frame = 0; frame < 1100; ++frame) {
        const int f = StepFigureTimer(t, 10, 1, 2);
        // Joins equal results into runs, so both the order of the figures and how long each stays
        // can be checked.
        if (runs.empty() || runs.back().first != f) runs.push_back({f, 0});
        runs.back().second++;
    }
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[1].first, 1);
    EXPECT_EQ(runs[2].first, 0);
    EXPECT_EQ(runs[3].first, 1);
    // Three full runs take about 999 of the 1100 frames; the fourth is cut off by the end of the
    // loop, so its length is not checked.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(runs[i].second, 333, 2) << i;

    // The view distance itself already counts as away, and leaving resets the timer. The loop
    // ended on figure 1, so the 0 that follows can only come from a restart.
    EXPECT_EQ(StepFigureTimer(t, kFigureViewDistance, 1, 2), -1);
    EXPECT_EQ(t.timer, 0);
    EXPECT_EQ(StepFigureTimer(t, 27.9f, 1, 2), 0); // back near: starts at the first again
    EXPECT_EQ(StepFigureTimer(t, 5, 1, 0), -1);    // no figures: always a cloud
}

TEST(ButterflyFlight, CreationGivesEightCellsAndSpreadAroundTheCentre) {
    ButterflyFlock f;
    CreateFlock(f, kSwarmButterflies, 400, 300, 5);
    // Cells of a quarter each, four across and two down from v = 0.5. Butterfly i takes cell (i +
    // 1) % 8, so the first cell, (0, 0.5), comes last. Multiples of 0.25 are exact in a float,
    // hence EXPECT_EQ.
    const float firstCells[8][2] = {{0.25f, 0.5f},  {0.5f, 0.5f},  {0.75f, 0.5f},  {0, 0.75f},
                                    {0.25f, 0.75f}, {0.5f, 0.75f}, {0.75f, 0.75f}, {0, 0.5f}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.u[i], firstCells[i][0]) << i;
        EXPECT_EQ(f.v[i], firstCells[i][1]) << i;
    }
    std::set<std::pair<float, float>> cells;
    for (int i = 0; i < f.count; ++i) {
        cells.insert({f.u[i], f.v[i]});
        EXPECT_LE(std::fabs(f.x[i] - 400), 16);
        EXPECT_LE(std::fabs(f.y[i] - 300), 16);
        EXPECT_GE(f.speed[i], 0.75f);
        EXPECT_LE(f.speed[i], 1.25f);
        EXPECT_EQ(f.height[i], 1);
    }
    EXPECT_EQ(cells.size(), 8u);
}

TEST(ButterflyFlight, LimitsHoldOverLandAndWater) {
    struct Case {
        float minHeight, ground;
        float low;
    };
    // Over ground at 20 the lower limit is the given minimum height. Over ground at 5, the water
    // case, it is 0.2 even though -0.25 was asked for.
    for (const Case c : {Case{-0.25f, 20, -0.25f}, Case{0.1f, 20, 0.1f}, Case{-0.25f, 5, 0.2f}}) {
        ButterflyFlock f;
        CreateFlock(f, 200, 0, 0, 3);
        std::fill(f.ground.begin(), f.ground.end(), c.ground);
        float lowest = 10, highest = -10, wingLow = 10, wingHigh = -10;
        for (int step = 0; step < 2000; ++step) {
            StepFlight(f, 1.0f, c.minHeight, 10.0f);
            for (int i = 0; i < f.count; ++i) {
                lowest = std::min(lowest, f.height[i]), highest = std::max(highest, f.height[i]);
                wingLow = std::min(wingLow, f.wing[i]), wingHigh = std::max(wingHigh, f.wing[i]);
                // ASSERT ends the test at the first breach; each case makes 400,000 of these
                // checks.
                ASSERT_LE(std::fabs(f.turn[i]), 3.0f);
                ASSERT_LE(std::fabs(f.climb[i]), 1.0f);
            }
        }
        EXPECT_GE(lowest, c.low);
        EXPECT_LT(lowest, c.low + 0.05f) << "the lower limit is reached";
        EXPECT_LE(highest, 5.0f);
        EXPECT_GT(highest, 4.5f);
        // The wings beat between about -1 and 1.2 (one step past each turning point).
        EXPECT_LT(wingLow, -0.9f);
        EXPECT_GT(wingHigh, 1.1f);
        EXPECT_LT(wingHigh, 2.4f);
    }
}

TEST(ButterflyFlight, SwarmCloudGathersAboveTheGroundAndFigureReachesItsTargets) {
    ButterflyFlock f;
    CreateFlock(f, 500, 100, 100, 9);
    std::fill(f.ground.begin(), f.ground.end(), 30.0f);
    for (int step = 0; step < 3000; ++step) StepSwarmCloud(f, 100, 100, 46, 1, 10);
    for (int i = 0; i < f.count; ++i) {
        EXPECT_LT(std::hypot(f.x[i] - 100, f.y[i] - 100), 40) << i;
        EXPECT_GT(f.z[i], 30) << i;
    }
    // The figure starts from wherever the cloud left each butterfly. Targets are spaced 0.04 along
    // y, from 90 to just under 110, so the 0.01 tolerance below tells neighbours apart.
    for (int i = 0; i < f.count; ++i) f.tx[i] = 100, f.ty[i] = 90 + i * 0.04f, f.tz[i] = 50;
    for (int step = 0; step < 600; ++step) StepSwarmFigure(f, 1);
    for (int i = 0; i < f.count; ++i) EXPECT_NEAR(f.ty[i], f.y[i], 0.01f) << i;
}

TEST(ButterflyGeometry, WingsSpanTheSizeAroundThePosition) {
    ButterflyFlock f;
    CreateFlock(f, 1, 0, 0, 1);
    f.x[0] = 10, f.y[0] = 20, f.z[0] = 5, f.size[0] = 2, f.wing[0] = 0, f.heading[0] = 90;
    ButterflyVertex v[kButterflyVertices];
    ButterflyGeometry(f, 0, 0.5f, v);
    // Heading 90 turns the body axis (local y) onto -x; wings open flat span local x -> y.
    EXPECT_NEAR(v[0].y, 20 - 0.35f, 1e-4);
    EXPECT_NEAR(v[4].y, 20 + 0.35f, 1e-4);
    EXPECT_NEAR(v[1].x - v[0].x, -0.7f * 0.9848f, 1e-3);
    EXPECT_EQ(v[0].r, 128);
    EXPECT_EQ(v[0].a, 204);
    std::vector<uint16_t> idx;
    ButterflyIndices(2, idx);
    ASSERT_EQ(idx.size(), 24u);
    EXPECT_EQ(idx[12], 6);
    EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), 11);
    // The culling radius holds every wing vertex, whatever the wing angle, heading and height.
    for (float wing : {0.0f, 0.6f, 1.5f, -1.1f})
        for (float heading : {0.0f, 37.0f, 200.0f})
            for (float height : {0.05f, 2.0f}) {
                f.wing[0] = wing, f.heading[0] = heading, f.height[0] = height, f.scale[0] = 0.7f;
                ButterflyGeometry(f, 0, 1.0f, v);
                float farthest = 0;
                for (const ButterflyVertex& p : v)
                    farthest = std::max(farthest, std::hypot(p.x - f.x[0], p.y - f.y[0], p.z - f.z[0]));
                EXPECT_LE(farthest, ButterflyRadius(f, 0)) << wing << " " << heading << " " << height;
                EXPECT_GT(farthest, ButterflyRadius(f, 0) * 0.5f);
            }
}

// The camera flying straight through a cloud of butterflies: none is drawn at the lens and none
// looks larger than a full-sized one at kFullSizeRadius; a viewer who stays gets room around him.
TEST(ButterflyFlight, ButterfliesGiveWayToTheViewerAndNoneSweepsAcrossTheLens) {
    ButterflyFlock f;
    CreateFlock(f, 2000, 100, 100, 4);
    for (int i = 0; i < f.count; ++i) f.z[i] = 20.0f + 4.0f * FlightRandom(uint32_t(i), 77);
    float nearest = 1e9f;
    for (int step = 0; step < 120; ++step) {
        const float ex = 40.0f + step * 1.0f, ey = 100.0f, ez = 22.0f;
        GiveWayToViewer(f, ex, ey, ez, 1.0f);
        for (int i = 0; i < f.count; ++i) {
            const float d = std::hypot(f.x[i] - ex, f.y[i] - ey, f.z[i] - ez);
            nearest = std::min(nearest, d);
            ASSERT_GE(f.scale[i], 0.0f);
            ASSERT_LE(f.scale[i], 1.0f);
            if (d <= kGoneRadius) {
                ASSERT_EQ(f.scale[i], 0.0f) << i;
            }
            if (d >= kShyRadius) {
                ASSERT_EQ(f.scale[i], 1.0f) << i;
            }
            ASSERT_LE(f.scale[i] / d, 1.0f / kFullSizeRadius + 1e-4f) << i << " at " << d;
        }
    }
    EXPECT_LT(nearest, 0.5f * (kGoneRadius + kFullSizeRadius)) << "the path ran through the cloud";
    // Standing still: they are pushed out to the edge of the shy radius and turned away.
    const float ex = 100, ey = 100, ez = 22;
    std::vector<bool> wasNear(size_t(f.count));
    for (int i = 0; i < f.count; ++i)
        wasNear[size_t(i)] = std::hypot(f.x[i] - ex, f.y[i] - ey, f.z[i] - ez) < kShyRadius;
    EXPECT_GT(std::count(wasNear.begin(), wasNear.end(), true), 10);
    for (int step = 0; step < 60; ++step) GiveWayToViewer(f, ex, ey, ez, 1.0f);
    for (int i = 0; i < f.count; ++i) {
        const float dx = f.x[i] - ex, dy = f.y[i] - ey;
        const float flat = std::hypot(dx, dy);
        EXPECT_GT(std::hypot(flat, f.z[i] - ez), kShyRadius - 0.05f) << i;
        if (wasNear[size_t(i)]) {
            // Heading h flies along (cos(h - 90), sin(h - 90)): away from the eye.
            const float a = (f.heading[i] - 90.0f) * 3.14159265f / 180.0f;
            EXPECT_GT(std::cos(a) * dx + std::sin(a) * dy, 0.99f * flat) << i;
        }
    }
    // The drawn size scales the wings.
    f.scale[0] = 0.5f, f.size[0] = 2, f.wing[0] = 0, f.heading[0] = 90, f.x[0] = 10, f.y[0] = 20;
    ButterflyVertex v[kButterflyVertices];
    ButterflyGeometry(f, 0, 1.0f, v);
    EXPECT_NEAR(v[4].y - v[0].y, 0.35f, 1e-4);
}

TEST(Rain, DropsWrapIntoTheBoxAroundTheCentre) {
    // Position, centre, result. The box reaches 16 to each side, so a drop moves by multiples of
    // 32: 100 around 50 goes to 68, then 36.
    const float cases[][3] = {{0, 0, 0}, {16.5f, 0, -15.5f}, {-17, 0, 15}, {100, 50, 36}, {50, 50, 50}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(WrapRainCoordinate(c[0], c[1]), c[2]) << c[0];
    // NaN fails every comparison and survives arithmetic, so the drop has to be put back at the
    // centre explicitly.
    EXPECT_EQ(WrapRainCoordinate(NAN, 7), 7);
    // Far away in one go, the same place within the box as step by step.
    EXPECT_FLOAT_EQ(WrapIntoBox(0, 492, 32), 512);
    EXPECT_FLOAT_EQ(WrapIntoBox(1000, 240, 32), 232);
}

} // namespace
