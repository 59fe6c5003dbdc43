// Creature rosters and key-point paths: the movie's cast at the island's sites.
#include "tools/islandgen/CreaturePaths.h"

#include <algorithm>
#include <cmath>

#include "tools/islandgen/ObjectSites.h"

namespace {

constexpr float kPi = 3.14159265f;
// Control points at a third of each chord: a straight run of keys is travelled at an even
// speed, so the walk's feet stay planted (the editor's curve value is stored minus 0.25).
constexpr float kEvenCurve = 1.0f / 3.0f - 0.25f;
constexpr float kKeySpacing = 8.0f; // walking keys this far apart
constexpr float kDry = kIslandWaterLevel + 0.4f;
constexpr float kMovieEnd = 3500;
constexpr float kSouth = -kPi / 2; // bearing of the south beach from the summit

Vector3 Flat(Vector3 v) {
    v.z = 0;
    return v;
}

// Heading of the program for a direction: atan2 in degrees plus 90.
float HeadingOf(Vector3 d) {
    return std::atan2(d.y, d.x) * 180.0f / kPi + 90.0f;
}

Vector3 Bearing(float a) {
    return {std::cos(a), std::sin(a), 0};
}

bool OnMap(Vector3 p) {
    return p.x > 8 && p.y > 8 && p.x < 1016 && p.y < 1016;
}

// Distance from the summit to the outermost dry ground along a bearing.
float ShoreRadius(const IslandShape& g, Vector3 summit, float bearing) {
    for (float r = 500; r > 40; r -= 1) {
        const Vector3 p = summit + Bearing(bearing) * r;
        if (OnMap(p) && GroundHeight(g, p.x, p.y) > kDry) return r;
    }
    return 300;
}

// The shore radius smoothed over a few degrees, so a path along it does not zig-zag.
float SmoothShore(const IslandShape& g, Vector3 summit, float bearing) {
    float sum = 0;
    for (int k = -4; k <= 4; k++) sum += ShoreRadius(g, summit, bearing + 0.008f * float(k));
    return sum / 9;
}

struct Planner {
    const IslandShape& ground;
    const MovieSites& sites;
    const KindSpeeds& speeds;

