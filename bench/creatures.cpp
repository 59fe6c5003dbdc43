// Creature simulation: one frame of 64 creatures (decisions, steering, key points) in µs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "characters/CreatureBehaviour.h"
#include "characters/CreatureKinds.h"
#include "characters/Creatures.h"
#include "characters/ObstacleMap.h"
#include "characters/Timeline.h"
#include "foundation/RunValues.h"

namespace {

// Heights run from 1 to 7, so the ground stays above the water level of 0 set in Scene.
float Hills(float x, float y) {
    return 4.0f + 3.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f);
}

// snprintf cuts a name that is too long for the record and still terminates it.
void AddAnimation(Orb_AnimMesh& kind, const char* name, int start, int stop, float speed) {
    AnimRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.start = start;
    r.stop = stop;
    r.speed = speed;
    kind.animations.Add(r);
}

// Puts ground, obstacles, clock and switches, which are shared global state, into a known
// condition, then fills every creature slot. Creatures keep plain pointers to the kinds owned
// here.
struct Scene {
    std::unique_ptr<Orb_AnimMesh> kinds[2];
    Scene() {
        ForgetCreatureKinds();
        SetCreatureGround(Hills);
        std::vector<uint8_t> grid(size_t(kObstacleMapSize) * kObstacleMapSize, 255);
        float sizes[64] = {};
        BuildObstacleMap(grid, sizes, {{500, 500}, {600, 450}, {420, 560}});
        g_frameClock.timeFactor = 1;
        g_waterLevel = 0;
        g_switches.bShowGround = 1;
        for (int k = 0; k < 2; ++k) {
            kinds[k] = std::make_unique<Orb_AnimMesh>();
            Orb_AnimMesh& m = *kinds[k];
            m.kindIndex = k;
            m.sensitivity = 1;
            m.radius = 3;
            // With two kinds, 1 - k makes each hunt the other; only kind 1 has an enemy, kind 0.
            m.huntedKind = 1 - k;
            m.enemyKind = k == 1 ? 0 : -1;
            const char* names[] = {"BreathLoop", "Blink",     "WalkLoop",    "RunLoop",     "ShowAggr",
                                   "LookLeft",   "LookRight", "LookForward", "SniffGround", "Pain"};
            // Each animation takes ten frames: WalkLoop (i = 2) gets 20 to 29 at speed 6, RunLoop
            // 30 to 39 at speed 20, the rest speed 0.
            for (int i = 0; i < 10; ++i)
                AddAnimation(m, names[i], i * 10, i * 10 + 9, i == 2 ? 6.f : i == 3 ? 20.f : 0.f);
        }
        // Rows of eight, 12 apart, with alternating kinds: creature 9 is of kind 1 and stands at
        // (462, 462).
        for (int i = 0; i < kMaxCreatures; ++i) {
            Creature* c = new Creature;
            c->kind = kinds[i % 2].get();
            c->x = c->spawnX = 450 + float(i % 8) * 12;
            c->y = c->spawnY = 450 + float(i / 8) * 12;
            c->home = {c->x, c->y, 0};
            c->baseHeight = 2;
            // Start values 0 to 4 keep the creatures' hunt timers from all being equal.
            c->huntTimer = float(i % 5);
            // Half of them follow key points on the timeline.
            if (i % 2 == 0)
                for (int k = 0; k < 40; ++k)
                    InsertWaypoint(c->waypoints,
                                   MakeWaypoint(c->x + float(k) * 5, c->y + float(k % 3) * 4, 10,
                                                float(k) * 80, k % 2 ? "WalkLoop" : "RunLoop"));
            c->kind->StartAnimation(c->anim, "WalkLoop", 0);
            PlaceCreature(i, c);
        }
    }
    // This body runs before the kinds are freed, so they are forgotten while still alive.
    ~Scene() {
        ForgetCreatureKinds();
        SetCreatureGround(nullptr);
    }
};

void BM_SimulateCreatures(benchmark::State& state) {
    Scene scene;
    (void)TimelineModeOn();
    for (auto _ : state) {
        g_timelineClock += 1;
        // The clock starts over after 3000, so a long run repeats the timeline instead of leaving
        // the key points behind.
        if (g_timelineClock > 3000) g_timelineClock = 0;
        // The result is dereferenced unchecked, which relies on Scene having filled every slot.
        for (int i = 0; i < kMaxCreatures; ++i) UpdateCreature(*GetCreature(i), 1.0f);
        benchmark::DoNotOptimize(GetCreature(0)->x);
    }
    state.SetItemsProcessed(state.iterations() * kMaxCreatures);
}
// One iteration is one frame of the whole roster.
BENCHMARK(BM_SimulateCreatures)->Unit(benchmark::kMicrosecond);

} // namespace
