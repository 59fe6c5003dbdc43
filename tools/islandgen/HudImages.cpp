// The overlay pictures: crosshair, loading picture, minimap frame, hint symbol and logos.
#include "tools/islandgen/HudImages.h"

#include "foundation/ByteOrder.h"
#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/IslandFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr float kPi = 3.14159265f;
constexpr const char* kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// An empty path from IslandPath counts as a failure here, so nothing is written and the caller
// gets false.
bool WriteJpegAt(const std::string& outDir, const char* programPath, const Image& img) {
    std::string path = IslandPath(outDir, programPath);
    return !path.empty() && WriteJpeg(img, path);
}

// A colour image with its alpha companion: the loader merges "<stem>alp.jpg" as alpha.
bool WriteWithAlpha(const std::string& outDir, const char* colourPath, const char* alphaPath,
                    const Image& rgb, const Image& alpha) {
    bool ok = WriteJpegAt(outDir, colourPath, rgb);
    return WriteJpegAt(outDir, alphaPath, alpha) && ok;
}

// Coverage of a text line rendered with FreeType, tight box plus a margin. Pixel width and
// height are separate so text can be pre-stretched for pictures the program draws stretched.
Image TextMask(const char* fontFile, const char* text, int pixelWidth, int pixelHeight, int margin) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    Image none(1, 1, 1);
    if (FT_Init_FreeType(&lib) != 0) return none;
    if (FT_New_Face(lib, fontFile, 0, &face) != 0) {
        std::fprintf(stderr, "islandgen: cannot open the font %s\n", fontFile);
        FT_Done_FreeType(lib);
        return none;
    }
    FT_Set_Pixel_Sizes(face, FT_UInt(pixelWidth), FT_UInt(pixelHeight));
    int asc = int(face->size->metrics.ascender >> 6), desc = int(-(face->size->metrics.descender >> 6));
    int width = 0;
    for (const char* p = text; *p; ++p)
        if (FT_Load_Char(face, (unsigned char)*p, FT_LOAD_DEFAULT) == 0)
            width += int(face->glyph->advance.x >> 6);
    Image mask(width + 2 * margin, asc + desc + 2 * margin, 1);
    int pen = margin;
    for (const char* p = text; *p; ++p) {
        if (FT_Load_Char(face, (unsigned char)*p, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                int x = pen + face->glyph->bitmap_left + int(c),
                    y = margin + asc - face->glyph->bitmap_top + int(r);
                if (x >= 0 && y >= 0 && x < mask.width && y < mask.height)
                    mask.At(x, y) = std::max(mask.At(x, y), bm.buffer[r * bm.pitch + c] / 255.0f);
            }
        pen += int(face->glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return mask;
}

// Grows a mask by `radius` pixels (soft), for outlines and glows.
Image Dilate(const Image& m, int radius) {
    // The result has the size of the input, so the growth is cut at the border: the caller's mask
    // needs a margin of at least `radius`. The title has 8 for a radius of 3, the word mark 14 for
    // 7.
    Image out(m.width, m.height, 1);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            float best = 0.0f;
            for (int j = -radius; j <= radius; ++j)
                for (int i = -radius; i <= radius; ++i) {
                    int sx = x + i, sy = y + j;
                    if (sx < 0 || sy < 0 || sx >= m.width || sy >= m.height) continue;
                    float d = std::sqrt(float(i * i + j * j));
                    // The weight is 1 up to radius - 0.5 and falls to 0 at radius + 0.5. For
                    // radius 3, a neighbour 3 pixels away counts half and the corner (3, 3), at
                    // 4.24, not at all, which makes the brush round.
                    best = std::max(best, m.At(sx, sy) * Clamp01(radius + 0.5f - d));
                }
            out.At(x, y) = best;
        }
    return out;
}

// Blends colour into img where mask covers, mask placed with its centre at (cx, cy).
void Stamp(Image& img, const Image& mask, int cx, int cy, Rgb colour, float strength = 1.0f) {
    // A mask with an even size has its centre on the edge between two pixels; (cx, cy) is the
    // pixel right of and below it. Parts that fall outside the picture are skipped.
    int x0 = cx - mask.width / 2, y0 = cy - mask.height / 2;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            int tx = x0 + x, ty = y0 + y;
            if (tx < 0 || ty < 0 || tx >= img.width || ty >= img.height) continue;
            float a = mask.At(x, y) * strength;
            if (a <= 0.0f) continue;
            for (int c = 0; c < img.channels; ++c) {
                // A one-channel picture takes the mean of the colour. Otherwise the channel is
                // picked by index from r on, which needs r, g and b to be consecutive floats in
                // Rgb.
                float v = img.channels == 1 ? (colour.r + colour.g + colour.b) / 3.0f : (&colour.r)[c];
                img.At(tx, ty, c) += (v - img.At(tx, ty, c)) * a;
            }
        }
}

