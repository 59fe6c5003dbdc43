// The landform: a volcano profile inside a coast of bays and headlands, cliffs where the
// headlands meet the sea, gullies and old lava flows on the cone, a crater with a rim, a lagoon
// behind a reef and a stream valley cut from a spring down to the south beach.
#include "tools/islandgen/TerrainShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float Lattice(int x, int y, uint32_t seed) {
    return float(Hash(x, y, seed) & 0xffffff) / 8388607.5f - 1.0f;
}

float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Value noise in -1 ... 1.
float Noise(float x, float y, uint32_t seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = Smooth(x - float(ix)), fy = Smooth(y - float(iy));
    float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

float Fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        sum += Noise(x, y, seed + uint32_t(i) * 101u) * amp;
        norm += amp;
        amp *= 0.5f;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f - 5.3f;
    }
    return sum / norm;
}

// Sharp crests: gullies and ridges down the cone.
float Ridged(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        float n = 1 - std::fabs(Noise(x, y, seed + 7u + uint32_t(i) * 131u));
        sum += n * n * amp;
        norm += amp;
        amp *= 0.5f;
        x = x * 2.1f + 3.7f;
        y = y * 2.1f + 11.9f;
    }
    return sum / norm;
}

float Clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

float Step(float lo, float hi, float v) {
    return Smooth(Clamp01((v - lo) / (hi - lo)));
}

// The signed difference of two bearings, -pi ... pi.
float BearingDelta(float a, float b) {
    float d = std::fmod(a - b, 2 * kPi);
    if (d > kPi) d -= 2 * kPi;
    if (d < -kPi) d += 2 * kPi;
    return d;
}

// A bulge (headland) or a dent (bay) of the coast round one bearing; `cliff` is how steeply
// that stretch of coast stands.
struct CoastFeature {
    float bearing, width; // degrees
    float amount;         // change of the coast radius, fraction of the mean radius
    float cliff;          // 0 sandy ... 1 sheer
};
// Counter-clockwise from the lagoon (north-east) to the south beach and back: cliffs on the
// northern and western headlands, sandy bays between them, a broad beach in the south and a
// rocky point to the south-east.
const CoastFeature kCoast[] = {
    {112, 9, 0.13f, 1.0f},   {142, 12, -0.15f, 0.0f}, {188, 10, 0.12f, 1.0f}, {222, 11, -0.13f, 0.0f},
    {268, 18, -0.05f, 0.0f}, {300, 15, 0.08f, 0.3f},  {80, 8, 0.06f, 0.6f},   {160, 5, -0.08f, 0.2f},
    {340, 7, -0.1f, 0.2f},   {96, 5, -0.07f, 0.3f},   {205, 4, -0.06f, 0.5f},
};

float Gauss(float d) {
    return std::exp(-d * d);
}

struct Layout {
    float cx, cy; // island centre
    float radius; // mean coast radius
    float lagoonX, lagoonY, lagoonR;
    float channelAngle; // bearing of the gap in the sand bar, from the lagoon centre
    float jitter[16];   // small per-seed turns of the coast's features, radians
};

Layout MakeLayout(uint32_t seed, int size) {
    float s = float(size) / 1024.0f;
    Layout l;
    l.cx = (512 + 20 * Lattice(1, 1, seed)) * s;
    l.cy = (512 + 20 * Lattice(2, 1, seed)) * s;
    l.radius = 330 * s;
    float bearing = kPi * (0.25f + 0.2f * Lattice(3, 1, seed));
    l.lagoonR = 0.2f * l.radius;
    l.lagoonX = l.cx + std::cos(bearing) * 0.8f * l.radius;
    l.lagoonY = l.cy + std::sin(bearing) * 0.8f * l.radius;
    l.channelAngle = bearing;
    for (int i = 0; i < 16; i++) l.jitter[i] = 0.06f * Lattice(5, i, seed);
    return l;
}

// The coast's radius along a bearing as a fraction of the mean, and how cliffed it is there.
float CoastBend(const Layout& l, float bearing, float* cliff) {
    float bend = 1, steep = 0;
    int i = 0;
    for (const CoastFeature& f : kCoast) {
        float d = BearingDelta(bearing, f.bearing * kPi / 180 + l.jitter[i++ % 16]) / (f.width * kPi / 180);
        float w = Gauss(d);
        bend += f.amount * w;
        steep = std::max(steep, f.cliff * Gauss(d * 0.8f));
    }
    bend += 0.035f * std::cos(3 * bearing + 6.2831853f * l.jitter[1]) + 0.025f * std::cos(5 * bearing + 1.0f);
    if (cliff) *cliff = steep;
    return bend;
}

