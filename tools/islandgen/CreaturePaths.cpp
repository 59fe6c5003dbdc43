// Creature rosters and key-point paths, placed along the fly-through's camera route.
#include "tools/islandgen/CreaturePaths.h"

#include <algorithm>
#include <cmath>

#include "tools/islandgen/CameraPaths.h"

namespace {

constexpr float kPi = 3.14159265f;
// Control points at a third of each chord: a straight run of keys is travelled at an even
// speed, so the walk's feet stay planted (the editor's curve value is stored minus 0.25).
constexpr float kEvenCurve = 1.0f / 3.0f - 0.25f;
constexpr float kKeySpacing = 8.0f; // walking keys this far apart
constexpr float kDry = kIslandWaterLevel + 0.4f;

Vector3 Flat(Vector3 v) {
    v.z = 0;
    return v;
}

// Heading of the program for a direction: atan2 in degrees plus 90.
float HeadingOf(Vector3 d) {
    return std::atan2(d.y, d.x) * 180.0f / kPi + 90.0f;
}

struct Planner {
    const IslandShape& ground;
    std::vector<Vector3> route; // camera position at every clock step
    Vector3 summit;

    float Z(float x, float y) const { return GroundHeight(ground, x, y); }
    Vector3 Camera(int t) const { return route[size_t(std::clamp(t, 0, int(route.size()) - 1))]; }
    Vector3 Travel(int t) const { return Normalized(Flat(Camera(t + 10) - Camera(t - 10))); }
    Vector3 Inland(Vector3 p) const { return Normalized(Flat(summit - p)); }

    // Dry and gentle along the straight line a-b.
    bool Walkable(Vector3 a, Vector3 b) const {
        const int n = int(Length(Flat(b - a)) / 2) + 1;
        float last = Z(a.x, a.y);
        for (int i = 0; i <= n; i++) {
            const Vector3 p = a + (b - a) * (float(i) / float(n));
            const float z = Z(p.x, p.y);
            if (z < kDry || p.x < 8 || p.y < 8 || p.x > 1016 || p.y > 1016) return false;
            if (i > 0 && std::fabs(z - last) > 1.6f) return false; // too steep to walk
            last = z;
        }
        return true;
    }
    bool Deep(Vector3 p, float depth) const {
        return p.x > 8 && p.y > 8 && p.x < 1016 && p.y < 1016 && Z(p.x, p.y) < kIslandWaterLevel - depth;
    }
};

// Builds one creature's timed keys.
struct PathBuilder {
    const Planner& plan;
    float speed; // units per clock step while walking
    bool onGround;
    float height = 0; // path height for flyers and swimmers
    std::vector<Waypoint> keys = {};
    Vector3 at = {};
    float t = 0;

