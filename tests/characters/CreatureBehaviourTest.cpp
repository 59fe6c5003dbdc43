// Creature decisions and steering over scripted situations, the angle rule, the pick ray and
// the key points on the timeline.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "characters/CreatureBehaviour.h"
#include "characters/CreatureKinds.h"
#include "characters/Creatures.h"
#include "characters/ObstacleMap.h"
#include "characters/Timeline.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "support/TempDir.h"

namespace {

// Stands in the unnamed namespace because AnimListTest.cpp has a class of the same name, and the
// two must stay separate when linked into one program.
class ConsoleOn : public ::testing::Environment {
    void SetUp() override { ForceConsoleWindow(true); }
};
const auto* s_console = ::testing::AddGlobalTestEnvironment(new ConsoleOn);

bool ConsoleSaid(const char* text) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::strstr(ConsoleLine(i), text)) return true;
    return false;
}

// The animations a kind needs, each with a distinct movement speed.
void AddAnimations(Orb_AnimMesh& kind) {
    // BreathLoop must stay first: a zeroed channel points at record 0, and the tests read
    // BreathLoop on a channel as nothing started there. Names with Loop in them repeat; the others
    // are one-shot actions.
    const struct {
        const char* name;
        int start, stop;
        float speed;
    } anims[] = {{"BreathLoop", 0, 10, 0}, {"Blink", 10, 12, 0},        {"WalkLoop", 20, 40, 6},
                 {"RunLoop", 40, 50, 20},  {"ShowAggr", 50, 90, 0},     {"LookLeft", 90, 95, 0},
                 {"LookRight", 95, 99, 0}, {"LookForward", 99, 100, 0}, {"SniffGround", 100, 104, 0},
                 {"Pain", 104, 108, 0},    {"FlyLoop", 110, 120, 10},   {"SwimLoop", 120, 130, 8}};
    for (const auto& a : anims) {
        AnimRecord r{};
        // Cuts a name that is too long for the record and still terminates it.
        std::snprintf(r.name, sizeof r.name, "%s", a.name);
        r.start = a.start;
        r.stop = a.stop;
        r.speed = a.speed;
        kind.animations.Add(r);
    }
}

// Returns a pointer into the kind's own list, so it is good only while the kind lives and its list
// is unchanged. The list must not be empty.
const char* Playing(const Creature& c, int channel) {
    return c.kind->animations[c.anim.channel[channel].anim].name;
}

// Level ground everywhere, so that no slope takes part in the steering unless a test installs
// another function.
float Flat(float, float) {
    return 0;
}

class Behaviour : public ::testing::Test {
  protected:
    // The values serve both as indexes into kinds_ and as the kind numbers in kindIndex,
    // huntedKind and enemyKind, so they have to run from 0 without gaps.
    enum { kHunter, kPrey, kEnemy };
    // Puts the shared globals into a known state. It can be called again in the middle of a test:
    // the old creatures are forgotten first, because they point at the kinds that are replaced
    // further down.
    void SetUp() override {
        ForgetCreatureKinds();
        ResetObstacleMap();
        SetCreatureGround(Flat);
        // A fixed seed makes the random idle choices the same on each run.
        SeedCreatureRandom(1);
        g_frameClock.timeFactor = 1;
        g_waterLevel = 0;
        g_switches.bStopAll = 0;
        g_switches.bShowGround = 1;
        g_switches.bAnimObj = 1;
        for (int k = 0; k < 3; ++k) {
            kinds_[k] = std::make_unique<Orb_AnimMesh>();
            kinds_[k]->kindIndex = k;
            kinds_[k]->sensitivity = 1;
            kinds_[k]->radius = 2;
            std::snprintf(kinds_[k]->path, sizeof kinds_[k]->path, "kind%d.qgf", k);
            AddAnimations(*kinds_[k]);
        }
        // Only the hunter is given a prey and an enemy. The tests therefore watch the hunter
        // decide, and the other two kinds serve mainly as things to react to.
        kinds_[kHunter]->huntedKind = kPrey;
        kinds_[kHunter]->enemyKind = kEnemy;
    }
    // The creatures go while their kinds still exist, since kinds_ is destroyed with the fixture
    // after this. The ground function is taken out so that it does not reach into later tests.
    void TearDown() override {
        ForgetCreatureKinds();
        SetCreatureGround(nullptr);
    }
    // Creates a creature that plays BreathLoop and hands it to the slot as a raw pointer; the
    // tests never delete it themselves. Passing nullptr to PlaceCreature empties a slot again.
    Creature& Put(int slot, int kind, float x, float y, float heading = 0) {
        Creature* c = new Creature;
        c->kind = kinds_[kind].get();
        c->x = c->spawnX = x;
        c->y = c->spawnY = y;
        // Home is the spot where it stands, so a test that wants a pull toward home from a
        // distance has to move it.
        c->home = {x, y, 0};
        c->heading = heading;
        c->baseHeight = 2;
        c->kind->StartAnimation(c->anim, "BreathLoop", 0);
        PlaceCreature(slot, c);
        return *c;
    }
    // Runs Think until its next decision frame (the timer wraps past 48 to 0).
    void ThinkToDecision(Creature& c) {
        c.decisionTimer = 48.5f;
        Think(c, 1.0f);
        // A failed ASSERT leaves only this helper, not the test that called it. It guards against
        // checking the outcome of a frame in which no decision fell.
        ASSERT_EQ(c.decisionTimer, 0.0f);
    }
    std::unique_ptr<Orb_AnimMesh> kinds_[3];
};