// The island at dusk: rose and amber sky, low sun, dark sea with a glitter path, the
// volcano with palms in silhouette. `aspect` is the width/height the picture is shown at.
Image DuskScene(int w, int h, float aspect, uint32_t seed) {
    Image img(w, h, 3);
    const float horizon = 0.64f, sunX = 0.42f * aspect, sunY = 0.57f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = (x + 0.5f) / w * aspect, v = (y + 0.5f) / h;
            float dx = u - sunX, dy = v - sunY;
            float sd = std::sqrt(dx * dx + dy * dy);
            Rgb c;
            if (v < horizon) {
                float t = v / horizon;
                c = Mix({0.14f, 0.10f, 0.30f}, {0.62f, 0.30f, 0.42f}, std::pow(t, 1.4f));
                c = Mix(c, {0.98f, 0.62f, 0.36f}, SmoothStep(0.55f, 1.0f, t) * 0.8f);
                c = Mix(c, {1.0f, 0.80f, 0.55f}, std::exp(-sd * 6.0f) * 0.8f);
                float cloud = TileFbm(u * 3.0f, v * 14.0f, 64, 5, 0.5f, seed);
                float band = SmoothStep(0.1f, 0.45f, cloud) * SmoothStep(0.15f, 0.4f, t) *
                             (1.0f - SmoothStep(0.8f, 0.98f, t));
                c = Mix(c, Mix({0.35f, 0.18f, 0.30f}, {1.0f, 0.55f, 0.40f}, std::exp(-sd * 3.0f)),
                        band * 0.7f);
                c = Mix(c, {1.0f, 0.95f, 0.82f}, 1.0f - SmoothStep(0.035f, 0.045f, sd));
            } else {
                float t = (v - horizon) / (1.0f - horizon);
                c = Mix({0.40f, 0.22f, 0.30f}, {0.05f, 0.05f, 0.12f}, std::pow(t, 0.5f));
                float path = std::exp(-dx * dx / (0.004f + 0.05f * t * t));
                float glint =
                    SmoothStep(0.35f, 0.8f, TileFbm(u * 40.0f, v * 300.0f, 4096, 2, 0.5f, seed + 1));
                c = Mix(c, {1.0f, 0.72f, 0.45f}, path * glint * 0.9f);
            }
            PutRgb(img, x, y, c);
        }
    // The volcano and the low land beside it, with a warm rim on the slopes facing the sun.
    const float peakX = 0.80f * aspect;
    for (int x = 0; x < w; ++x) {
        float u = (x + 0.5f) / w * aspect, d = (u - peakX) / aspect;
        float cone = 0.26f * std::exp(-std::fabs(d) * 5.2f) - 0.05f * std::exp(-d * d / 0.0006f);
        float hills = 0.05f * std::exp(-std::pow((u - peakX + 0.38f * aspect) / (0.18f * aspect), 2.0f));
        float rough = 0.008f * TileFbm(u * 30.0f, 0.5f, 64, 4, 0.5f, seed + 2);
        float top = horizon - std::max(0.0f, cone + hills + rough - 0.012f);
        for (int y = 0; y < h; ++y) {
            float v = (y + 0.5f) / h;
            float cover = Clamp01((v - top) * h + 0.5f) * Clamp01((horizon + 0.01f - v) * h);
            if (cover <= 0.0f) continue;
            float rim = std::exp(-(v - top) * h / 2.5f) * (u < peakX ? 0.9f : 0.3f);
            Rgb land = Mix({0.07f, 0.04f, 0.08f}, {0.85f, 0.42f, 0.25f}, rim);
            Rgb was = {img.At(x, y, 0), img.At(x, y, 1), img.At(x, y, 2)};
            PutRgb(img, x, y, Mix(was, land, cover));
        }
    }
    // Palms on the low land: curved trunks and drooping fronds.
    Rng rng(seed + 3);
    for (int p = 0; p < 3; ++p) {
        float baseX = (0.22f + 0.09f * p + rng.Range(-0.02f, 0.02f)) * aspect, baseY = horizon - 0.03f;
        float height = 0.17f + rng.Range(0.0f, 0.05f), lean = rng.Range(-0.05f, 0.02f);
        float topX = baseX + lean * aspect, topY = baseY - height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float u = (x + 0.5f) / w * aspect, v = (y + 0.5f) / h;
                float ink = 0.0f;
                // Trunk: a bent line, thicker at the foot.
                for (int s = 0; s < 12; ++s) {
                    float t0 = s / 12.0f, t1 = (s + 1) / 12.0f;
                    auto at = [&](float t, float* ox, float* oy) {
                        *ox = baseX + (topX - baseX) * t +
                              0.02f * aspect * std::sin(t * kPi) * (lean < 0 ? 1 : -1);
                        *oy = baseY + (topY - baseY) * t;
                    };
                    float ax, ay, bx, by;
                    at(t0, &ax, &ay);
                    at(t1, &bx, &by);
                    float d = SegmentDistance(u, v, ax, ay, bx, by) * h;
                    ink = std::max(ink, EdgeCoverage(d - (0.006f - 0.003f * t0) * h));
                }
                // Fronds: arcs out of the crown, sagging at their tips.
                for (int f = 0; f < 7; ++f) {
                    float a = -kPi + f * (kPi / 6.0f) + 0.2f;
                    float len = 0.075f + 0.015f * std::sin(f * 2.3f);
                    float px = topX, py = topY;
                    for (int s = 1; s <= 8; ++s) {
                        float t = s / 8.0f;
                        float nx = topX + std::cos(a) * len * t * aspect * 0.75f;
                        float ny = topY + std::sin(a) * len * t * 0.6f + 0.05f * t * t;
                        float d = SegmentDistance(u, v, px, py, nx, ny) * h;
                        ink = std::max(ink, EdgeCoverage(d - 0.004f * h * (1.0f - t) - 0.5f));
                        px = nx;
                        py = ny;
                    }
                }
                if (ink > 0.0f) {
                    Rgb was = {img.At(x, y, 0), img.At(x, y, 1), img.At(x, y, 2)};
                    PutRgb(img, x, y, Mix(was, {0.05f, 0.03f, 0.06f}, ink));
                }
            }
    }
    return img;
}

