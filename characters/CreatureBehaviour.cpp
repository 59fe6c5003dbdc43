// Creature behaviour: key points, decisions of the walkers, movement and steering, the pick.
#include "characters/CreatureBehaviour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/Camera.h"
#include "characters/Timeline.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "sound/Sound.h"

// Drives a creature for one frame. UpdateCreature follows its timeline key points, or lets a
// walker choose a turn and an animation in Think before Move steps it, and then advances the
// animation. The two halves talk through the creature: Move leaves its avoidance turn in steering,
// and the next Think weakens its own turn by it. HitCreature feeds the same loop by writing a
// threat for Think to flee from. The random sequence and the ground lookup are shared by all
// creatures, so the order of calls affects what each one draws.
const char* const kIdleTable[kIdleAnimations] = {"WalkLoop",  "BreathLoop",  "ShowAggr",   "LookLeft",
                                                 "LookRight", "LookForward", "SniffGround"};

namespace {

constexpr float kDegrees = 57.29577951f;
constexpr float kPreyRange = 64;
constexpr float kEnemyRange = 32, kFleeRange = 64;

struct BehaviourState {
    unsigned random = 1;
    float (*ground)(float x, float y) = CTerrainDLL::GetAprZ;
};
BehaviourState s_behaviour;

// The zero vector stands for "no point", which is how Think clears a target or threat.
bool IsSet(const Vector3& p) {
    return p.x != 0 || p.y != 0 || p.z != 0;
}

// The larger of the two axis distances, so ranges are squares: (0, 0) to (3, 4) gives 4, not 5.
float Chebyshev(float ax, float ay, float bx, float by) {
    return std::max(std::fabs(ax - bx), std::fabs(ay - by));
}

bool Invalid(float d) {
    return d < -1000000.0f || !std::isfinite(d);
}

// The nearest other creature of the kind within the range (the lower slot wins ties).
const Creature* Nearest(const Creature& self, int kind, float range) {
    // A kind whose hunted or enemy name matched nothing carries -1 and finds nobody.
    if (kind < 0) return nullptr;
    const Creature* best = nullptr;
    float bestDistance = 10000;
    for (int i = 0; i < kMaxCreatures; ++i) {
        const Creature* o = GetCreature(i);
        if (!o || o == &self || !o->kind || o->kind->kindIndex != kind) continue;
        const float d = Chebyshev(self.x, self.y, o->x, o->y);
        if (d < range && d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

// The turn toward a direction (degrees), with the case's message for a bad direction.
float TurnToward(float direction, float heading, const char* badMessage) {
    if (Invalid(direction - heading)) ConsolePrintf("%s", badMessage);
    return AngleDifference(direction, heading);
}

void StartByName(Creature& c, const char* name) {
    c.kind->StartAnimation(c.anim, name, std::strstr(name, "Loop") ? 0 : 1);
}

// Walking kinds' ground height; flying and swimming kinds keep their own levels.
float GroundZ(float x, float y) {
    return s_behaviour.ground(x, y);
}

// What lies reach ahead at angle a off the heading: an obstacle value, or how far the ground
// there is from the creature's reference height.
float Probe(const Creature& c, float a, float reach, bool map) {
    // Heading 0 faces -y, so 90 degrees come off before cos and sin; DirectionOf adds the same 90.
    const float h = (c.heading + a - 90.0f) / kDegrees;
    const float px = c.x + std::cos(h) * reach, py = c.y + std::sin(h) * reach;
    return map ? ObstacleValue(px, py) : std::fabs(GroundZ(px, py) - c.baseHeight);
}

void FollowKeyPoints(Creature& c) {
    int key = 0;
    const Vector3 p = ProcessKeyPoints(c.waypoints, g_timelineClock, &c.heading, &c.pitch, &c.roll, &key);
    c.x = p.x;
    c.y = p.y;
    // Flyers and swimmers take the key's own height, while walkers are put on the ground whatever
    // the key says.
    c.z = c.kind->lifeLevel != 0 ? p.z : GroundZ(p.x, p.y);
    const char* name = c.waypoints[key].animation;
    // Starts an animation only when the key or its name changes, otherwise it would restart each
    // frame. An empty name leaves the running animation alone but is still remembered.
    if (key != c.lastKeyIndex || std::strcmp(name, c.lastKeyAnimation) != 0) {
        if (name[0]) StartByName(c, name);
        // The movie's creatures call as they show themselves: a threat display or a flinch on
        // the timeline sounds like one in free play (the positional player leaves out far ones).
        if (!std::strcmp(name, "ShowAggr")) PlayRandomSound(*c.kind, c.kind->aggressionSounds, c.x, c.y, c.z);
        if (!std::strcmp(name, "Pain")) PlayRandomSound(*c.kind, c.kind->sounds, c.x, c.y, c.z);
        std::snprintf(c.lastKeyAnimation, sizeof c.lastKeyAnimation, "%s", name);
        c.lastKeyIndex = key;
    }
    // A sparse trace of the walk beside the camera's, for checking played paths afterwards.
    const int mark = int(g_timelineClock / 50);
    if (TimelinePlaying() && mark != c.lastTraceMark) {
        c.lastTraceMark = mark;
        LogPrintf("Timeline %.1f creature %d at %.2f %.2f %.2f, key %d", double(g_timelineClock),
                  CreatureSlot(&c), double(c.x), double(c.y), double(c.z), key);
    }
}

} // namespace

void SetCreatureGround(float (*height)(float x, float y)) {
    s_behaviour.ground = height ? height : CTerrainDLL::GetAprZ;
}

int CreatureRandom() {
    // Unsigned arithmetic makes the overflow a defined wrap. Seed 1 becomes 1103527590, whose bits
    // 16 to 30 give 16838.
    s_behaviour.random = s_behaviour.random * 1103515245u + 12345u;
    return int((s_behaviour.random >> 16) & 0x7FFF);
}

void SeedCreatureRandom(unsigned seed) {
    s_behaviour.random = seed;
}

float DirectionOf(float dx, float dy) {
    return std::atan2(dy, dx) * kDegrees + 90.0f;
}

void Think(Creature& c, float dt) {
    Orb_AnimMesh& kind = *c.kind;
    c.decisionTimer += dt;
    if (c.decisionTimer > 48) c.decisionTimer = 0;
    // While stopped the timer is parked just under the limit, so no decision is made, yet one
    // follows soon after time runs again.
    if (dt == 0) c.decisionTimer = 47;
    const bool decide = c.decisionTimer == 0;

    const Creature* prey = Nearest(c, kind.huntedKind, kPreyRange);
    if (prey) {
        c.target.x = prey->x;
        c.target.y = prey->y;
    } else {
        c.target = {0, 0, 0};
    }
    // An enemy is noticed within 32, but a threat already held lasts until it is more than 64
    // away, so flight does not flicker at the edge.
    const float range = IsSet(c.threat) ? kFleeRange : kEnemyRange;
    if (const Creature* enemy = Nearest(c, kind.enemyKind, range)) {
        c.threat.x = enemy->x;
        c.threat.y = enemy->y;
    }
    if (IsSet(c.threat) && Chebyshev(c.x, c.y, c.threat.x, c.threat.y) > range) c.threat = {0, 0, 0};

    c.huntTimer += dt * 0.04f;
    // With prey in range, the timer climbs from -10 to 0 at rest and from 0 to 10 hunting, about
    // 250 units of dt each. Fleeing and idling cap it at 0, so a rested creature can hunt as soon
    // as prey appears.
    if (c.huntTimer > 10) c.huntTimer = -10;

    float t;
    if (IsSet(c.threat)) {
        if (c.huntTimer > 0) c.huntTimer = 0;
        t = TurnToward(DirectionOf(c.threat.x - c.x, c.threat.y - c.y) + 180, c.heading,
                       "CompareAngels: bad_point: invalid value");
        if (decide) kind.StartAnimation(c.anim, "RunLoop", 0);
    } else if (IsSet(c.target) && c.huntTimer > 0) {
        t = TurnToward(DirectionOf(c.target.x - c.x, c.target.y - c.y), c.heading,
                       "CompareAngels: good_point: invalid value");
        if (decide) {
            const float d = Chebyshev(c.x, c.y, c.target.x, c.target.y);
            // At distance 20 a turn of 30 degrees gives RunLoop, but one of 120 gives WalkLoop, so
            // it comes round before running.
            const char* name = d < 6 ? "ShowAggr" : (d < 12 || std::fabs(t) > 90) ? "WalkLoop" : "RunLoop";
            kind.StartAnimation(c.anim, name, 0);
        }
    } else {
        if (c.huntTimer > 0) c.huntTimer = 0;
        t = TurnToward(DirectionOf(c.home.x - c.x, c.home.y - c.y), c.heading,
                       "CompareAngels: def_point: invalid value") /
            6;
        if (decide) {
            // A draw of 16384 gives about 3.5 and picks LookLeft; the small subtraction keeps the
            // top draw, 32767, at index 6.
            const int k = int(float(CreatureRandom()) / 32767.0f * 7 - 0.0001f);
            const char* name = kIdleTable[k < 0 ? 0 : k > 6 ? 6 : k];
            StartByName(c, name);
            if (std::strcmp(name, "ShowAggr") == 0)
                PlayRandomSound(kind, kind.aggressionSounds, c.x, c.y, c.z);
        }
    }
    // Steering is left from the previous Move: at full avoidance only 0.1 of the 1.1 remains, so
    // obstacles outweigh the goal. With steering 0, speed 5, dt 1 and t 64 the heading turns 1.1
    // degrees.
    c.heading += (1.1f - std::fabs(c.steering)) * (c.anim.speed * 0.2f) * (dt * t * 0.015625f);
}

void Move(Creature& c, float dt) {
    const float v = c.anim.speed;
    const Orb_AnimMesh& kind = *c.kind;
    const float h = (c.heading - 90.0f) / kDegrees;
    c.x += dt * std::cos(h) * v * 0.01f;
    c.y += v * std::sin(h) * dt * 0.01f;
    if (kind.lifeLevel > 0)
        c.z = std::max(g_waterLevel + kind.radius * 6 + 12, GroundZ(c.x, c.y) + 8);
    else if (kind.lifeLevel < 0)
        c.z = g_waterLevel - 1;
    else
        c.z = GroundZ(c.x, c.y);

    // Faster creatures look farther ahead. Sensitivity divides here, so it must not be 0; LoadKind
    // refuses such a kind.
    const float e = (v / 6 + 3.5f) / kind.sensitivity;
    const float g = Probe(c, 20, 1.2f * e, false), hr = Probe(c, -20, 1.2f * e, false);
    const float l = Probe(c, 0, 1.2f * e, false);
    const float o = Probe(c, 10, e, true), r = Probe(c, -10, e, true), f = Probe(c, 0, e, true);
    // Positive turns toward the +angle side, away from the worse -angle side, and trouble straight
    // ahead amplifies it. With f and r at 1, o at 0 and level ground this is 1.7, clamped to 1
    // below.
    float s = (0.7f * f + 1) * (r - o) + (hr - g) * (0.7f * l + 1);
    // When the sides balance and the ground ahead is no better, a fixed turn breaks the tie;
    // equality counts, so level ground turns it too.
    if (s == 0 && hr <= l && g <= l) c.heading += v * 0.2f * dt * 2;
    s = std::clamp(s, -1.0f, 1.0f);
    c.steering = s;
    c.heading += s * kind.sensitivity * dt * 0.5555556f * (v * 0.2f);
}

void UpdateCreature(Creature& c, float dt) {
    if (!c.kind) return;
    if (TimelineModeOn() && c.waypoints.Count() > 0) {
        FollowKeyPoints(c);
    } else if (g_switches.bShowGround) {
        if (c.kind->lifeLevel == 0) Think(c, dt);
        Move(c, dt);
    } else {
        c.z = GroundZ(c.x, c.y);
        c.heading = 0;
    }
    // One step is enough only while a frame turns the heading by less than a full circle.
    if (c.heading >= 360) c.heading -= 360;
    if (c.heading <= -360) c.heading += 360;
    c.kind->UpdateAnimations(c.anim, dt);
}

void PlayRandomSound(Orb_AnimMesh& kind, const char (*sounds)[128], float x, float y, float z) {
    int count = 0;
    while (count < Orb_AnimMesh::kSoundSlots && sounds[count][0]) ++count;
    const float now = float(g_frameClock.seconds);
    // The time belongs to the kind, so its pain and aggression calls silence each other. Returning
    // here also leaves the random sequence untouched.
    if (count == 0 || now - kind.lastSoundTime < 1.0f) return;
    // With four sounds the draw spans 0 to 4 and 4 is clamped to 3, so the last sound comes up
    // about twice as often as each other one.
    int k = int(float(CreatureRandom()) / 32767.0f * (float(count) + 0.9999f));
    if (k > count - 1) k = count - 1;
    PlaySound3D(sounds[k], x, y, z);
    kind.lastSoundTime = now;
}

// Tests a ray against a sphere of a third of the kind's radius, centred at its height above the
// creature. The end point gives only the direction, not a limit, and the first slot hit wins, not
// the nearest creature.
Creature* HitCreature(float fx, float fy, float fz, float tx, float ty, float tz) {
    if (!g_switches.bAnimObj) return nullptr;
    Vector3 u{tx - fx, ty - fy, tz - fz};
    const float length = Length(u);
    if (length <= 0) return nullptr;
    u *= 1.0f / length;
    for (int i = 0; i < kMaxCreatures; ++i) {
        Creature* c = GetCreature(i);
        if (!c || !c->kind) continue;
        const Vector3 m{c->x - fx, c->y - fy, c->z + c->kind->height - fz};
        const float r = c->kind->radius / 3, p = Dot(u, m);
        const float under = r * r - (Dot(m, m) - p * p);
        // A negative value means the ray misses; an entry point at or behind the start is refused
        // too. With r 1, a centre 10 along and 0.6 aside, under is 0.64 and the entry lies at 9.2.
        if (under < 0 || p - std::sqrt(under) <= 0) continue;
        // The shooter's place becomes the threat, so a walker runs from the camera at its next
        // Think, unless it is already beyond the flight range.
        c->threat.x = g_camera.x;
        c->threat.y = g_camera.y;
        c->kind->StartAnimation(c->anim, "Pain", 1);
        PlayRandomSound(*c->kind, c->kind->sounds, c->x, c->y, c->z);
        return c;
    }
    return nullptr;
}

void DrawSelectionMarkers(const Creature& c) {
    const float r = c.kind->radius * (2.0f / 3.0f);
    const float side = (c.heading) / kDegrees; // across the body: the heading's own x axis
    const float sx = std::cos(side) * r, sy = std::sin(side) * r;
    // Saves the texture switch and the colour, which glPopAttrib restores for whatever is drawn
    // next.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 0, 0);
    GLUquadric* q = gluNewQuadric();
    for (int s = -1; s <= 1; s += 2) {
        glPushMatrix();
        glTranslatef(c.x + float(s) * sx, c.y + float(s) * sy, c.z + c.kind->height);
        gluSphere(q, 0.125, 8, 8);
        glPopMatrix();
    }
    gluDeleteQuadric(q);
    glPopAttrib();
}
