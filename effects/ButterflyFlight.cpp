// Butterfly flight steps and wing geometry over flat per-field arrays.
#include "effects/ButterflyFlight.h"

#include <algorithm>
#include <cmath>

#include "foundation/Math.h"

namespace {

// Zeroes every per-butterfly array and drops what it held, except scale, which starts at 1 so that
// a new flock has its full size until GiveWayToViewer changes it. The frame and parity counters of
// StepFlight are left as they were.
void Resize(ButterflyFlock& f, int n) {
    for (std::vector<float>* a : {&f.x, &f.y, &f.z, &f.wing, &f.heading, &f.turn, &f.height, &f.climb,
                                  &f.speed, &f.size, &f.u, &f.v, &f.flap, &f.tx, &f.ty, &f.tz, &f.ground})
        a->assign(size_t(n), 0.0f);
    f.scale.assign(size_t(n), 1.0f);
    f.count = n;
}

} // namespace

// A stateless hash: the same index and frame give the same number, so no generator state is kept
// per butterfly. The top 24 bits are divided by 2^24, which a float holds exactly, so the result
// lies in 0 .. 1 and never reaches 1.
float FlightRandom(uint32_t index, uint32_t frame) {
    uint32_t h = index * 0x9E3779B1u ^ (frame * 0x85EBCA77u + 0x27D4EB2Fu);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h >> 8) * (1.0f / 16777216.0f);
}

void CreateFlock(ButterflyFlock& f, int count, float cx, float cy, uint32_t seed) {
    Resize(f, count);
    int cell = 0;
    bool row = false;
    for (int i = 0; i < count; ++i) {
        f.height[i] = 1.0f;
        // Speed and size each spread over 0.75 .. 1.25; the different seed offsets keep the two
        // independent of each other.
        f.speed[i] = 1.0f + (FlightRandom(uint32_t(i), seed + 1) - 0.5f) * 0.5f;
        f.size[i] = 1.0f + (FlightRandom(uint32_t(i), seed + 2) - 0.5f) * 0.5f;
        // Cells 1, 2, 3, 0, ... of the two lower rows of the 4 x 4 image.
        cell = (cell + 1) & 3;
        // The row flips whenever the cell wraps to 0: butterfly 0 gets u 0.25, v 0.5, butterfly 3
        // gets u 0, v 0.75, and butterfly 4 gets u 0.25, v 0.75.
        if (cell == 0) row = !row;
        f.u[i] = float(cell) * 0.25f;
        f.v[i] = (float(row) + 2.0f) * 0.25f;
        f.flap[i] = 1.0f;
    }
    ScatterFlock(f, cx, cy, seed);
}

// Places x and y within 16 of the centre on each axis. z is not touched, so the caller has to set
// it from the ground at the new places.
void ScatterFlock(ButterflyFlock& f, float cx, float cy, uint32_t seed) {
    for (int i = 0; i < f.count; ++i) {
        f.x[i] = cx + (FlightRandom(uint32_t(i), seed + 3) - 0.5f) * 32.0f;
        f.y[i] = cy + (FlightRandom(uint32_t(i), seed + 4) - 0.5f) * 32.0f;
    }
}

// Expects f.ground to be filled for the current positions. Turn and climb are random walks,
// steered on alternate calls; heading and height are integrated from them, but x, y and z are left
// to the caller.
void StepFlight(ButterflyFlock& f, float dt, float minHeight, float waterLevel) {
    const int n = f.count;
    const uint32_t frame = f.frame++;
    const bool steerTurn = f.parity;
    f.parity = !f.parity;
    float* heading = f.heading.data();
    float* turn = f.turn.data();
    float* height = f.height.data();
    float* climb = f.climb.data();
    const float* ground = f.ground.data();

    for (int i = 0; i < n; ++i) {
        heading[i] += dt * turn[i];
        height[i] += dt * climb[i] * 0.0666667f;
    }
    if (steerTurn) {
        for (int i = 0; i < n; ++i)
            turn[i] = std::clamp(turn[i] + FlightRandom(uint32_t(i), frame) - 0.5f, -3.0f, 3.0f);
    } else {
        for (int i = 0; i < n; ++i)
            climb[i] = std::clamp(climb[i] + FlightRandom(uint32_t(i), frame) - 0.5f, -1.0f, 1.0f);
    }
    for (int i = 0; i < n; ++i) {
        // Climb is not reset at a limit, so a butterfly stays there until its climb changes sign.
        // Over water the height is kept at 0.2, above the 0.1 below which FlapWings and
        // MoveForward treat it as resting.
        float h = std::clamp(height[i], minHeight, 5.0f);
        if (ground[i] < waterLevel && h < 0.2f) h = 0.2f;
        height[i] = h;
    }
    FlapWings(f, dt);
}