Image LoadingPicture(uint32_t seed) {
    const int n = 512;
    // Shown stretched over a 4:3 window, so it is painted for that shape.
    Image img = DuskScene(n, n, 4.0f / 3.0f, seed);
    // 46 to 62 is close to 3 to 4, which cancels the widening of the square picture on a 4:3
    // window.
    Image title = TextMask(kTitleFont, "Amber Reach", 46, 62, 8);
    Image shadow = Dilate(title, 3);
    // Goes on before the title, a little to the right and down, so that the letters cover most of
    // it and a dark edge remains.
    Stamp(img, shadow, n / 2 + 2, 92 + 3, {0.10f, 0.04f, 0.08f}, 0.75f);
    Image gold(img.width, img.height, 1);
    // The title in amber, lighter towards its top edge.
    int x0 = n / 2 - title.width / 2, y0 = 92 - title.height / 2;
    for (int y = 0; y < title.height; ++y)
        for (int x = 0; x < title.width; ++x) {
            int tx = x0 + x, ty = y0 + y;
            if (tx < 0 || ty < 0 || tx >= n || ty >= n) continue;
            float a = title.At(x, y);
            Rgb c = Mix({1.0f, 0.90f, 0.55f}, {0.95f, 0.55f, 0.15f}, float(y) / title.height);
            Rgb was = {img.At(tx, ty, 0), img.At(tx, ty, 1), img.At(tx, ty, 2)};
            PutRgb(img, tx, ty, Mix(was, c, a));
        }
    return img;
}

Image Crosshair() {
    const int n = 64;
    Image img(n, n, 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f, r = std::sqrt(dx * dx + dy * dy);
            float ring = EdgeCoverage(std::fabs(r - 12.0f) - 0.8f);
            float arms = 0.0f;
            if (r > 5.0f && r < 26.0f)
                arms = std::max(EdgeCoverage(std::fabs(dx) - 0.7f), EdgeCoverage(std::fabs(dy) - 0.7f));
            float dot = EdgeCoverage(r - 1.2f);
            float g = std::max({ring * 0.8f, arms, dot}) * (1.0f - SmoothStep(27.0f, 30.0f, r));
            PutRgb(img, x, y, {g, g, g});
        }
    return img;
}

Image Solid(int n, Rgb c) {
    Image img(n, n, 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) PutRgb(img, x, y, c);
    return img;
}