TEST_F(Behaviour, DecisionsOverScriptedSituations) {
    // The rows bracket the ranges: prey is noticed at 30 but not at 70, and an enemy at 20 but not
    // at 40. A creature that is already fleeing does notice one at 40, so that it does not calm
    // down right at the edge. A resting hunt still records its target and merely does not run to
    // it.
    struct Case {
        const char* what;
        float preyAt;  // distance of the prey to the east (0: none)
        float enemyAt; // distance of the enemy to the west (0: none)
        float huntTimer;
        bool threatBefore;
        const char* wantChannel0;
        bool wantTarget, wantThreat;
    } cases[] = {
        {"prey in range, far: run to it", 30, 0, 5, false, "RunLoop", true, false},
        {"prey close: walk", 8, 0, 5, false, "WalkLoop", true, false},
        {"prey within reach: threat display", 4, 0, 5, false, "ShowAggr", true, false},
        {"prey out of range: idle", 70, 0, 5, false, nullptr, false, false},
        {"prey in range but the hunt is resting: idle", 30, 0, -3, false, nullptr, true, false},
        {"enemy closer than prey: flee", 30, 20, 5, false, "RunLoop", true, true},
        {"enemy at 40 unnoticed while calm", 0, 40, 5, false, nullptr, false, false},
        {"enemy at 40 noticed while fleeing", 0, 40, 5, true, "RunLoop", false, true},
    };
    for (const Case& k : cases) {
        // Each row needs an empty world; a prey or enemy left from the row before would change the
        // decision.
        SetUp();
        Creature& h = Put(0, kHunter, 500, 500, 90);
        if (k.preyAt > 0) Put(1, kPrey, 500 + k.preyAt, 500);
        if (k.enemyAt > 0) Put(2, kEnemy, 500 - k.enemyAt, 500);
        // A threat counts as present when its x is not 0. For the enemy at 40 the remembered place
        // is x = 459, one unit beyond where it stands.
        if (k.threatBefore) h.threat = {500 - k.enemyAt - 1, 500, 0};
        h.huntTimer = k.huntTimer;
        ThinkToDecision(h);
        if (k.wantChannel0) {
            EXPECT_STREQ(Playing(h, 0), k.wantChannel0) << k.what;
        } else {
            // The idle choice is random, so the check only rules out running.
            EXPECT_STRNE(Playing(h, 0), "RunLoop") << k.what;
        }
        // An x of 0 means no target, which is why the scenes are laid out around 500 and not
        // around the origin.
        EXPECT_EQ(h.target.x != 0, k.wantTarget) << k.what;
        EXPECT_EQ(h.threat.x != 0, k.wantThreat) << k.what;
        if (k.wantThreat) {
            EXPECT_EQ(h.huntTimer, 0.0f) << k.what << ": fleeing stops the hunt";
        }
    }
}