    float Z(float x, float y) const { return GroundHeight(ground, x, y); }
    // Dry and gentle along the straight line a-b.
    bool Walkable(Vector3 a, Vector3 b) const {
        const int n = int(Length(Flat(b - a)) / 2) + 1;
        float last = Z(a.x, a.y);
        for (int i = 0; i <= n; i++) {
            const Vector3 p = a + (b - a) * (float(i) / float(n));
            const float z = Z(p.x, p.y);
            if (z < kDry || !OnMap(p)) return false;
            if (i > 0 && std::fabs(z - last) > 1.6f) return false; // too steep to walk
            last = z;
        }
        return true;
    }
    bool Deep(Vector3 p, float depth) const { return OnMap(p) && Z(p.x, p.y) < kIslandWaterLevel - depth; }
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
    // Goes straight to `to` with `loop` playing, keys every few units, and arrives with `arrive`
    // (a standing loop, so the feet do not walk on the spot).
    void GoTo(Vector3 to, const char* loop, const char* arrive, float moveSpeed = -1) {
        Along({to}, loop, moveSpeed);
        Key(arrive);
    }
    // Walks the polyline `points` with `loop` playing; the last key is left to the caller.
    void Along(const std::vector<Vector3>& points, const char* loop, float moveSpeed = -1) {
        const float v = moveSpeed > 0 ? moveSpeed : speed;
        for (const Vector3& to : points) {
            const Vector3 from = at;
            const float dist = Length(Flat(to - from));
            const int n = std::max(1, int(dist / kKeySpacing));
            for (int i = 0; i < n; i++) {
                at = from + (to - from) * (float(i) / float(n));
                Key(loop);
                t += dist / float(n) / v;
            }
            at = to;
        }
    }
};

PlacedCreature Finish(CreatureKind kind, const PathBuilder& b) {
    PlacedCreature c{kind, b.keys[0].x, b.keys[0].y, 0, b.keys};
    if (b.keys.size() > 1)
        c.heading = HeadingOf(Vector3{b.keys[1].x - b.keys[0].x, b.keys[1].y - b.keys[0].y, 0});
    return c;
}

// The beach line from arc position s0 to s1, a point every few units.
std::vector<Vector3> BeachLine(const Planner& p, float s0, float s1, float out) {
    std::vector<Vector3> line;
    const int n = std::max(1, int(std::fabs(s1 - s0) / 4));
    for (int i = 1; i <= n; i++)
        line.push_back(BeachPoint(p.ground, p.sites, s0 + (s1 - s0) * float(i) / float(n), out));
    return line;
}

// A T-Rex on the beach: walks west along it, stops to roar at the given times, rests, and walks
// back east for the movie's last pass.
PlacedCreature BeachRex(const Planner& p, float start, float out, std::vector<float> roars, float rest,
                        float back, float backRoar) {
    const float v = p.speeds.walk[kRex];
    PathBuilder b{p, v, true};
    b.at = BeachPoint(p.ground, p.sites, start, out);
    float s = start;
    for (float roar : roars) {
        // Walk until the roar, then stand and call (the walk sets the time: a key stretched in
        // time would slide the feet).
        const float to = s - v * std::max(0.0f, roar - b.t);
        b.Along(BeachLine(p, s, to, out), "WalkLoop");
        s = to;
        b.Hold("BreathLoop", 4);
        b.Hold("ShowAggr", 80);
    }
    const float to = s - v * std::max(0.0f, rest - b.t);
    b.Along(BeachLine(p, s, to, out), "WalkLoop");
    s = to;
    b.Hold("BreathLoop", 300);
    b.Hold("SniffGround", 90);
    b.Hold("LookLeft", 120);
    b.t = std::max(b.t, back);
    b.Hold("BreathLoop", 2);
    const float mid = s + v * (backRoar - b.t);
    b.Along(BeachLine(p, s, mid, out), "WalkLoop");
    b.Hold("BreathLoop", 4);
    b.Hold("ShowAggr", 80);
    b.Along(BeachLine(p, mid, mid + v * (kMovieEnd + 40 - b.t), out), "WalkLoop");
    b.Key("BreathLoop");
    return Finish(kRex, b);
}

// The swimmer: along the bay off the south beach and back.
bool Swimmer(const Planner& p, PlacedCreature* out) {
    const float v = p.speeds.walk[kSwimmer];
    PathBuilder b{p, v, false};
    b.height = kIslandWaterLevel - 1;
    // Off the beach in water at least 2.5 deep along the whole line.
    float offshore = 0;
    for (float o = 16; o < 90 && offshore == 0; o += 2) {
        bool deep = true;
        for (float s = -90; s <= 90 && deep; s += 6) deep = p.Deep(BeachPoint(p.ground, p.sites, s, o), 2.5f);
        if (deep) offshore = o;
    }
    if (offshore == 0) return false;
    const float o = offshore + 4;
    b.at = BeachPoint(p.ground, p.sites, -90, o);
    b.Key("SwimLoop");
    const float turn = -90 + v * 1400;
    b.Along(BeachLine(p, -90, turn, o), "SwimLoop");
    b.Along(BeachLine(p, turn, turn - v * (kMovieEnd + 40 - b.t), o + 6), "SwimLoop");
    b.Key("SwimLoop");
    *out = Finish(kSwimmer, b);
    return true;
}

void PlanMovie(const Planner& p, CreatureLevel& level) {
    // The T-Rexes: the lead roars when the camera first closes in and again at the showcase's
    // end; the second follows a little inland and roars between.
    level.creatures.push_back(BeachRex(p, 26, 0, {300, 560}, 900, 2560, 2860));
    level.creatures.push_back(BeachRex(p, 44, -7, {430}, 900, 2600, 2960));

    PlacedCreature swimmer;
    if (Swimmer(p, &swimmer)) level.creatures.push_back(swimmer);

    // The herd on the lagoon's inland shore, walking slowly along it while the camera comes
    // over the water; the last one bellows.
    const MovieSites& s = p.sites;
    const Vector3 across{-s.lagoonOut.y, s.lagoonOut.x, 0};
    const float bv = p.speeds.walk[kBrachiosaur];
    for (int i = 0; i < 3; i++) {
        const float side = float(i - 1) * 14, back = (i == 1 ? 8.0f : 0.0f);
        Vector3 a = s.herd + across * side - s.lagoonOut * back;
        Vector3 e = a + across * (bv * 420);
        // Walk where the shore allows: inland until dry and gentle.
        for (int k = 0; k < 20 && !p.Walkable(a, e); k++) a = a - s.lagoonOut * 2, e = e - s.lagoonOut * 2;
        PathBuilder b{p, bv, true};
        b.at = a;
        b.Hold("BreathLoop", 700 + 40 * float(i));
        b.Hold(i == 1 ? "LookLeft" : "SniffGround", 80);
        b.GoTo(e, "WalkLoop", "BreathLoop");
        b.t = std::max(b.t, 1300.0f);
        b.Hold(i == 2 ? "ShowAggr" : "LookRight", 200);
        b.Hold("SniffGround", 1);
        level.creatures.push_back(Finish(kBrachiosaur, b));
    }

    // Raptors dashing along the shore in front of the herd, across the camera's view, and
    // hissing at the end of their run.
    for (int i = 0; i < 2; i++) {
        Vector3 m = s.herd + s.lagoonOut * (4 - 5 * float(i));
        Vector3 a = m - across * (16 + 3 * float(i)), e = m + across * (14 + 3 * float(i));
        for (int k = 0; k < 20 && !p.Walkable(a, e); k++)
            m = m - s.lagoonOut * 2, a = a - s.lagoonOut * 2, e = e - s.lagoonOut * 2;
        if (!p.Walkable(a, e)) continue;
        const float run = p.speeds.run[kRaptor];
        PathBuilder b{p, p.speeds.walk[kRaptor], true};
        b.at = a;
        b.Hold("BreathLoop", 1290 - Length(Flat(m - a)) / run - 14 * float(i));
        b.GoTo(e, "RunLoop", "BreathLoop", run);
        b.t += 6;
        b.Hold("ShowAggr", 1);
        level.creatures.push_back(Finish(kRaptor, b));
    }

    // Two flyers circling above the crater (their calls are set where the camera passes).
    for (int i = 0; i < 2; i++) {
        const float r = 46 + 8 * float(i), h = s.summit.z + 20 + 6 * float(i);
        const float v = p.speeds.walk[kFlyer];
        PathBuilder b{p, v, false};
        b.height = h;
        const int perCircle = 16;
        const float step = 2 * kPi * r / float(perCircle);
        for (int k = 0; b.t < kMovieEnd + 100; k++) {
            const float a = (i ? kPi : 0) + (i ? -1.0f : 1.0f) * 2 * kPi * float(k) / float(perCircle);
            b.at = s.crater + Vector3{std::cos(a) * r, std::sin(a) * r, 0};
            b.Key("FlyLoop");
            b.t += step / v;
        }
        level.creatures.push_back(Finish(kFlyer, b));
    }
}

// Free creatures for the walk: near the start on the south beach, the lagoon and the crater.
void PlanInteractive(const Planner& p, CreatureLevel& level) {
    struct Want {
        CreatureKind kind;
        Vector3 near;
        bool water;
    };
    const MovieSites& s = p.sites;
    const Vector3 start = s.beach;
    // The hunters start within reach of their prey (64 units), so a walk shows a hunt: the
    // raptors by the lagoon's herd, the T-Rex beside a Brachiosaur near the start.
    const Want wants[] = {{kRex, start + Vector3{-25, 55, 0}, false},
                          {kBrachiosaur, s.herd, false},
                          {kBrachiosaur, s.herd + Vector3{12, 8, 0}, false},
                          {kRaptor, s.herd + Vector3{40, -25, 0}, false},
                          {kRaptor, s.herd + Vector3{46, -19, 0}, false},
                          {kFlyer, s.summit, false},
                          {kSwimmer, start + s.seaward * 40, true},
                          {kBrachiosaur, start + Vector3{-55, 90, 0}, false}};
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

MovieSites FindMovieSites(const IslandShape& g) {
    MovieSites m{};
    m.summit.z = -1e9f;
    for (int y = 0; y < g.size; y += 2)
        for (int x = 0; x < g.size; x += 2)
            if (g.At(x, y) > m.summit.z) m.summit = {float(x), float(y), g.At(x, y)};
    const FlatSite lava = FindLavaSite(g);
    m.crater = {float(lava.x), float(lava.y), GroundHeight(g, float(lava.x), float(lava.y))};
    m.beachRadius = SmoothShore(g, m.summit, kSouth);
    m.beach = BeachPoint(g, m, 0, 0);
    m.seaward = Bearing(kSouth);
    m.along = {-m.seaward.y, m.seaward.x, 0}; // eastwards along the south coast
    // The lagoon: water that lies well inside the island's coast.
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < g.size; y += 4)
        for (int x = 0; x < g.size; x += 4) {
            const float r = std::hypot(float(x) - m.summit.x, float(y) - m.summit.y);
            if (r > 120 && r < 280 && g.At(x, y) < kIslandWaterLevel) sx += x, sy += y, count++;
        }
    if (count > 20) {
        m.lagoon = {float(sx / count), float(sy / count), kIslandWaterLevel};
    } else {
        const float r = SmoothShore(g, m.summit, kPi / 4);
        m.lagoon = m.summit + Bearing(kPi / 4) * (r + 20);
        m.lagoon.z = kIslandWaterLevel;
    }
    // The herd's shore: from the lagoon towards the summit, the first dry gentle ground, a little in.
    const Vector3 in = Normalized(Flat(m.summit - m.lagoon));
    m.lagoonOut = -in;
    m.herd = m.lagoon;
    for (float d = 0; d < 200; d += 2) {
        const Vector3 q = m.lagoon + in * d;
        if (GroundHeight(g, q.x, q.y) > kDry + 0.6f) {
            m.herd = q + in * 10;
            break;
        }
    }
    m.herd.z = GroundHeight(g, m.herd.x, m.herd.y);
    return m;
}

Vector3 BeachPoint(const IslandShape& g, const MovieSites& sites, float s, float out) {
    const float bearing = kSouth + s / std::max(sites.beachRadius, 50.0f);
    // The walking line keeps a few units of sand between the feet and the water.
    const float r = SmoothShore(g, sites.summit, bearing) - 7 + out;
    Vector3 p = sites.summit + Bearing(bearing) * r;
    p.z = GroundHeight(g, p.x, p.y);
    return p;
}

std::vector<CreatureLevel> PlanCreatureLevels(const IslandShape& ground, const KindSpeeds& speeds) {
    const MovieSites sites = FindMovieSites(ground);
    const Planner p{ground, sites, speeds};
    std::vector<CreatureLevel> levels(kDemoLevels);
    PlanInteractive(p, levels[0]);
    PlanMovie(p, levels[1]);
    // The shader demos show the beach's T-Rexes (they load only that kind).
    for (int mode = 2; mode < kDemoLevels; mode++)
        for (const PlacedCreature& c : levels[1].creatures)
            if (c.kind == kRex) levels[size_t(mode)].creatures.push_back(c);
    return levels;
}