// The minimap frame is drawn so that the map window covers 15.5 % to 99.2 % of the picture on
// both axes, counted from the left and from the bottom: a bronze rim round it, a compass disc
// in the broad lower left corner, transparent elsewhere.
void MapFrame(Image* rgb, Image* alpha) {
    const int n = 256;
    *rgb = Image(n, n, 3);
    *alpha = Image(n, n, 1);
    const float left = 0.155f * n, right = 0.992f * n, top = (1.0f - 0.992f) * n,
                bottom = (1.0f - 0.155f) * n;
    const float rim = 7.0f, cx = left / 2.0f + 1.0f, cy = bottom + (n - bottom) / 2.0f - 1.0f,
                cr = left / 2.0f - 2.0f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // Distance outside the map window (negative inside).
            float ox = std::max(left - px, px - right), oy = std::max(top - py, py - bottom);
            float outside = std::max(ox, oy);
            float band = outside > -1.0f && outside < rim ? 1.0f : 0.0f;
            float bevel = Clamp01(outside / rim);
            Rgb c = Mix({0.55f, 0.36f, 0.16f}, {0.95f, 0.74f, 0.40f}, std::sin(bevel * kPi));
            float dx = px - cx, dy = py - cy, r = std::sqrt(dx * dx + dy * dy);
            float disc = r < cr ? 1.0f : 0.0f;
            if (disc > 0.0f) {
                float a = std::atan2(dx, -dy);
                float star = std::pow(std::fabs(std::cos(a * 2.0f)), 8.0f) * (1.0f - r / cr);
                Rgb face = Mix({0.20f, 0.14f, 0.10f}, {0.95f, 0.80f, 0.45f}, Clamp01(star * 2.5f));
                c = r > cr - 3.0f ? Rgb{0.95f, 0.74f, 0.40f} : face;
            }
            float a = std::max(band, disc);
            PutRgb(*rgb, x, y, a > 0.0f ? c : Rgb{0, 0, 0});
            alpha->At(x, y) = a;
        }
}

void QuestionMark(Image* rgb, Image* alpha) {
    const int n = 128;
    *rgb = Image(n, n, 3);
    *alpha = Image(n, n, 1);
    // The glyph is stamped into the colour picture alone at the end; the alpha stays the plain
    // disc, so the mark must fit inside its radius of 56.
    Image glyph = TextMask(kTitleFont, "?", 84, 84, 2);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f, r = std::sqrt(dx * dx + dy * dy);
            float disc = EdgeCoverage(r - 56.0f);
            Rgb c = Mix({0.98f, 0.78f, 0.30f}, {0.80f, 0.45f, 0.10f}, Clamp01((dy + 56.0f) / 112.0f));
            c = Mix(c, {0.35f, 0.18f, 0.05f}, EdgeCoverage(std::fabs(r - 54.0f) - 2.0f));
            PutRgb(*rgb, x, y, c);
            alpha->At(x, y) = disc;
        }
    Stamp(*rgb, glyph, n / 2, n / 2 + 4, {1.0f, 1.0f, 0.95f});
}

// The maker's word mark "K-Vale". The quad it is drawn on is about 2.7 times as wide as high on
// a 4:3 screen while the picture is 2:1, so the letters are painted narrower.
void MakerLogo(Image* rgb, Image* alpha) {
    const int w = 512, h = 256;
    *rgb = Image(w, h, 3);
    *alpha = Image(w, h, 1);
    // 118 to 158 is about 0.75, close to the 2 / 2.7 by which the quad stretches the picture.
    Image text = TextMask(kTitleFont, "K-Vale", 118, 158, 14);
    Image outline = Dilate(text, 7);
    int x0 = w / 2 - text.width / 2, y0 = h / 2 - text.height / 2 + 6;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            int tx = x0 + x, ty = y0 + y;
            if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
            float t = float(y) / text.height;
            Rgb fill = Mix({1.0f, 0.88f, 0.50f}, {0.90f, 0.45f, 0.10f}, t);
            // Outside the letters the colour is the dark brown, and the alpha comes from the grown
            // mask. Together they leave a dark outline about 7 pixels wide round the golden
            // letters.
            Rgb c = Mix({0.18f, 0.08f, 0.04f}, fill, text.At(x, y));
            PutRgb(*rgb, tx, ty, c);
            alpha->At(tx, ty) = outline.At(x, y);
        }
}

// Radial light mask for the grass, centred on the viewer (80 units across): full near the
// viewer, gone at 18 units where the grass field ends.
Image RadialMask(int n) {
    Image img(n, n, 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The offsets run from -1 to 1 over the 80 units, so 1 is 40 units: the light is full
            // up to 0.15 (6 units) and gone at 0.45 (18 units). Changing the span means changing
            // these limits too.
            float dx = (x + 0.5f) / n * 2.0f - 1.0f, dy = (y + 0.5f) / n * 2.0f - 1.0f;
            float g = 1.0f - SmoothStep(0.15f, 0.45f, std::sqrt(dx * dx + dy * dy));
            PutRgb(img, x, y, {g, g, g});
        }
    return img;
}

void RainDrop(Image* rgb, Image* alpha) {
    const int n = 64;
    *rgb = Image(n, n, 3);
    *alpha = Image(n, n, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = x + 0.5f - n / 2.0f, v = (y + 0.5f) / n;
            float along = SmoothStep(0.05f, 0.35f, v) * (1.0f - SmoothStep(0.8f, 0.95f, v));
            // Half-width in pixels, from 1 at the top to 2.2 at the bottom, so the drop is heavier
            // at its lower end.
            float width = 1.0f + 1.2f * v;
            float a = EdgeCoverage(std::fabs(dx) - width) * along;
            // The colour is the same in the transparent parts, so smoothing the texture does not
            // pull a dark fringe into the drop.
            PutRgb(*rgb, x, y, {0.80f, 0.88f, 1.0f});
            alpha->At(x, y) = a;
        }
}