    void Key(const char* name) {
        const float z = onGround ? plan.Z(at.x, at.y) : height;
        Waypoint w = MakeWaypoint(at.x, at.y, z, t, name);
        w.curve = kEvenCurve;
        keys.push_back(w);
    }
    // Stays, playing `name`, for `steps`.
    void Hold(const char* name, float steps) {
        Key(name);
        t += steps;
    }
    // Goes straight to `to` at the speed with `loop` playing, keys every few units, and arrives
    // with `arrive` (a standing loop, so the feet do not walk on the spot).
    void GoTo(Vector3 to, const char* loop, const char* arrive, float moveSpeed = -1) {
        const float v = moveSpeed > 0 ? moveSpeed : speed;
        const Vector3 from = at;
        const float dist = Length(Flat(to - from));
        const int n = std::max(1, int(dist / kKeySpacing));
        for (int i = 0; i < n; i++) {
            at = from + (to - from) * (float(i) / float(n));
            Key(loop);
            t += dist / float(n) / v;
        }
        at = to;
        Key(arrive);
    }
};

// Moves p along dir (in steps of 2) until ok(p), at most `limit` units; false when none is.
template <class Ok> bool Seek(Vector3& p, Vector3 dir, float limit, Ok ok) {
    for (float d = 0; d <= limit; d += 2) {
        const Vector3 q = p + dir * d;
        if (ok(q)) {
            p = q;
            return true;
        }
    }
    return false;
}

PlacedCreature Finish(CreatureKind kind, PathBuilder& b, Vector3 first, float heading) {
    PlacedCreature c{kind, first.x, first.y, heading, b.keys};
    if (!b.keys.empty() && b.keys.size() > 1)
        c.heading = HeadingOf(Vector3{b.keys[1].x - b.keys[0].x, b.keys[1].y - b.keys[0].y, 0});
    return c;
}

// A walker that comes along a straight line towards the camera, stops near the route at `meet`
// to play `show`, then walks on. False when no walkable line was found near the route.
bool WalkerMeetsCamera(const Planner& p, CreatureKind kind, float speed, int meet, float inland, float before,
                       float after, const char* show, PlacedCreature* out) {
    const Vector3 travel = p.Travel(meet);
    for (float off = inland; off < inland + 40; off += 4) {
        Vector3 m = p.Camera(meet + 40);
        m = m + p.Inland(m) * off;
        const Vector3 s = m + travel * (speed * before), e = m - travel * (speed * after);
        if (!p.Walkable(s, m) || !p.Walkable(m, e)) continue;
        PathBuilder b{p, speed, true};
        b.at = s;
        b.t = 0;
        b.GoTo(m, "WalkLoop", "BreathLoop");
        b.t = std::max(b.t, float(meet));
        b.Hold("BreathLoop", 2);
        b.Hold(show, 70);
        b.GoTo(e, "WalkLoop", "BreathLoop");
        b.t += 20;
        b.Hold("SniffGround", 1);
        *out = Finish(kind, b, s, 0);
        return true;
    }
    return false;
}

void PlanMovie(const Planner& p, const KindSpeeds& sp, CreatureLevel& level) {
    PlacedCreature c;
    // T-Rex on the beach, walking towards the camera and roaring as it passes.
    if (WalkerMeetsCamera(p, kRex, sp.walk[kRex], 520, 10, 480, 900, "ShowAggr", &c))
        level.creatures.push_back(c);

    // Swimmer in the bay off the beach, swimming against the camera's direction.
    {
        const int meet = 880;
        const Vector3 travel = p.Travel(meet);
        Vector3 q = p.Camera(meet + 60);
        const Vector3 out = -p.Inland(q);
        if (Seek(q, out, 120, [&](Vector3 v) { return p.Deep(v + out * 6, 2.5f); })) {
            q = q + out * 8;
            PathBuilder b{p, sp.walk[kSwimmer], false};
            b.height = kIslandWaterLevel - 1;
            const float speed = sp.walk[kSwimmer];
            Vector3 start = q + travel * (speed * meet);
            b.at = start;
            // Keys every few units, each pushed out to deep water.
            const int n = 24;
            const Vector3 end = q - travel * (speed * (3500 - meet));
            bool ok = true;
            for (int i = 0; i <= n && ok; i++) {
                Vector3 k = start + (end - start) * (float(i) / float(n));
                ok = Seek(k, out, 80, [&](Vector3 v) { return p.Deep(v, 2.0f); });
                if (!ok) break;
                if (i > 0) b.t += Length(Flat(k - b.at)) / speed;
                b.at = k;
                b.Key("SwimLoop");
            }
            if (ok) level.creatures.push_back(Finish(kSwimmer, b, Vector3{b.keys[0].x, b.keys[0].y, 0}, 0));
        }
    }

    // Brachiosaur herd on the lagoon's inland shore, walking slowly beside the route: the first
    // three walkable places, each apart from the others, beside the camera's pass.
    {
        const float speed = sp.walk[kBrachiosaur];
        std::vector<Vector3> herd;
        for (int meet = 1330; meet <= 1450 && herd.size() < 3; meet += 20)
            for (float dist = 26; dist <= 70 && herd.size() < 3; dist += 6)
                for (float side : {1.0f, -1.0f}) {
                    const Vector3 travel = p.Travel(meet);
                    const Vector3 across{-travel.y, travel.x, 0};
                    const Vector3 base = p.Camera(meet) + across * (side * dist);
                    const Vector3 dest = base + travel * (speed * 650);
                    bool apart = true;
                    for (const Vector3& h : herd) apart = apart && Length(Flat(h - base)) > 10;
                    if (!apart || herd.size() >= 3 || !p.Walkable(base, dest)) continue;
                    herd.push_back(base);
                    const int i = int(herd.size()) - 1;
                    PathBuilder b{p, speed, true};
                    b.at = base;
                    b.Hold("BreathLoop", 650 + 40 * float(i));
                    b.Hold("SniffGround", 60);
                    b.GoTo(dest, "WalkLoop", "BreathLoop");
                    b.t += 30;
                    b.Hold(i == 1 ? "LookLeft" : "LookRight", 200);
                    b.Hold("SniffGround", 1);
                    level.creatures.push_back(Finish(kBrachiosaur, b, base, 0));
                }
    }

    // Raptors on the slope above the lagoon, running across the camera's climb.
    {
        const int meet = 1640;
        const Vector3 travel = p.Travel(meet);
        const Vector3 across{-travel.y, travel.x, 0};
        for (int i = 0; i < 2; i++) {
            const Vector3 m = p.Camera(meet) + travel * (14 + 6 * float(i));
            const Vector3 s = m + across * (14 + 4 * float(i)), e = m - across * (22 + 4 * float(i));
            if (!p.Walkable(s, m) || !p.Walkable(m, e)) continue;
            PathBuilder b{p, sp.walk[kRaptor], true};
            b.at = s;
            b.Hold("BreathLoop", 1200);
            b.Hold("LookLeft", 120);
            const float run = sp.run[kRaptor];
            b.t = std::max(b.t, float(meet) - Length(Flat(m - s)) / run - 10 * float(i));
            b.GoTo(m, "RunLoop", "RunLoop", run);
            b.GoTo(e, "RunLoop", "BreathLoop", run);
            b.t += 10;
            b.Hold("ShowAggr", 1);
            level.creatures.push_back(Finish(kRaptor, b, s, 0));
        }
    }

    // Two flyers circling above the crater.
    for (int i = 0; i < 2; i++) {
        const float r = 46 + 8 * float(i), h = p.summit.z + 20 + 6 * float(i);
        const float speed = sp.walk[kFlyer];
        PathBuilder b{p, speed, false};
        b.height = h;
        const int perCircle = 16;
        const float step = 2 * kPi * r / float(perCircle);
        for (int k = 0; b.t < 3600; k++) {
            const float a = (i ? kPi : 0) + (i ? -1.0f : 1.0f) * 2 * kPi * float(k) / float(perCircle);
            b.at = p.summit + Vector3{std::cos(a) * r, std::sin(a) * r, 0};
            b.at.z = 0;
            b.Key("FlyLoop");
            b.t += step / speed;
        }
        level.creatures.push_back(Finish(kFlyer, b, b.at, 0));
    }
}

// T-Rexes in front of the camera's first stretch (the shader demos load only the T-Rex).
void PlanShowcase(const Planner& p, const KindSpeeds& sp, CreatureLevel& level) {
    const int meets[] = {150, 330, 520};
    for (int meet : meets) {
        PlacedCreature c;
        if (WalkerMeetsCamera(p, kRex, sp.walk[kRex], meet, 4, 120, 200, "ShowAggr", &c))
            level.creatures.push_back(c);
    }
}

// Free creatures for the walk: near the start on the south beach, the lagoon and the crater.
void PlanInteractive(const Planner& p, CreatureLevel& level) {
    struct Want {
        CreatureKind kind;
        Vector3 near;
        bool water;
    };
    const Vector3 start{492, 240, 0};
    const Vector3 lagoon = p.Camera(1250);
    // The hunters start within reach of their prey (64 units), so a walk shows a hunt: the
    // raptors by the lagoon's herd, the T-Rex beside a Brachiosaur near the start.
    const Want wants[] = {{kRex, start + Vector3{-25, 45, 0}, false},
                          {kBrachiosaur, lagoon, false},
                          {kBrachiosaur, lagoon + Vector3{12, 8, 0}, false},
                          {kRaptor, lagoon + Vector3{40, -25, 0}, false},
                          {kRaptor, lagoon + Vector3{46, -19, 0}, false},
                          {kFlyer, p.summit, false},
                          {kSwimmer, start + Vector3{0, -40, 0}, true},
                          {kBrachiosaur, start + Vector3{-55, 80, 0}, false}};
    for (const Want& w : wants) {
        // Spiral outwards from the wanted place to the first fitting spot.
        for (float r = 0; r < 200; r += 3) {
            const float a = r * 0.37f;
            const Vector3 q = w.near + Vector3{std::cos(a) * r, std::sin(a) * r, 0};
            const bool fits =
                w.water ? p.Deep(q, 3) : (w.kind == kFlyer || p.Walkable(q, q + Vector3{6, 6, 0}));
            if (!fits) continue;
            level.creatures.push_back({w.kind, q.x, q.y, HeadingOf(Flat(start - q)), {}});
            break;
        }
    }
}

} // namespace