TEST_F(Behaviour, FleeingTurnsAwayHuntingTurnsTowardIdlingTurnsHomeSlowly) {
    // Heading 0 moves toward -y; the creature looks south, the other creature stands east.
    Creature& h = Put(0, kHunter, 500, 500, 0);
    h.anim.speed = 10;
    Put(1, kPrey, 530, 500);
    h.huntTimer = 5;
    Think(h, 1.0f);
    // Kept as the measure for the idle turn at the end of the test.
    const float towardPrey = h.heading;
    EXPECT_GT(towardPrey, 0) << "east lies at heading 90: the hunter turns up from 0";

    // Each part starts from heading 0 again, so the sign of the result gives the direction of the
    // turn and the sizes can be compared.
    h.heading = 0;
    PlaceCreature(1, nullptr);
    Put(2, kEnemy, 520, 500);
    Think(h, 1.0f);
    EXPECT_LT(h.heading, 0) << "away from the enemy in the east";

    // Home far to the east, nothing else around: the turn is a sixth of the hunt's.
    PlaceCreature(2, nullptr);
    h.heading = 0;
    // The flight has left a remembered threat behind. It is cleared by hand so that the last part
    // begins with a calm creature.
    h.threat = {0, 0, 0};
    // Home lies exactly where the prey stood. The angle to it is the same, and only the slower
    // idle turn can make the difference of a factor of six.
    h.home = {530, 500, 0};
    Think(h, 1.0f);
    EXPECT_NEAR(h.heading, towardPrey / 6, 1e-4f);
}

TEST_F(Behaviour, NoHuntedOrEnemyKindMeansNoTargetAndNoFlight) {
    // -1 stands for no such kind. The others stand 5 units away, well inside the ranges at which
    // they would be noticed, so nothing else keeps them from counting.
    kinds_[kHunter]->huntedKind = -1;
    kinds_[kHunter]->enemyKind = -1;
    Creature& h = Put(0, kHunter, 500, 500);
    Put(1, kPrey, 505, 500);
    Put(2, kEnemy, 495, 500);
    h.huntTimer = 5;
    ThinkToDecision(h);
    EXPECT_FALSE(h.target.x != 0);
    EXPECT_FALSE(h.threat.x != 0);
}

// Distance is the larger of the two axis differences. By straight-line distance slot 3, at 20,
// would beat both slot 9 at about 21.2 and slot 1 at about 22.4, so the expected answers also pin
// down the measure.
TEST_F(Behaviour, TheLowerSlotWinsATieAndTheNearestWinsOtherwise) {
    Creature& h = Put(5, kHunter, 500, 500);
    Put(3, kPrey, 500, 520); // Chebyshev 20
    Put(1, kPrey, 520, 510); // Chebyshev 20, lower slot
    Put(9, kPrey, 485, 485); // Chebyshev 15
    Think(h, 1.0f);
    EXPECT_EQ(h.target.x, 485);
    PlaceCreature(9, nullptr);
    Think(h, 1.0f);
    EXPECT_EQ(h.target.x, 520) << "slot 1 before slot 3";
}

TEST_F(Behaviour, StoppedTimeDecidesNothing) {
    Creature& h = Put(0, kHunter, 500, 500);
    Put(1, kPrey, 530, 500);
    h.huntTimer = 5;
    // A hundred calls with no time passing must not move the timer to the decision that falls past
    // 48.
    for (int i = 0; i < 100; ++i) Think(h, 0.0f);
    EXPECT_EQ(h.decisionTimer, 47);
    EXPECT_STREQ(Playing(h, 0), "BreathLoop");
}

TEST_F(Behaviour, TheHuntEndsWhenItsTimerRunsOut) {
    Creature& h = Put(0, kHunter, 500, 500);
    Put(1, kPrey, 470, 500); // west, at heading 270; home (where it stands) reads as heading 90
    // Just short of 10, where a hunt ends. The step carries it over and the timer jumps to -10;
    // below zero the hunt rests, as in the row with -3 above.
    h.huntTimer = 9.99f;
    Think(h, 1.0f);
    EXPECT_EQ(h.huntTimer, -10);
    h.anim.speed = 10;
    Think(h, 1.0f);
    // From heading 0 the prey at 270 would be reached by turning down and home at 90 by turning
    // up, so the sign alone tells which one is followed.
    EXPECT_GT(h.heading, 0) << "idling turns toward home, not toward the prey";
}