// A closed outline, smoothed by corner cutting, with its signed distance (negative inside).
struct Outline {
    std::vector<float> x, y;

    Outline(std::initializer_list<float> points, int rounds) {
        for (auto p = points.begin(); p != points.end(); p += 2) x.push_back(p[0]), y.push_back(p[1]);
        for (int r = 0; r < rounds; ++r) {
            std::vector<float> nx, ny;
            for (size_t i = 0; i < x.size(); ++i) {
                size_t j = (i + 1) % x.size();
                nx.push_back(0.75f * x[i] + 0.25f * x[j]), ny.push_back(0.75f * y[i] + 0.25f * y[j]);
                nx.push_back(0.25f * x[i] + 0.75f * x[j]), ny.push_back(0.25f * y[i] + 0.75f * y[j]);
            }
            x.swap(nx), y.swap(ny);
        }
    }
    float Distance(float px, float py) const {
        float d = 1e9f;
        bool inside = false;
        for (size_t i = 0, j = x.size() - 1; i < x.size(); j = i++) {
            d = std::min(d, SegmentDistance(px, py, x[j], y[j], x[i], y[i]));
            if ((y[i] > py) != (y[j] > py) && px < (x[j] - x[i]) * (py - y[i]) / (y[j] - y[i]) + x[i])
                inside = !inside;
        }
        return inside ? -d : d;
    }
};

float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float lx = (x - cx) / rx, ly = (y - cy) / ry;
    return std::sqrt(lx * lx + ly * ly); // below 1 inside
}

// Soft inside-ness of a disc of radius r at distance d, with an edge of width e.
float Disc(float d, float r, float e) {
    return 1.0f - SmoothStep(r - e, r + e, d);
}

// What a wing pattern sees of a point of the right half: the position (sx out from the body,
// y from head -1 to tail +1), the distance in from each wing's edge, and the vein lines.
struct WingPoint {
    float sx, y;
    bool fore;    // on the forewing (otherwise the hindwing)
    float edge;   // distance in from the outline of the wing it is on
    float vein;   // 1 on a vein, 0 between
    float radial; // distance from the wing's root
};

