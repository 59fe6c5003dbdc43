#pragma once
#include "render/View.h"
// Small particle systems for the placed fires (flames, sparks, smoke) and geysers (a water
// spout with spray). Each keeps a fixed set of particles that are reborn when they expire, so
// a system costs the same every frame, and draws in one call.
#include <cstdint>
#include <vector>

#include "effects/EffectSprites.h"
#include "foundation/Math.h"

constexpr int kFireFlames = 72, kFireSparks = 24, kFireSmoke = 40;
constexpr int kGeyserSpout = 150, kGeyserSpray = 90;
// Systems kept at once; the least recently drawn is reused for a newly seen effect.
constexpr int kParticleSystemSlots = 8;

enum class ParticleKind : uint8_t { Flame, Spark, Smoke, Spout, Spray };

struct Particle {
    Vector3 p, v;
    float age, life;
    ParticleKind kind;
};

struct ParticleSystem {
    int x = 0, y = 0, type = -1;
    uint32_t lastFrame = 0;
    uint32_t rng = 1;
    std::vector<Particle> particles;
};

// Fills the system with its particles around base, ages spread so it starts fully burning.
void StartParticleSystem(ParticleSystem& s, int type, const Vector3& base, float size);
// One frame step; `time` (the effect's emission timer) paces the geyser's surges.
void StepParticleSystem(ParticleSystem& s, const Vector3& base, float size, float time, float dt);
// Camera-facing sprites of the live particles, colours premultiplied by their opacity (for
// blending with one, one minus source alpha: glowing ones add, smoke covers).
void BuildParticleSprites(const ParticleSystem& s, const SpriteAxes& axes, float size,
                          std::vector<SpriteVertex>& out);

// How far above and around its base an effect of this type and size reaches.
float PlacedParticlesRadius(int type, float size);

// The placed effects' entry: steps and draws the system of the effect at (x, y).
void DrawPlacedParticles(const View& view, int x, int y, int type, const Vector3& base, float size,
                         float time, float dt);
void ReleasePlacedParticles();
