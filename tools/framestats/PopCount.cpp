// Finds pops in a recorded run from the tile differences of consecutive thumbnails.
#include "tools/framestats/PopCount.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

Thumbnail MakeThumbnail(const unsigned char* rgb, int width, int height) {
    Thumbnail t;
    t.rgb.assign(size_t(kThumbWidth) * kThumbHeight * 3, 0);
    for (int ty = 0; ty < kThumbHeight; ++ty) {
        const int y0 = ty * height / kThumbHeight, y1 = std::max(y0 + 1, (ty + 1) * height / kThumbHeight);
        for (int tx = 0; tx < kThumbWidth; ++tx) {
            const int x0 = tx * width / kThumbWidth, x1 = std::max(x0 + 1, (tx + 1) * width / kThumbWidth);
            unsigned sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += rgb[(size_t(y) * width + x) * 3 + c];
            const unsigned n = unsigned((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c)
                t.rgb[(size_t(ty) * kThumbWidth + tx) * 3 + c] = (unsigned char)(sum[c] / n);
        }
    }
    return t;
}

namespace {

// Mean colour of every tile, three floats a tile.
std::vector<float> TileMeans(const Thumbnail& t) {
    std::vector<float> means(size_t(kPopTiles) * 3, 0.0f);
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x)
            for (int c = 0; c < 3; ++c)
                means[size_t((y / kPopTile) * kPopTilesX + x / kPopTile) * 3 + c] +=
                    float(t.rgb[(size_t(y) * kThumbWidth + x) * 3 + c]);
    for (float& m : means) m /= float(kPopTile * kPopTile);
    return means;
}

} // namespace

std::vector<float> TileDifferences(const Thumbnail& a, const Thumbnail& b) {
    // The tile's mean colour, not its pixels: detail that moves within a tile (leaves in the
    // wind, the view panning over grass) hardly moves the mean, while a patch that turns darker,
    // changes colour or swaps shape does.
    const std::vector<float> ma = TileMeans(a), mb = TileMeans(b);
    std::vector<float> tiles(kPopTiles, 0.0f);
    for (int t = 0; t < kPopTiles; ++t)
        for (int c = 0; c < 3; ++c)
            tiles[size_t(t)] =
                std::max(tiles[size_t(t)], std::fabs(ma[size_t(t) * 3 + c] - mb[size_t(t) * 3 + c]));
    return tiles;
}

namespace {

bool IsCut(const std::vector<float>& step, float cutChange) {
    int changed = 0;
    for (float d : step) changed += d >= cutChange;
    return changed * 2 >= int(step.size());
}

} // namespace

std::vector<Pop> FindPops(const std::vector<std::vector<float>>& steps, int firstFrame,
                          const PopRules& rules) {
    const int n = int(steps.size());
    std::vector<bool> cut(n);
    for (int i = 0; i < n; ++i) cut[i] = IsCut(steps[i], rules.cutChange);
    std::vector<Pop> pops;
    for (int i = 0; i < n; ++i) {
        // The window must hold no cut: the frames around a cut say nothing about motion.
        bool nearCut = false;
        for (int j = std::max(0, i - rules.window); j <= std::min(n - 1, i + rules.window); ++j)
            nearCut |= cut[j];
        if (nearCut) continue;
        Pop pop;
        pop.frame = firstFrame + i + 1;
        for (size_t t = 0; t < steps[i].size(); ++t) {
            const float d = steps[i][t];
            if (d < rules.minChange) continue;
            // A one-frame pop shows as two steps (there and back): leave out the steps beside it.
            // The tiles around count too: something moving fast through the picture changes
            // its neighbours in the frames before and after, a switch in place does not.
            float around = 0;
            int seen = 0;
            // At the picture's edge things also leave and enter the view: what moved past the
            // neighbours in the frame before or after explains the edge tile's change too.
            const int tx = int(t) % kPopTilesX, ty = int(t) / kPopTilesX;
            const bool edge = tx == 0 || ty == 0 || tx == kPopTilesX - 1 || ty == kPopTilesY - 1;
            for (int j = i - rules.window; j <= i + rules.window; ++j) {
                if (j < 0 || j >= n || j == i || (std::abs(j - i) == 1 && !edge)) continue;
                const bool besides = std::abs(j - i) == 1;
                seen += !besides;
                for (int y = std::max(0, ty - rules.reach); y <= std::min(kPopTilesY - 1, ty + rules.reach);
                     ++y)
                    for (int x = std::max(0, tx - rules.reach);
                         x <= std::min(kPopTilesX - 1, tx + rules.reach); ++x)
                        if (!besides || y * kPopTilesX + x != int(t))
                            around = std::max(around, steps[size_t(j)][size_t(y * kPopTilesX + x)]);
            }
            if (seen < rules.window) continue; // too close to either end of the run to judge
            const float ratio = d / std::max(around, 0.5f);
            if (ratio < rules.overNeighbours) continue;
            ++pop.tiles;
            if (ratio > pop.ratio) pop.ratio = ratio, pop.change = d, pop.tile = int(t);
        }
        if (pop.tiles == 0) continue;
        // The jump back of a one-frame pop belongs to the pop before it.
        if (!pops.empty() && pops.back().frame == pop.frame - 1) {
            Pop& first = pops.back();
            first.tiles = std::max(first.tiles, pop.tiles);
            if (pop.ratio > first.ratio)
                first.ratio = pop.ratio, first.change = pop.change, first.tile = pop.tile;
            continue;
        }
        pops.push_back(pop);
    }
    return pops;
}