// The eight kinds of the swarm, each a palette and a pattern. A viewer tells a butterfly from a
// fleck by its two-lobed outline, the dark body and the contrast of margin and spots, so every
// kind has a dark frame or bold marks; most are warm (one migrating crowd), a few stand out.
Rgb WingColour(int kind, const WingPoint& w) {
    const Rgb black{0.05f, 0.04f, 0.035f}, white{0.97f, 0.96f, 0.92f};
    const float margin = 1.0f - SmoothStep(0.07f, 0.10f, w.edge);
    // A row of spots just inside the outer margin, spaced along the wing's edge.
    const float along = std::atan2(w.y + 0.1f, w.sx) * 9.0f;
    const float spotRow = (1.0f - SmoothStep(0.2f, 0.45f, std::fabs(std::sin(along)))) *
                          (1.0f - SmoothStep(0.0f, 0.025f, std::fabs(w.edge - 0.045f)));
    Rgb c{};
    switch (kind) {
    case 0: { // monarch: orange, heavy black veins and margin with white dots
        c = Mix({0.98f, 0.52f, 0.06f}, {0.85f, 0.36f, 0.03f}, w.radial * 0.6f);
        c = Mix(c, black, std::max(w.vein, margin));
        if (w.fore) c = Mix(c, black, SmoothStep(-0.58f, -0.5f, -w.y) * SmoothStep(0.55f, 0.7f, w.sx));
        c = Mix(c, white, spotRow * 0.9f);
        break;
    }
    case 1: { // tiger swallowtail: pale yellow with black bars, black margin with yellow crescents
        c = {0.98f, 0.88f, 0.38f};
        float bars =
            w.fore ? 1.0f - SmoothStep(0.25f, 0.4f, std::fabs(std::sin((w.sx * 0.8f - w.y) * 6.5f))) : 0;
        c = Mix(c, black, std::max(bars * 0.95f, margin));
        c = Mix(c, black, (1.0f - SmoothStep(0.1f, 0.14f, w.edge)) * 0.9f);
        c = Mix(c, {0.98f, 0.85f, 0.35f}, spotRow);
        if (!w.fore) {
            c = Mix(c, {0.25f, 0.45f, 0.95f}, Disc(Ellipse(w.sx, w.y, 0.3f, 0.6f, 1, 1), 0.07f, 0.02f));
            c = Mix(c, {0.95f, 0.45f, 0.10f}, Disc(Ellipse(w.sx, w.y, 0.16f, 0.7f, 1, 1), 0.06f, 0.02f));
        }
        break;
    }
    case 2: { // morpho: shining blue, a broad black frame, white spots in it
        c = Mix({0.35f, 0.75f, 1.0f}, {0.08f, 0.30f, 0.85f}, Clamp01(w.radial * 0.9f));
        float frame = 1.0f - SmoothStep(0.15f, 0.2f, w.edge);
        c = Mix(c, black, frame);
        c = Mix(c, white, spotRow * frame * 0.9f);
        break;
    }
    case 3: { // cabbage white: cream, black wing tips and a black spot
        c = Mix(white, {0.86f, 0.88f, 0.78f}, Clamp01(1.0f - w.radial * 1.5f));
        if (w.fore) {
            c = Mix(c, {0.12f, 0.12f, 0.12f}, SmoothStep(0.5f, 0.62f, w.sx - 0.5f * w.y - 0.35f) * 0.95f);
            c = Mix(c, black, Disc(Ellipse(w.sx, w.y, 0.55f, -0.35f, 1, 1), 0.07f, 0.02f));
        }
        c = Mix(c, {0.55f, 0.55f, 0.50f}, w.vein * 0.3f);
        break;
    }
    case 4: { // red admiral: near black, an orange-red band and white spots at the tip
        c = {0.10f, 0.07f, 0.06f};
        if (w.fore) {
            float band = 1.0f - SmoothStep(0.08f, 0.13f, std::fabs(w.sx * 0.7f + w.y * 1.0f + 0.05f));
            c = Mix(c, {0.95f, 0.30f, 0.10f}, band);
            c = Mix(c, white, Disc(Ellipse(w.sx, w.y, 0.72f, -0.62f, 1.6f, 1), 0.08f, 0.02f));
            c = Mix(c, white, Disc(Ellipse(w.sx, w.y, 0.55f, -0.72f, 1, 1), 0.05f, 0.02f));
        } else {
            c = Mix(c, {0.95f, 0.30f, 0.10f},
                    SmoothStep(0.16f, 0.1f, w.edge) * SmoothStep(0.02f, 0.05f, w.edge));
        }
        break;
    }
    case 5: { // fritillary: tawny orange chequered with black, black tip with white spots
        c = {0.92f, 0.56f, 0.22f};
        float cheq = (1.0f - SmoothStep(0.15f, 0.35f, std::fabs(std::sin(w.radial * 14.0f)))) *
                     (1.0f - SmoothStep(0.2f, 0.5f, std::fabs(std::sin(along * 1.3f))));
        c = Mix(c, black, std::max(cheq * 0.9f, std::max(margin, w.vein * 0.6f)));
        if (w.fore) c = Mix(c, black, SmoothStep(0.62f, 0.75f, w.sx - 0.4f * w.y - 0.3f));
        c = Mix(c, white, spotRow * 0.8f);
        break;
    }
    case 6: { // brimstone: lemon yellow, an orange dot on each wing, thin brown edge
        c = Mix({0.98f, 0.95f, 0.40f}, {0.80f, 0.88f, 0.30f}, Clamp01(1.0f - w.radial * 1.4f));
        c = Mix(c, {0.45f, 0.30f, 0.12f}, 1.0f - SmoothStep(0.025f, 0.045f, w.edge));
        c = Mix(c, {0.95f, 0.50f, 0.10f},
                Disc(Ellipse(w.sx, w.y, w.fore ? 0.48f : 0.42f, w.fore ? -0.3f : 0.3f, 1, 1), 0.06f, 0.02f));
        c = Mix(c, {0.70f, 0.70f, 0.30f}, w.vein * 0.35f);
        break;
    }
    default: { // peacock: rust red with a great eyespot on every wing
        c = Mix({0.78f, 0.20f, 0.10f}, {0.45f, 0.10f, 0.06f}, Clamp01(1.0f - w.radial * 1.6f));
        c = Mix(c, {0.20f, 0.10f, 0.07f}, margin);
        float ex = w.fore ? 0.68f : 0.48f, ey = w.fore ? -0.52f : 0.42f, r = w.fore ? 0.2f : 0.17f;
        float d = Ellipse(w.sx, w.y, ex, ey, 1, 1);
        c = Mix(c, {0.96f, 0.85f, 0.45f}, Disc(d, r, 0.02f));
        c = Mix(c, {0.10f, 0.12f, 0.30f}, Disc(d, r * 0.72f, 0.02f));
        c = Mix(c, {0.35f, 0.55f, 0.95f}, Disc(d, r * 0.45f, 0.02f));
        c = Mix(c, black, Disc(d, r * 0.2f, 0.015f));
        break;
    }
    }
    // Darker, hairy scales near the body.
    return Mix(c, Mix(c, {0.12f, 0.09f, 0.07f}, 0.7f), 1.0f - SmoothStep(0.0f, 0.22f, w.radial));
}