float GroundHeight(const IslandShape& g, float x, float y) {
    const int n = g.size - 1;
    x = std::clamp(x, 0.0f, float(n) - 0.001f);
    y = std::clamp(y, 0.0f, float(n) - 0.001f);
    const int ix = int(x), iy = int(y);
    const float fx = x - float(ix), fy = y - float(iy);
    return (g.At(ix, iy) * (1 - fx) + g.At(ix + 1, iy) * fx) * (1 - fy) +
           (g.At(ix, iy + 1) * (1 - fx) + g.At(ix + 1, iy + 1) * fx) * fy;
}

std::vector<CreatureLevel> PlanCreatureLevels(const IslandShape& ground, uint32_t seed,
                                              const KindSpeeds& speeds) {
    Planner p{ground, FlyThroughRoute(seed, 1.0f), {}};
    p.summit.z = -1e9f;
    for (int y = 0; y < ground.size; y += 2)
        for (int x = 0; x < ground.size; x += 2)
            if (ground.At(x, y) > p.summit.z) p.summit = {float(x), float(y), ground.At(x, y)};
    std::vector<CreatureLevel> levels(kDemoLevels);
    PlanInteractive(p, levels[0]);
    PlanMovie(p, speeds, levels[1]);
    for (int mode = 2; mode < kDemoLevels; mode++) PlanShowcase(p, speeds, levels[size_t(mode)]);
    return levels;
}
