// The settings dialog's picture: the island seen from the sea, drawn by a small height-field
// renderer (one ray per column, front to back) from the landform and the land cover.
#include "tools/islandgen/DialogPicture.h"

#include <algorithm>
#include <cmath>

#include "tools/islandgen/ImageKit.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 300;

float GroundHeight(const IslandShape& shape, float x, float y) {
    if (x < 0 || y < 0 || x >= shape.size - 1 || y >= shape.size - 1) return 0.0f;
    const int ix = int(x), iy = int(y);
    const float fx = x - ix, fy = y - iy;
    const float a = shape.At(ix, iy), b = shape.At(ix + 1, iy);
    const float c = shape.At(ix, iy + 1), d = shape.At(ix + 1, iy + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

Rgb CoverColour(const IslandShape& shape, const CoverImage& cover, float x, float y) {
    const int cx = std::clamp(int(x * cover.side / shape.size), 0, cover.side - 1);
    const int cy = std::clamp(int(y * cover.side / shape.size), 0, cover.side - 1);
    const uint8_t* p = &cover.rgb[(size_t(cy) * cover.side + cx) * 3];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Evening sky: warm near the horizon, deep blue above, with the sun low on the left.
Rgb SkyColour(int x, int y, int horizon) {
    const float up = Clamp01(float(horizon - y) / float(horizon));
    Rgb sky = Mix(Rgb{0.98f, 0.72f, 0.48f}, Rgb{0.30f, 0.42f, 0.72f}, std::pow(up, 0.6f));
    const float dx = float(x - kWidth / 5), dy = float(y - horizon * 2 / 3);
    const float sun = std::exp(-(dx * dx + dy * dy) / 250.0f);
    return Mix(sky, Rgb{1.0f, 0.95f, 0.80f}, Clamp01(sun * 1.2f));
}

} // namespace

Image RenderDialogPicture(const IslandShape& shape, const CoverImage& cover) {
    Image img(kWidth, kHeight, 3);
    const int horizon = kHeight * 42 / 100;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) PutRgb(img, x, y, SkyColour(x, y, horizon));

    // From the south-east over the sea, towards the island's middle.
    const float eyeX = 900, eyeY = -120, eyeZ = 80;
    const float centre = shape.size * 0.5f;
    const float heading = std::atan2(centre - eyeY, centre - eyeX);
    const float focal = kWidth * 1.7f;
    const Rgb haze{0.86f, 0.74f, 0.66f}, sea{0.10f, 0.32f, 0.48f};
    float sunX = 0, sunY = 0, sunZ = 0;
    SunDirection(&sunX, &sunY, &sunZ);

    for (int column = 0; column < kWidth; column++) {
        const float angle = heading + std::atan((column - kWidth * 0.5f) / focal);
        const float dirX = std::cos(angle), dirY = std::sin(angle);
        int lowestDrawn = kHeight; // rows below this are already covered
        for (float d = 4.0f; d < 2600.0f && lowestDrawn > 0; d += 1.0f + d * 0.004f) {
            const float wx = eyeX + dirX * d, wy = eyeY + dirY * d;
            const float ground = GroundHeight(shape, wx, wy);
            const bool water = ground < kIslandWaterLevel;
            const float z = water ? kIslandWaterLevel : ground;
            const int row = horizon + int((eyeZ - z) / d * focal);
            if (row >= lowestDrawn) continue;
            Rgb colour;
            if (water) {
                // Shallow water shows the sand through it; deep water mirrors the warm sky.
                const float depth = kIslandWaterLevel - ground;
                colour = Mix(CoverColour(shape, cover, wx, wy), sea, Clamp01(0.35f + depth / 6.0f));
                colour = Mix(colour, SkyColour(column, 2 * horizon - row, horizon), 0.25f);
            } else {
                // Lit by the sun through the slope of the ground.
                const float gx = GroundHeight(shape, wx + 1, wy) - GroundHeight(shape, wx - 1, wy);
                const float gy = GroundHeight(shape, wx, wy + 1) - GroundHeight(shape, wx, wy - 1);
                const float nz = 2.0f / std::sqrt(gx * gx + gy * gy + 4.0f);
                const float light = Clamp01((-gx * sunX - gy * sunY) * nz * 0.5f + nz * sunZ) * 0.8f + 0.35f;
                const Rgb c = CoverColour(shape, cover, wx, wy);
                colour = {c.r * light, c.g * light, c.b * light};
            }
            colour = Mix(colour, haze, Clamp01(d / 2600.0f) * 0.8f);
            for (int r = std::max(row, 0); r < lowestDrawn; r++) PutRgb(img, column, r, colour);
            lowestDrawn = std::max(row, 0);
        }
    }
    return img;
}

bool WriteDialogPicture(const std::string& diskPath, const IslandShape& shape, const CoverImage& cover) {
    return WriteJpeg(RenderDialogPicture(shape, cover), diskPath);
}
