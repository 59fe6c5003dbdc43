// Fire and geyser particle systems: fixed particle sets reborn as they expire, one draw each.
#include "effects/EffectParticles.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/Gl.h"
#include "render/StateBits.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kWaterGravity = 0.0125f; // per step squared, times the size

struct ParticlesState {
    ParticleSystem slots[kParticleSystemSlots];
    // Counts draws, not screen frames, since each DrawPlacedParticles call raises it. It goes up
    // before it is stored, so a drawn slot holds at least 1 and an untouched slot, still at 0, is
    // taken first.
    uint32_t frame = 0;
    unsigned int texture = 0;
    std::vector<SpriteVertex> vertices;
};
ParticlesState s_particles;

// Steps a 32-bit linear congruential generator, whose wrap-around is intended, and uses the upper
// 24 bits because the low bits of such a generator repeat quickly. 24 bits fit a float exactly, so
// the result can be 0 but never reaches 1.
float Uniform(uint32_t& rng) {
    rng = rng * 1664525u + 1013904223u;
    return float(rng >> 8) * (1.0f / 16777216.0f);
}
float Signed(uint32_t& rng) {
    return Uniform(rng) * 2.0f - 1.0f;
}

// The square root spreads the points evenly over the area; a plain uniform radius would crowd them
// at the centre.
Vector3 Disc(uint32_t& rng, float radius) {
    const float a = Uniform(rng) * 2.0f * kPi, r = std::sqrt(Uniform(rng)) * radius;
    return {std::cos(a) * r, std::sin(a) * r, 0};
}

// The geyser's surges: the spout swells and sinks over about twelve seconds.
float Surge(float time) {
    // Swings between 0.5 and 1.0, one full turn taking 2 pi / 0.02, about 314 time units.
    return 0.75f + 0.25f * std::sin(time * 0.02f);
}

// Restarts a particle in place according to its kind, which must already be set and stays the same
// for good. The base counts only here: if an effect moves, particles in flight carry on from the
// old place and only reborn ones use the new one.
void Spawn(Particle& q, uint32_t& rng, const Vector3& base, float s, float time) {
    q.age = 0;
    switch (q.kind) {
    case ParticleKind::Flame:
        q.p = base + Disc(rng, 0.35f * s);
        q.v = Vector3{Signed(rng) * 0.01f, Signed(rng) * 0.01f, 0.05f + 0.03f * Uniform(rng)} * s;
        q.life = 16 + 12 * Uniform(rng);
        break;
    case ParticleKind::Spark:
        q.p = base + Disc(rng, 0.2f * s) + Vector3{0, 0, 0.2f * s};
        q.v = Vector3{Signed(rng) * 0.04f, Signed(rng) * 0.04f, 0.08f + 0.06f * Uniform(rng)} * s;
        q.life = 24 + 20 * Uniform(rng);
        break;
    case ParticleKind::Smoke:
        q.p = base + Disc(rng, 0.3f * s) + Vector3{0, 0, 1.0f * s};
        q.v =
            Vector3{0.008f + Signed(rng) * 0.004f, Signed(rng) * 0.004f, 0.025f + 0.015f * Uniform(rng)} * s;
        q.life = 60 + 40 * Uniform(rng);
        break;
    case ParticleKind::Spout: {
        q.p = base + Disc(rng, 0.25f * s);
        const float up = (0.30f + 0.06f * Uniform(rng)) * Surge(time);
        q.v = Vector3{Signed(rng) * 0.015f, Signed(rng) * 0.015f, up} * s;
        // The time to rise and fall back to the starting height. Speed and gravity are both scaled
        // by the size, so the size cancels out: up = 0.225 gives 0.45 / 0.0125 = 36 steps for a
        // geyser of any size.
        q.life = 2.0f * up / kWaterGravity;
        break;
    }
    case ParticleKind::Spray: {
        const Vector3 out = Disc(rng, 1.0f);
        const float up = 0.12f + 0.08f * Uniform(rng);
        q.p = base + Vector3{0, 0, 0.3f * s};
        q.v = Vector3{out.x * 0.1f, out.y * 0.1f, up} * s;
        q.life = 2.0f * up / kWaterGravity;
        break;
    }
    }
}

