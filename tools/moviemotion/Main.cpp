// moviemotion: how much a recorded movie moves over its whole length.
//   moviemotion [--gap N] [--min D] [--all] DIR
// DIR holds frame_NNNNN.jpg (every frame or every Kth). Prints the pairs below D (default 5
// grey levels; with --all every pair), then a summary with the longest still stretch in frames.
// Exits 1 when a pair is below D or nothing could be measured, 0 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/moviemotion/MovieMotion.h"

int main(int argc, char** argv) {
    int gap = 50;
    float threshold = 5.0f;
    bool all = false;
    const char* dir = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--gap") && i + 1 < argc)
            gap = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--min") && i + 1 < argc)
            threshold = float(std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--all"))
            all = true;
        else if (argv[i][0] != '-' && !dir)
            dir = argv[i];
        else
            dir = nullptr, i = argc;
    }
    if (!dir || gap <= 0) {
        std::fprintf(stderr, "usage: moviemotion [--gap N] [--min D] [--all] DIR\n");
        return 2;
    }
    const MotionSummary s = MeasureMotion(dir, gap, threshold);
    for (const MotionPair& p : s.pairs)
        if (all || p.difference < threshold)
            std::printf("frame %5d to %5d: %6.2f%s\n", p.frame, p.frame + gap, double(p.difference),
                        p.difference < threshold ? "  still" : "");
    std::printf("%zu pairs %d frames apart, %d below %.1f; smallest %.2f at frame %d; ", s.pairs.size(), gap,
                s.stillPairs, double(threshold), double(s.smallest), s.smallestAt);
    if (s.longestStill > 0)
        std::printf("longest still stretch %d frames from frame %d\n", s.longestStill, s.longestStillFrom);
    else
        std::printf("no still stretch\n");
    if (s.unreadable) std::printf("%d frames unreadable\n", s.unreadable);
    return s.pairs.empty() || s.stillPairs > 0 ? 1 : 0;
}