// 4 x 4 butterflies seen from above, head up, body on the cell's middle column (the fold of the
// program's wing strip); the first two rows are the eight kinds the butterflies use, the lower
// two the same kinds again. Drawn four times finer and averaged, for clean edges.
void Butterflies(Image* rgb, Image* alpha, uint32_t seed) {
    const int fine = 4, n = 256 * fine, cell = 64 * fine;
    // The right half in cell units (x out from the body 0 .. 1, y head -1 .. tail +1).
    static const Outline kFore({0.05f, -0.34f, 0.30f, -0.62f, 0.62f, -0.84f, 0.86f, -0.90f, 0.93f, -0.78f,
                                0.90f, -0.42f, 0.80f, -0.12f, 0.60f, 0.00f,  0.30f, -0.02f, 0.05f, -0.08f},
                               3);
    static const Outline kHind({0.05f, -0.10f, 0.40f, -0.10f, 0.70f, 0.02f, 0.84f, 0.24f, 0.80f, 0.48f,
                                0.62f, 0.68f,  0.40f, 0.76f,  0.22f, 0.70f, 0.08f, 0.45f, 0.04f, 0.15f},
                               3);
    // Swallowtails carry a tail on the hindwing.
    static const Outline kTail({0.34f, 0.66f, 0.44f, 0.70f, 0.40f, 0.92f, 0.34f, 0.95f, 0.30f, 0.72f}, 2);
    Image big(n, n, 3), cover(n, n, 1);
    const float unit = float(cell) * 0.5f; // pixels per cell unit
    ParallelFor(n, [&](int py) {
        for (int px = 0; px < n; ++px) {
            const int k = (py / cell) * 4 + px / cell, kind = (k + int(seed % 8u)) % 8;
            const float x = (float(px % cell) + 0.5f) / unit - 1.0f,
                        y = (float(py % cell) + 0.5f) / unit - 1.0f;
            const float sx = std::fabs(x);
            const float fore = kFore.Distance(sx, y);
            float hind = kHind.Distance(sx, y);
            if (kind == 1) hind = std::min(hind, kTail.Distance(sx, y));
            const bool onFore = fore < 0.0f || (fore < hind && hind > 0.0f);
            const float inside = std::min(fore, hind);
            WingPoint w{sx, y, onFore, -(onFore ? fore : hind), 0, 0};
            const float rootY = onFore ? -0.2f : -0.05f;
            w.radial = std::hypot(sx, (y - rootY) * 0.8f);
            // Veins fan out from the root; the forewing's cell closes with a cross vein.
            const float fan = std::atan2(y - rootY, sx) * (onFore ? 4.5f : 4.0f);
            const float veinWidth = 0.012f + 0.02f * w.radial;
            w.vein = (1.0f - SmoothStep(0.0f, veinWidth * 3.0f, std::fabs(std::sin(fan)) * w.radial)) *
                     SmoothStep(0.12f, 0.2f, w.radial);
            Rgb c = WingColour(kind, w);
            float a = Clamp01(-inside * unit / 1.5f + 0.5f);
            // The body: head, furry thorax, tapering abdomen, clubbed antennae.
            const float body =
                std::min({Ellipse(x, y, 0, -0.46f, 0.07f, 0.07f), Ellipse(x, y, 0, -0.24f, 0.085f, 0.17f),
                          Ellipse(x, y, 0, 0.22f, 0.055f, 0.34f)});
            const float inBody = Clamp01((1.0f - body) * 6.0f);
            const Rgb fur = Mix({0.10f, 0.08f, 0.06f}, {0.30f, 0.24f, 0.16f},
                                Clamp01(0.5f + 0.5f * std::sin(y * 40.0f)) * 0.6f * (y > 0 ? 1.0f : 0.4f));
            c = Mix(c, fur, inBody);
            float ant = std::min(SegmentDistance(sx, y, 0.03f, -0.5f, 0.24f, -0.94f),
                                 std::hypot(sx - 0.245f, y + 0.95f) - 0.035f);
            const float inAnt = Clamp01(-(ant - 0.018f) * unit + 0.5f);
            c = Mix(c, {0.06f, 0.05f, 0.04f}, inAnt);
            a = std::max({a, inBody, inAnt});
            // A margin of empty pixels keeps the mipmaps from bleeding between cells.
            const int cx = px % cell, cy = py % cell;
            if (cx < 2 * fine || cy < 2 * fine || cx >= cell - 2 * fine || cy >= cell - 2 * fine) a = 0.0f;
            // Outside the wings the colour is the wing's own, a little darker: a far mipmap then shows
            // the butterfly's colour, not a black fleck.
            if (a <= 0.0f)
                c = Mix(WingColour(kind, WingPoint{0.5f, -0.3f, true, 0.3f, 0, 0.5f}), {0, 0, 0}, 0.25f);
            PutRgb(big, px, py, c);
            cover.At(px, py) = a;
        }
    });
    *rgb = Downsample(big, fine);
    *alpha = Downsample(cover, fine);
}