void FlapWings(ButterflyFlock& f, float dt) {
    const int n = f.count;
    float* wing = f.wing.data();
    float* flap = f.flap.data();
    const float* height = f.height.data();
    const float* climb = f.climb.data();
    const float* speed = f.speed.data();
    for (int i = 0; i < n; ++i) {
        const float a = wing[i];
        const bool resting = height[i] < 0.1f;
        // The beat is quickest with level wings (factor 1.35) and slows towards the ends of the
        // stroke (about 0.65 at angle 1.2). Resting divides it by 8.
        const float rate = (std::fabs(std::cos(a)) * 1.1f + 0.25f) * (climb[i] * 0.2f + speed[i]) /
                           (resting ? 8.0f : 1.0f) * dt;
        const float next = flap[i] > 0.5f ? a + rate : a - rate;
        const float low = resting ? 0.2f : -1.0f;
        wing[i] = next;
        // flap serves as a direction flag, 1 for rising and 0 for falling, and turns only past a
        // limit. A resting butterfly moves its wings between 0.2 and 1.2, a flying one between -1
        // and 1.2.
        flap[i] = next > 1.2f ? 0.0f : (next < low ? 1.0f : flap[i]);
    }
}

void MoveForward(ButterflyFlock& f, float dt) {
    for (int i = 0; i < f.count; ++i) {
        if (f.height[i] <= 0.1f) continue;
        // Heading 0 flies towards -y, hence the 90 degrees taken off here and added back in
        // GiveWayToViewer.
        const float a = (f.heading[i] - 90.0f) * kDegToRad;
        const float step = f.speed[i] * dt * 0.05f;
        f.x[i] += std::cos(a) * step;
        f.y[i] += std::sin(a) * step;
    }
}

void ButterflyGeometry(const ButterflyFlock& f, int i, float shade, ButterflyVertex out[kButterflyVertices]) {
    const float a = f.wing[i];
    const float w = f.size[i] * 0.175f * f.scale[i];
    const float ca = std::cos(a) * w, sa = std::sin(a) * w;
    // The body moves against the wing tips by a third of their lift, so it bobs with each beat; at
    // rest it stays put.
    const float k = f.height[i] < 0.1f ? 0.0f : -sa / 3.0f;
    const float local[kButterflyVertices][3] = {{-ca, -w, sa}, {-ca, w, sa}, {0, -w, k},
                                                {0, w, k},     {ca, -w, sa}, {ca, w, sa}};
    const float u = f.u[i], v = f.v[i];
    const float tex[kButterflyVertices][2] = {{u, v + 0.25f},          {u, v},
                                              {u + 0.125f, v + 0.25f}, {u + 0.125f, v},
                                              {u + 0.25f, v + 0.25f},  {u + 0.25f, v}};
    // The -10 degree tilt about x, then the heading about z.
    constexpr float kTiltCos = 0.98480775f, kTiltSin = -0.17364818f;
    const float h = f.heading[i] * kDegToRad;
    const float ch = std::cos(h), sh = std::sin(h);
    const uint8_t s = uint8_t(std::clamp(shade, 0.0f, 1.0f) * 255.0f + 0.5f);
    for (int j = 0; j < kButterflyVertices; ++j) {
        const float lx = local[j][0];
        const float ly = local[j][1] * kTiltCos - local[j][2] * kTiltSin;
        const float lz = local[j][1] * kTiltSin + local[j][2] * kTiltCos;
        out[j] = {f.x[i] + lx * ch - ly * sh,
                  f.y[i] + lx * sh + ly * ch,
                  f.z[i] + lz,
                  tex[j][0],
                  tex[j][1],
                  s,
                  s,
                  s,
                  204};
    }
}