TEST_F(Behaviour, IdleDecisionsPickFromTheTableOnTheirChannels) {
    Creature& h = Put(0, kHunter, 500, 500);
    bool sawChannel1 = false, sawChannel0Change = false;
    // The choices are random, so many rounds are played: every round must leave a loop on channel
    // 0, while the two flags only ask that each channel changes at least once.
    for (int i = 0; i < 60; ++i) {
        ThinkToDecision(h);
        const char* a0 = Playing(h, 0);
        const char* a1 = Playing(h, 1);
        EXPECT_TRUE(std::strstr(a0, "Loop")) << a0 << " on channel 0";
        sawChannel0Change |= std::strcmp(a0, "BreathLoop") != 0;
        sawChannel1 |= std::strcmp(a1, "BreathLoop") != 0;
        // Let a one-shot action end so that the next pick is not refused.
        h.anim.channel[1].anim = 0;
    }
    EXPECT_TRUE(sawChannel0Change);
    EXPECT_TRUE(sawChannel1);
}

// Ground that rises steeply to the east of x = 505.
float CliffEast(float x, float) {
    // A single step of 38 units. The walker in the test below stands at x = 503, two units short
    // of it, and is on level ground until it strays to the right.
    return x > 505 ? 40.0f : 2.0f;
}

TEST_F(Behaviour, SteepGroundAheadTurnsTheWalkerAway) {
    SetCreatureGround(CliffEast);
    // Heading 180 walks toward +y; the cliff lies ahead on its right (east, +x).
    Creature& c = Put(0, kHunter, 503, 500, 180);
    c.anim.speed = 20;
    Move(c, 1.0f);
    // Turning away from +x while walking +y means a growing heading.
    EXPECT_GT(c.steering, 0);
    EXPECT_GT(c.heading, 180);
    // Steering stays within -1 to 1, however steep the ground.
    EXPECT_LE(std::fabs(c.steering), 1.0f);
}

TEST_F(Behaviour, ObstaclesAheadTurnTheWalkerAwayAndADeadEndTurnsSteadily) {
    // One byte per cell of the square map. The cast makes the multiplication run in size_t instead
    // of int.
    std::vector<uint8_t> grid(size_t(kObstacleMapSize) * kObstacleMapSize, 255);
    float sizes[64] = {};
    BuildObstacleMap(grid, sizes, {{520, 520}}); // a building north-east
    // Walking toward +y from here, the building is 20 units to the right and 12 ahead.
    Creature& c = Put(0, kHunter, 500, 508, 180);
    c.anim.speed = 20;
    Move(c, 1.0f);
    EXPECT_GT(c.heading, 180) << "away from the building on the right";

    // Everything equal all around and worst straight ahead: the steady turn.
    ResetObstacleMap();
    Creature& d = Put(1, kHunter, 300, 300, 90);
    d.anim.speed = 10;
    Move(d, 1.0f);
    EXPECT_EQ(d.steering, 0);
    // 10 * 0.2 * 2 is a turn of 4 degrees, to 94. Steering stays at 0, so this turn does not come
    // from the steering value; without it a walker with no better side would keep heading straight
    // on.
    EXPECT_NEAR(d.heading, 90 + 10 * 0.2f * 2, 1e-4f);
}

TEST_F(Behaviour, FlyersAndSwimmersKeepTheirLevels) {
    g_waterLevel = 10;
    // A lifeLevel of 1 makes a flyer and -1 a swimmer. Both take their height from the water
    // level, not from the ground at 0: the flyer comes to 34 and the swimmer to 9, one unit under
    // the surface at 10.
    kinds_[kPrey]->lifeLevel = 1;
    kinds_[kEnemy]->lifeLevel = -1;
    Creature& flyer = Put(0, kPrey, 500, 500);
    Creature& swimmer = Put(1, kEnemy, 600, 600);
    Move(flyer, 1.0f);
    Move(swimmer, 1.0f);
    EXPECT_FLOAT_EQ(flyer.z, 10 + 2 * 6 + 12);
    EXPECT_FLOAT_EQ(swimmer.z, 9);
}

TEST(AngleDifferenceTest, FoldsIntoHalfTurns) {
    ForceConsoleWindow(true);
    // The result is a - b brought into the half turns on either side of 0. 350 - 10 = 340 becomes
    // -20, 720 loses two full turns, and exactly 180 stays positive.
    struct Case {
        float a, b, want;
    } cases[] = {{350, 10, -20}, {10, 350, 20}, {180, 0, 180}, {-170, 170, 20}, {720, 0, 0}, {5, 5, 0}};
    for (const Case& c : cases) EXPECT_NEAR(AngleDifference(c.a, c.b), c.want, 1e-3f) << c.a << " - " << c.b;
    ClearConsole();
    // Values far out of range are reported and answered with 0 instead of being folded. NaN gives
    // 0 as well, so the callers always get a usable number for these inputs.
    EXPECT_EQ(AngleDifference(-2000000, 0), 0);
    EXPECT_TRUE(ConsoleSaid("CompareAngels: invalid value"));
    EXPECT_EQ(AngleDifference(std::nanf(""), 0), 0);
}

