// The pop counter on small made-up runs: steady motion, a one-frame flash, a switch, a camera cut.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/framestats/PopCount.h"

namespace {

// A run of `frames` steps in which every tile changes by `motion` a step (a camera pan), with
// extra changes laid over it.
struct Steps {
    std::vector<std::vector<float>> steps;
    Steps(int frames, float motion) : steps(size_t(frames), std::vector<float>(kPopTiles, motion)) {}
    Steps& Add(int step, int tile, float change) {
        steps[size_t(step)][size_t(tile)] += change;
        return *this;
    }
    Steps& Cut(int step) {
        for (float& d : steps[size_t(step)]) d = 60.0f;
        return *this;
    }
};

TEST(PopCountTest, CountsIsolatedChangesAndNotMotionOrCuts) {
    struct Case {
        const char* what;
        Steps run;
        std::vector<int> frames; // expected pop frames (firstFrame 100)
    };
    const Case cases[] = {
        {"steady pan", Steps(40, 4.0f), {}},
        {"a tile that darkens for one frame", Steps(40, 1.0f).Add(10, 7, 30).Add(11, 7, 30), {111}},
        {"a switch that stays", Steps(40, 1.0f).Add(20, 50, 25), {121}},
        {"a camera cut", Steps(40, 2.0f).Cut(20), {}},
        {"a switch right after a cut", Steps(40, 2.0f).Cut(20).Add(22, 3, 30), {}},
        {"a tile that changes a little more than the pan", Steps(40, 4.0f).Add(15, 9, 6), {}},
        {"two pops far apart", Steps(60, 1.0f).Add(10, 1, 20).Add(40, 2, 20), {111, 141}},
        // A trunk entering at the left edge (tile 16 opens the second row) and moving on inwards.
        {"something entering at the edge",
         Steps(40, 1.0f).Add(20, 16, 30).Add(21, 17, 30).Add(22, 18, 30).Add(23, 19, 30),
         {}},
    };
    for (const Case& c : cases) {
        const std::vector<Pop> pops = FindPops(c.run.steps, 100);
        std::vector<int> frames;
        for (const Pop& p : pops) frames.push_back(p.frame);
        EXPECT_EQ(frames, c.frames) << c.what;
    }
}

TEST(PopCountTest, ChangeGrowingSteadilyIsNoPop) {
    // A tile whose change rises over a dozen frames (an object coming closer) is motion.
    Steps run(40, 1.0f);
    for (int i = 10; i < 22; ++i) run.Add(i, 20, float(i - 10) * 2.0f);
    EXPECT_TRUE(FindPops(run.steps, 0).empty()) << "rising change";
}

TEST(PopCountTest, ThumbnailTilesSeeOnlyWhereThePictureChanged) {
    const int w = 512, h = 384;
    std::vector<unsigned char> a(size_t(w) * h * 3, 100), b = a;
    // One 32 x 32 block at the picture's top left is tile 0 of the thumbnail.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c) b[(size_t(y) * w + x) * 3 + c] = 160;
    const std::vector<float> d =
        TileDifferences(MakeThumbnail(a.data(), w, h), MakeThumbnail(b.data(), w, h));
    EXPECT_NEAR(d[0], 60.0f, 0.01f);
    for (int t = 1; t < kPopTiles; ++t) EXPECT_EQ(d[size_t(t)], 0.0f) << t;
}

} // namespace