// Must follow the 0.175 wing size in ButterflyGeometry, or visible butterflies are culled at the
// screen's edge. The factor 1.001 leaves room for rounding.
float ButterflyRadius(const ButterflyFlock& f, int i) {
    // Every wing vertex lies within w * sqrt(2) of the position (the tilt and the heading turn it).
    return f.size[i] * 0.175f * f.scale[i] * 1.4142136f * 1.001f;
}

// Indices are 16 bits wide, so count may be at most 10922 with 6 vertices each.
void ButterflyIndices(int count, std::vector<uint16_t>& out) {
    // The strip 0 1 2 3 4 5 as four triangles.
    static const uint16_t kStrip[kButterflyIndices] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
    out.resize(size_t(count) * kButterflyIndices);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < kButterflyIndices; ++j)
            out[size_t(i) * kButterflyIndices + j] = uint16_t(i * kButterflyVertices + kStrip[j]);
}

void StepSwarmCloud(ButterflyFlock& f, float cx, float cy, float cz, float dt, float waterLevel) {
    const int n = f.count;
    // The cap at 1 keeps a long frame from carrying z past the wanted height.
    const float pull = dt * 0.001f, ease = std::min(dt * 0.01f, 1.0f);
    for (int i = 0; i < n; ++i) {
        f.x[i] += (cx - f.x[i]) * pull;
        f.y[i] += (cy - f.y[i]) * pull;
        f.z[i] += (cz - f.z[i]) * pull;
    }
    StepFlight(f, dt, 0.1f, waterLevel);
    MoveForward(f, dt);
    const float floor = waterLevel + 0.1f;
    for (int i = 0; i < n; ++i) {
        const float want = std::max(f.ground[i], waterLevel) + f.height[i];
        // z is eased rather than set, so a swarm leaving a figure high in the air sinks gradually
        // to its flying height.
        f.z[i] = std::max(f.z[i] + (want - f.z[i]) * ease, floor);
    }
}

// Needs the targets tx, ty, tz assigned beforehand. Each step covers 2.5% of the remaining way at
// dt 1, and all of it from dt 40 on.
void StepSwarmFigure(ButterflyFlock& f, float dt) {
    const float pull = std::min(dt * 0.025f, 1.0f);
    for (int i = 0; i < f.count; ++i) {
        f.x[i] += (f.tx[i] - f.x[i]) * pull;
        f.y[i] += (f.ty[i] - f.y[i]) * pull;
        f.z[i] += (f.tz[i] - f.z[i]) * pull;
    }
    FlapWings(f, dt);
}

// Has to run after the step that places the flock, since it shifts those positions and sets the
// scale used for drawing.
void GiveWayToViewer(ButterflyFlock& f, float ex, float ey, float ez, float dt) {
    const float push = std::min(dt * 0.2f, 1.0f);
    for (int i = 0; i < f.count; ++i) {
        const float dx = f.x[i] - ex, dy = f.y[i] - ey, dz = f.z[i] - ez;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 >= kShyRadius * kShyRadius) {
            f.scale[i] = 1.0f;
            continue;
        }
        const float d = std::sqrt(d2), flat = std::sqrt(dx * dx + dy * dy);
        // Straight above or below the viewer there is no direction to flee in, and dividing by
        // flat would blow up; such a butterfly only shrinks.
        if (flat > 1e-3f) {
            // Off along the ground, and the heading turned to fly on the same way.
            const float away = (kShyRadius - d) * push / flat;
            f.x[i] += dx * away;
            f.y[i] += dy * away;
            f.heading[i] = std::atan2(dy, dx) * kRadToDeg + 90.0f;
        }
        const float t = std::clamp((d - kGoneRadius) / (kFullSizeRadius - kGoneRadius), 0.0f, 1.0f);
        // Smoothstep from 0 at kGoneRadius to 1 at kFullSizeRadius, e.g. t 0.25 gives about 0.16.
        // The drawing skips scale 0.
        f.scale[i] = t * t * (3.0f - 2.0f * t);
    }
}

// Shifts by whole box widths in one go, however far off the value is: 100 around 0 with half 32 is
// 68 too far, so two widths of 64 come off, giving -28. half must be above 0.
float WrapIntoBox(float value, float centre, float half) {
    const float step = 2.0f * half;
    if (value < centre - half) value += std::ceil((centre - half - value) / step) * step;
    if (value > centre + half) value -= std::ceil((value - centre - half) / step) * step;
    return value;
}