TEST_F(Behaviour, ThePickHitsTheFirstCreatureOnTheRayAndItFlees) {
    kinds_[kPrey]->radius = 3;
    kinds_[kPrey]->height = 1;
    Creature& c = Put(4, kPrey, 500, 520);
    g_camera.x = 500;
    g_camera.y = 500;
    g_camera.z = 1;
    // The creature stands 20 units along +y with radius 3. The second ray passes about 16.6 units
    // from it. The third lies on the same line but points the other way, so what is behind the
    // start must not count.
    struct Case {
        const char* what;
        float tx, ty, tz;
        bool hit;
    } cases[] = {{"straight at it", 500, 530, 1, true},
                 {"past it", 530, 520, 1, false},
                 {"away from it", 500, 490, 1, false}};
    for (const Case& k : cases) {
        // A hit leaves a threat on the creature, which would make the following misses look like
        // hits.
        c.threat = {0, 0, 0};
        Creature* got = HitCreature(500, 500, 1, k.tx, k.ty, k.tz);
        EXPECT_EQ(got == &c, k.hit) << k.what;
        EXPECT_EQ(c.threat.x != 0, k.hit) << k.what;
    }
    EXPECT_STREQ(Playing(c, 1), "Pain");
    // The same ray as in the first row, now with the switch off: it must find nothing. SetUp turns
    // the switch on again for the next test.
    g_switches.bAnimObj = 0;
    EXPECT_EQ(HitCreature(500, 500, 1, 500, 530, 1), nullptr);
}

TEST_F(Behaviour, KeyPointsMoveTheCreatureAndStartTheirAnimations) {
    TempDir dir; // no engine.ini: m_play_demo is 1, the timeline runs
    ResetTimeline();
    Creature& c = Put(0, kHunter, 0, 0);
    std::snprintf(c.kind->aggressionSounds[0], sizeof c.kind->aggressionSounds[0], "%s", "threat.wav");
    // A mark below 0, so that any call made during the test shows as a time of 0 or more.
    c.kind->lastSoundTime = -10;
    // The arguments are x, y, z, time and animation, so the three keys lie at times 0, 100 and
    // 200.
    InsertWaypoint(c.waypoints, MakeWaypoint(100, 100, 50, 0, "WalkLoop"));
    InsertWaypoint(c.waypoints, MakeWaypoint(200, 100, 50, 100, "ShowAggr"));
    InsertWaypoint(c.waypoints, MakeWaypoint(300, 100, 50, 200, "RunLoop"));
    // Halfway between the first two keys. Only the bounds 100 and 200 are checked for x, which
    // leaves the shape of the path between keys open.
    g_timelineClock = 50;
    UpdateCreature(c, 1.0f);
    EXPECT_GT(c.x, 100);
    EXPECT_LT(c.x, 200);
    EXPECT_FLOAT_EQ(c.z, 0) << "a walker stands on the ground, not at the key's height";
    EXPECT_STREQ(Playing(c, 0), "WalkLoop");
    EXPECT_EQ(c.kind->lastSoundTime, -10) << "walking keys make no call";
    g_timelineClock = 150;
    UpdateCreature(c, 1.0f);
    EXPECT_STREQ(Playing(c, 1), "ShowAggr") << "an action plays on channel 1";
    EXPECT_GE(c.kind->lastSoundTime, 0) << "the threat display calls through the positional player";
    // The action took channel 1, so the walk from the key before goes on beneath it on channel 0.
    EXPECT_STREQ(Playing(c, 0), "WalkLoop");
    // Past the last key, at 200, the creature stays at that key's x of 300 and plays its loop.
    g_timelineClock = 250;
    UpdateCreature(c, 1.0f);
    EXPECT_STREQ(Playing(c, 0), "RunLoop");
    EXPECT_FLOAT_EQ(c.x, 300);
}

} // namespace