float Gravity(ParticleKind k) {
    switch (k) {
    case ParticleKind::Spark:
        return 0.002f;
    case ParticleKind::Spout:
    case ParticleKind::Spray:
        return kWaterGravity;
    default:
        return 0.0f;
    }
}

// Half-size (times the effect size), colour and opacity at relative age t.
struct Look {
    float half;
    float r, g, b;
    float opacity; // 0: glows (adds light)
    float glow;
};

// t runs from 0 at birth to 1 at expiry. Flames shrink from half-size 0.5 to 0.1 and redden as
// green and blue drop faster than red, while smoke grows from 0.3 to 1.3.
Look LookAt(ParticleKind k, float t) {
    switch (k) {
    case ParticleKind::Flame:
        return {0.4f * (1 - t) + 0.1f, 1.0f, 0.62f - 0.45f * t, 0.22f - 0.2f * t, 0.0f, 0.28f * (1 - t)};
    case ParticleKind::Spark:
        return {0.05f, 1.0f, 0.82f, 0.43f, 0.0f, 1 - t};
    case ParticleKind::Smoke:
        return {0.3f + 1.0f * t, 0.35f, 0.35f, 0.37f, 0.35f * std::sin(kPi * t), 1.0f};
    case ParticleKind::Spout:
        return {0.22f + 0.25f * t, 0.88f, 0.93f, 1.0f, 0.35f * (1 - 0.6f * t), 1.0f};
    case ParticleKind::Spray:
        return {0.1f, 0.94f, 0.97f, 1.0f, 0.7f * (1 - t), 1.0f};
    }
    return {};
}

void AddKinds(ParticleSystem& s, ParticleKind kind, int count) {
    // The life of 1 is only a filler until Spawn sets the real one.
    for (int i = 0; i < count; ++i) s.particles.push_back(Particle{{}, {}, 0, 1, kind});
}

// A soft round spot, white with the same falloff in colour and alpha (premultiplied).
unsigned int SpotTexture() {
    if (s_particles.texture) return s_particles.texture;
    constexpr int n = 32;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            // Measured from texel centres, with the distance 1 at the middle of each side, so the
            // corners clamp to 0 and the square outline of the sprite does not show. The
            // smoothstep below then softens the ramp: f = 0.5 gives 0.5 and a byte of 128.
            const float f = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            const uint8_t v = uint8_t(f * f * (3 - 2 * f) * 255.0f + 0.5f);
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = p[1] = p[2] = p[3] = v;
        }
    glGenTextures(1, &s_particles.texture);
    glBindTexture(GL_TEXTURE_2D, s_particles.texture);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, n, n, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return s_particles.texture;
}

// The slot of the effect at (x, y), or the least recently drawn one, started afresh.
ParticleSystem& SlotFor(int x, int y, int type, const Vector3& base, float size) {
    // Unused slots have type -1 and so match no effect. The size is not part of the key, so
    // resizing an effect keeps its running particles. Drawing more than eight effects in rotation
    // would evict and restart each one every time.
    ParticleSystem* oldest = &s_particles.slots[0];
    for (ParticleSystem& s : s_particles.slots) {
        if (s.type == type && s.x == x && s.y == y) return s;
        if (s.lastFrame < oldest->lastFrame) oldest = &s;
    }
    oldest->x = x, oldest->y = y;
    // Seeded from the place and type, so the same effect starts with the same particles each time.
    // This has to come before StartParticleSystem, which draws from the generator.
    oldest->rng = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(type + 1);
    StartParticleSystem(*oldest, type, base, size);
    return *oldest;
}

} // namespace