// A 32-bit Windows bitmap (BGRA rows bottom first), which the window layer hands to SDL.
bool WriteIconBmp(const std::string& outDir, const char* programPath, const Image& rgb, const Image& alpha) {
    const int w = rgb.width, h = rgb.height;
    const uint32_t pixels = uint32_t(w) * h * 4, fileSize = 54 + pixels;
    std::string out(fileSize, '\0');
    unsigned char* header = reinterpret_cast<unsigned char*>(out.data());
    out[0] = 'B';
    out[1] = 'M';
    PutLeU32(header + 2, fileSize);
    PutLeU32(header + 10, 54);
    PutLeU32(header + 14, 40);
    PutLeU32(header + 18, uint32_t(w));
    PutLeU32(header + 22, uint32_t(h));
    PutLeU16(header + 26, 1);
    PutLeU16(header + 28, 32);
    PutLeU32(header + 34, pixels);
    PutLeU32(header + 38, 2835);
    PutLeU32(header + 42, 2835);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = 54 + (size_t(h - 1 - y) * w + x) * 4;
            out[at] = char(ToByte(rgb.At(x, y, 2)));
            out[at + 1] = char(ToByte(rgb.At(x, y, 1)));
            out[at + 2] = char(ToByte(rgb.At(x, y, 0)));
            out[at + 3] = char(ToByte(alpha.At(x, y)));
        }
    return WriteIslandFile(outDir, programPath, out);
}

void AppIcon(Image* rgb, Image* alpha, uint32_t seed) {
    const int n = 64;
    // Painted at 256 x 256 and shrunk by 4, so that the thin trunks and fronds are averaged
    // instead of breaking up.
    Image scene = Downsample(DuskScene(n * 4, n * 4, 1.0f, seed), 4);
    *rgb = scene;
    *alpha = Image(n, n, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f, r = std::sqrt(dx * dx + dy * dy);
            // The round cut-out ends at radius 30.5 and the golden ring starts at 28.5, leaving a
            // rim 2 pixels wide. The ring colour also fills the hidden corners, so the soft edge
            // blends into gold.
            alpha->At(x, y) = EdgeCoverage(r - 30.5f);
            if (r > 28.5f) PutRgb(*rgb, x, y, {0.95f, 0.70f, 0.30f});
        }
}

} // namespace

bool GenerateHudImages(const std::string& outDir, uint32_t seed) {
    uint32_t s = seed * 3266489917u + 7u;
    Image rgb, alpha;
    bool ok = WriteJpegAt(outDir, "Data\\Textures\\pricel.jpg", Crosshair());
    ok = WriteJpegAt(outDir, "data\\Textures\\red.jpg", Solid(64, {0.78f, 0.10f, 0.08f})) && ok;
    ok = WriteJpegAt(outDir, "data\\textures\\loading.jpg", LoadingPicture(s)) && ok;
    MapFrame(&rgb, &alpha);
    ok = WriteWithAlpha(outDir, "data\\Textures\\hud\\mapframe.jpg", "data\\Textures\\hud\\mapframealp.jpg",
                        rgb, alpha) &&
         ok;
    QuestionMark(&rgb, &alpha);
    ok =
        WriteWithAlpha(outDir, "data\\textures\\qmark.jpg", "data\\textures\\qmarkalp.jpg", rgb, alpha) && ok;
    MakerLogo(&rgb, &alpha);
    ok = WriteWithAlpha(outDir, "data\\Textures\\logos\\dudodazoro.jpg",
                        "data\\Textures\\logos\\dudodazoroalp.jpg", rgb, alpha) &&
         ok;
    Image mask = RadialMask(128);
    ok =
        WriteWithAlpha(outDir, "data\\Textures\\aglow.jpg", "data\\Textures\\aglowalp.jpg", mask, mask) && ok;
    RainDrop(&rgb, &alpha);
    ok = WriteWithAlpha(outDir, "data\\Textures\\rain01.jpg", "data\\Textures\\rain01alp.jpg", rgb, alpha) &&
         ok;
    Butterflies(&rgb, &alpha, s);
    ok = WriteWithAlpha(outDir, "data\\Textures\\bfly\\bfly.jpg", "data\\Textures\\bfly\\bflyalp.jpg", rgb,
                        alpha) &&
         ok;
    ok = WriteJpegAt(outDir, kDialogPicture, DuskScene(128, 256, 0.5f, s + 1)) && ok;
    AppIcon(&rgb, &alpha, s + 2);
    ok = WriteIconBmp(outDir, kAppIcon, rgb, alpha) && ok;
    return ok;
}