// Old lava flows: tongues winding down the cone from below the rim.
struct Flow {
    float bearing; // degrees
    float length;  // fraction of the mean radius
};
const Flow kFlows[] = {{198, 0.62f}, {322, 0.46f}, {20, 0.5f}};

// The bearing of a flow's middle line at radius r.
float FlowBearing(const Layout& l, const Flow& f, int k, float r, uint32_t seed, float wx, float wy) {
    return f.bearing * kPi / 180 + 0.18f * std::sin(r / (38 * l.radius / 330) + float(k)) +
           0.06f * Fbm(wx / 60, wy / 60, seed + 71u + uint32_t(k), 2);
}

// How much of an old flow covers a point at radius r (world units) and bearing b: 0 ... 1.
float FlowCover(const Layout& l, float r, float b, uint32_t seed, float wx, float wy) {
    float best = 0;
    for (int k = 0; k < int(sizeof(kFlows) / sizeof(kFlows[0])); k++) {
        const Flow& f = kFlows[k];
        float start = 0.1f * l.radius, end = f.length * l.radius;
        if (r < start || r > end + 20) continue;
        float centre = FlowBearing(l, f, k, r, seed, wx, wy);
        float lateral = std::fabs(BearingDelta(b, centre)) * r;
        float width =
            (6 + 0.07f * (r - start)) * (l.radius / 330) * (1 + 0.35f * Fbm(wx / 25, wy / 25, seed + 77u, 2));
        float tip = 1 - Step(end - 15, end + 20, r + 12 * Fbm(wx / 20, wy / 20, seed + 79u, 2));
        best = std::max(best, Clamp01(1.6f * (1 - lateral / width)) * tip);
    }
    return best;
}

// Height above the water of the bare cone at relative radius t (1 at the coast): a crater
// with a flat floor inside a rim.
float ConeProfile(float t) {
    float outer = std::max(t, 0.05f); // level inside the floor
    float cone = 78 * std::exp(-(outer / 0.3f) * (outer / 0.3f));
    float shield = 24 * std::pow(std::max(0.0f, 1 - outer), 1.3f);
    float crater = 23 * (1 - Step(0.05f, 0.095f, t));
    float rim = 4 * Gauss((t - 0.1f) / 0.03f);
    return cone + shield - crater + rim;
}

struct Point {
    float z;
    float flow;
};