void StartParticleSystem(ParticleSystem& s, int type, const Vector3& base, float size) {
    s.type = type;
    s.particles.clear();
    // The order of adding is the order of drawing, as the sprites are not sorted by depth: smoke
    // comes last and covers the flames and sparks.
    if (type == 0) {
        AddKinds(s, ParticleKind::Flame, kFireFlames);
        AddKinds(s, ParticleKind::Spark, kFireSparks);
        AddKinds(s, ParticleKind::Smoke, kFireSmoke);
    } else {
        AddKinds(s, ParticleKind::Spout, kGeyserSpout);
        AddKinds(s, ParticleKind::Spray, kGeyserSpray);
    }
    const float sz = std::max(size, 0.05f);
    for (Particle& q : s.particles) {
        Spawn(q, s.rng, base, sz, 0);
        // Advance each to a random point of its life so the effect starts in full.
        const float age = Uniform(s.rng) * q.life;
        // The closed form of constant acceleration, so no stepping is needed. A spout particle
        // with up = 0.225 and size 1, aged 18 of its 36 steps, lands at height 4.05 - 2.025 =
        // 2.025 with no vertical speed left, the top of its arc.
        const float g = Gravity(q.kind) * sz;
        q.p = q.p + q.v * age + Vector3{0, 0, -0.5f * g * age * age};
        q.v.z -= g * age;
        q.age = age;
    }
}

void StepParticleSystem(ParticleSystem& s, const Vector3& base, float size, float time, float dt) {
    const float sz = std::max(size, 0.05f);
    // After a long pause the particles move on by at most 4 steps instead of leaping or all
    // expiring together.
    dt = std::min(dt, 4.0f);
    for (Particle& q : s.particles) {
        q.age += dt;
        // A reborn particle starts at age 0 and is not moved until the next step; the time left
        // over is dropped.
        if (q.age >= q.life) {
            Spawn(q, s.rng, base, sz, time);
            continue;
        }
        q.v.z -= Gravity(q.kind) * sz * dt;
        q.p = q.p + q.v * dt;
    }
}

void BuildParticleSprites(const ParticleSystem& s, const SpriteAxes& axes, float size,
                          std::vector<SpriteVertex>& out) {
    // The same lower limit as in the start and step functions, so that sprite size and motion keep
    // their proportion for tiny or zero sizes.
    const float sz = std::max(size, 0.05f);
    for (const Particle& q : s.particles) {
        const float t = std::clamp(q.age / q.life, 0.0f, 1.0f);
        const Look l = LookAt(q.kind, t);
        const float light = l.opacity > 0 ? l.opacity : l.glow;
        auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        AppendSprite(out, axes, q.p, l.half * sz,
                     {byte(l.r * light), byte(l.g * light), byte(l.b * light), byte(l.opacity)});
    }
}

float PlacedParticlesRadius(int type, float size) {
    // Covers the highest particle centres at size 1: smoke climbs to 1 + 0.04 x 100 = 5, and the
    // spout to 0.36 x 0.36 / (2 x 0.0125), about 5.2.
    return (type == 0 ? 6.0f : 8.0f) * std::max(size, 0.05f);
}

void DrawPlacedParticles(const View& view, int x, int y, int type, const Vector3& base, float size,
                         float time, float dt) {
    ++s_particles.frame;
    ParticleSystem& s = SlotFor(x, y, type, base, size);
    s.lastFrame = s_particles.frame;
    StepParticleSystem(s, base, size, time, dt);
    s_particles.vertices.clear();
    BuildParticleSprites(s, CameraSpriteAxes(view.forward), size, s_particles.vertices);

    // Depth writing is in the mask but not among the set bits, so it is off: the overlapping
    // transparent squares would otherwise cut holes in each other. The call after the draw puts it
    // back on.
    ApplyState(kStateTexture0 | kStateBlend | BlendFunc(kBlendOne, kBlendOneMinusSrcAlpha),
               kStateTexture0 | kStateBlend | kStateBlendFunc | kStateAlphaTest | kStateCullFace |
                   kStateDepthWrite);
    glBindTexture(GL_TEXTURE_2D, SpotTexture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    DrawSprites(s_particles.vertices);
    ApplyState(kStateDepthWrite, kStateDepthWrite | kStateBlend);
    glColor4f(1, 1, 1, 1);
}

void ReleasePlacedParticles() {
    // The frame counter may run on, because emptied slots return to lastFrame 0 and are again the
    // oldest.
    for (ParticleSystem& s : s_particles.slots) s = ParticleSystem{};
    s_particles.vertices = {};
    s_particles.texture = 0; // the context goes with it
}