Point HeightAt(const Layout& l, uint32_t seed, int size, float x, float y) {
    const float W = kIslandWaterLevel;
    float s = 1024.0f / float(size);
    float wx = x * s, wy = y * s; // noise works in world units whatever the grid
    float dx = x - l.cx, dy = y - l.cy;
    float r = std::sqrt(dx * dx + dy * dy);
    float bearing = std::atan2(dy, dx);
    float cliff = 0;
    // The coast: headlands and bays, bent further by noise into coves.
    float features = CoastBend(l, bearing, &cliff);
    float bend = features + 0.1f * Fbm(wx / 230, wy / 230, seed + 11u, 3) +
                 0.08f * Fbm(wx / 70, wy / 70, seed + 13u, 2) + 0.035f * Fbm(wx / 22, wy / 22, seed + 15u, 2);
    // Round near the summit, following the coast further out.
    float tc = r / l.radius, tb = r / (l.radius * bend);
    float t = tc + (tb - tc) * Step(0.2f, 0.6f, tc);
    float flow = 0;

    float z;
    if (t < 1) {
        float e = ConeProfile(t) - ConeProfile(1.0f) * t;
        // Cliffs stand up within a few metres of the water.
        float shore = 1 - t;
        float band = 1 - Step(0.1f, 0.3f, shore); // the coastal strip only, fading inland
        e += cliff * (9 + 5 * Fbm(wx / 70, wy / 70, seed + 17u, 2)) * Step(0.0f, 0.03f, shore) * band;
        // Rough where high and steep, smooth on beaches, grassland and the crater floor.
        float outside = Step(0.06f, 0.1f, tc);
        float rough =
            Clamp01((e - 4) / 30) * Step(0.085f, 0.12f, tc) * (0.35f + 0.65f * Step(0.12f, 0.2f, tc));
        e += (1.2f + 5 * rough) * Fbm(wx / 48, wy / 48, seed + 23u, 3) * Clamp01(e / 3) * outside;
        e += 9 * rough * (Ridged(wx / 90, wy / 90, seed + 31u, 2) - 0.45f);
        // Gullies down the cone between rounded ridges, some deep, some fading out.
        float phase = 9 * bearing + 4.0f * Fbm(wx / 140, wy / 140, seed + 61u, 3) + tc * 9;
        // Rounded at the bottom: a sharp crease there costs the terrain's refinement a row of
        // triangles down every gully for little to see.
        const float sn = std::sin(phase), lo = std::pow(0.03f, 0.3f), hi = std::pow(1.03f, 0.3f);
        float gully = (std::pow(sn * sn + 0.03f, 0.3f) - lo) / (hi - lo);
        float zone = Step(0.1f, 0.16f, tc) * (1 - Step(0.4f, 0.7f, tc));
        float depthNoise = Clamp01(0.55f + 1.3f * Fbm(wx / 90, wy / 90, seed + 63u, 2));
        e += 2.5f * zone * depthNoise * (gully - 0.66f);
        // Old flows stand a little proud of the slope they covered.
        flow = FlowCover(l, r, bearing, seed, wx, wy) * Step(0.0f, 0.05f, shore);
        e += 1.6f * Step(0.0f, 1.0f, flow);
        // A bank behind the beaches: the ground climbs quickly out of the low coastal band,
        // so the beach and the meadow above it meet in a short rise.
        e += 2.5f * Step(1.8f, 4.5f, e);
        z = W + std::max(e, 0.15f * (1 - t) * 10);
    } else {
        // Shelf under the water, then the sea bed.
        z = W - (t - 1) * 70 + 0.6f * Fbm(wx / 40, wy / 40, seed + 41u, 3);
        z = std::max(z, 1.0f + 0.5f * Fbm(wx / 25, wy / 25, seed + 43u, 2));
    }

    // Lagoon: a shallow basin behind the beach, open to the sea through one channel.
    float lx = x - l.lagoonX, ly = y - l.lagoonY;
    float lr = std::sqrt(lx * lx + ly * ly) / l.lagoonR;
    float along = (lx * std::cos(l.channelAngle) + ly * std::sin(l.channelAngle)) / l.lagoonR;
    float across = (-lx * std::sin(l.channelAngle) + ly * std::cos(l.channelAngle)) / l.lagoonR;
    if (lr < 1.35f) {
        float depth = W - 1.8f + 0.5f * Fbm(wx / 20, wy / 20, seed + 51u, 2);
        float w = Smooth(Clamp01((1.35f - lr) / 0.45f));
        z = z + (std::min(z, depth) - z) * w;
        // The channel through the sand bar towards the open sea.
        if (along > 0.6f) {
            float cw = Smooth(Clamp01(1 - std::fabs(across) / 0.12f));
            z = z + (std::min(z, W - 1.2f) - z) * cw;
        }
    }
    // The reef: an arc of coral just under the surface off the lagoon's mouth, a shallow flat
    // behind it, broken where the channel runs out to sea.
    if (t >= 1 && along > -0.3f && lr < 2.2f) {
        float gap = Step(0.1f, 0.22f, std::fabs(across));
        float reef = Gauss((lr - 1.7f) / 0.12f) * gap;
        float flat = Step(1.2f, 1.5f, lr) * (1 - Step(1.6f, 1.75f, lr)) * gap;
        float top = W - 0.55f + 0.6f * Fbm(wx / 24, wy / 24, seed + 57u, 2);
        z = std::max(z, (W - 2.2f) + (top - (W - 2.2f)) * reef);
        z = std::max(z, z + ((W - 2.4f + 0.4f * Fbm(wx / 15, wy / 15, seed + 59u, 2)) - z) * flat);
    }

    // The sea all around the edge, whatever the noise did.
    float edge = std::min(std::min(x, y), std::min(float(size - 1) - x, float(size - 1) - y)) * s;
    if (edge < 60) z = std::min(z, 1.0f + (W - 4) * Clamp01(edge / 60));
    return {std::max(z, 0.5f), flow};
}

// The stream's valley: from a spring on the southern flank it winds down towards the south
// beach. The floor falls all the way (so the water never stands) and meets the sea.
std::vector<GridPoint2> StreamLine(const Layout& l, const IslandShape& shape) {
    const float s = float(shape.size) / 1024.0f;
    const float W = kIslandWaterLevel;
    std::vector<GridPoint2> line;
    float x = l.cx - 52 * s, y = l.cy - 108 * s;
    const float bearing = -112 * kPi / 180;
    const float tx = l.cx + std::cos(bearing) * 420 * s, ty = l.cy + std::sin(bearing) * 420 * s;
    float run = 0, wet = -1;
    for (int step = 0; step < 400; step++) {
        line.push_back({x, y});
        int ix = std::clamp(int(x), 0, shape.size - 1), iy = std::clamp(int(y), 0, shape.size - 1);
        if (shape.At(ix, iy) < W - 0.8f && wet < 0) wet = run;
        if (wet >= 0 && run - wet > 12 * s) break;
        float dx = tx - x, dy = ty - y, len = std::hypot(dx, dy);
        float turn = 0.5f * std::sin(run / (34 * s)) + 0.2f * std::sin(run / (13 * s) + 1.3f);
        float c = std::cos(turn), sn = std::sin(turn);
        x += 2 * s * (dx * c - dy * sn) / len;
        y += 2 * s * (dx * sn + dy * c) / len;
        run += 2 * s;
    }
    return line;
}

// Cuts the valley along the line: a floor that only falls, walls opening with height.
void CarveStreamValley(IslandShape& shape) {
    const std::vector<GridPoint2>& line = shape.stream;
    if (line.size() < 2) return;
    const float s = float(shape.size) / 1024.0f;
    const float W = kIslandWaterLevel;
    std::vector<float> floor(line.size());
    float prev = 1e9f;
    for (size_t i = 0; i < line.size(); i++) {
        int ix = std::clamp(int(line[i].x), 0, shape.size - 1),
            iy = std::clamp(int(line[i].y), 0, shape.size - 1);
        float ground = shape.At(ix, iy);
        float depth = 3.2f * Step(0, 25 * s, float(i) * 2 * s) * Step(W, W + 6, ground) + 0.6f;
        prev = std::min(ground - depth, prev - 0.012f);
        floor[i] = std::max(prev, W - 1.0f);
    }
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const GridPoint2& p : line) {
        lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
    }
    const float reach = 34 * s;
    int x0 = std::max(0, int(lo[0] - reach)), x1 = std::min(shape.size - 1, int(hi[0] + reach));
    int y0 = std::max(0, int(lo[1] - reach)), y1 = std::min(shape.size - 1, int(hi[1] + reach));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float best = 1e18f, bottom = 0;
            for (size_t i = 0; i + 1 < line.size(); i++) {
                float ax = line[i].x, ay = line[i].y, bx = line[i + 1].x - ax, by = line[i + 1].y - ay;
                float u = Clamp01(((x - ax) * bx + (y - ay) * by) / (bx * bx + by * by));
                float ex = x - ax - u * bx, ey = y - ay - u * by, d2 = ex * ex + ey * ey;
                if (d2 < best) best = d2, bottom = floor[i] + (floor[i + 1] - floor[i]) * u;
            }
            float d = std::sqrt(best) / s - 1.6f;
            float valley = bottom + (d > 0 ? d * 0.38f + d * d * 0.012f : 0.0f);
            float& h = shape.height[size_t(y) * shape.size + x];
            h = std::min(h, valley);
        }
}

} // namespace

IslandShape MakeIslandShape(uint32_t seed, int size) {
    IslandShape shape;
    shape.size = size;
    shape.height.resize(size_t(size) * size);
    shape.flow.resize(size_t(size) * size);
    Layout l = MakeLayout(seed, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            Point p = HeightAt(l, seed, size, float(x), float(y));
            shape.height[size_t(y) * size + x] = p.z;
            shape.flow[size_t(y) * size + x] = uint8_t(std::lround(p.flow * 255));
        }
    shape.crater = {l.cx, l.cy};
    shape.craterFloor = 0.05f * l.radius;
    shape.stream = StreamLine(l, shape);
    // The live flow runs down the middle of the south-eastern tongue from a vent under the rim.
    const float s = float(size) / 1024.0f;
    for (float r = 0.115f * l.radius; r < 0.34f * l.radius; r += 1.5f * s) {
        float b = kFlows[1].bearing * kPi / 180;
        // The middle line depends on where it is; two rounds settle it.
        for (int i = 0; i < 2; i++) {
            float x = l.cx + std::cos(b) * r, y = l.cy + std::sin(b) * r;
            b = FlowBearing(l, kFlows[1], 1, r, seed, x * 1024.0f / float(size), y * 1024.0f / float(size));
        }
        shape.lavaFlow.push_back({l.cx + std::cos(b) * r, l.cy + std::sin(b) * r});
    }
    CarveStreamValley(shape);
    return shape;
}

float CoastCliffs(uint32_t seed, float bearing) {
    float cliff = 0;
    CoastBend(MakeLayout(seed, 1024), bearing, &cliff);
    return cliff;
}

void SunDirection(float* x, float* y, float* z) {
    // The sun stands at (0, -301.17645, 130) from the viewer.
    float len = std::sqrt(301.17645f * 301.17645f + 130.0f * 130.0f);
    *x = 0;
    *y = -301.17645f / len;
    *z = 130.0f / len;
}
