// The generated camera paths: the fly-through composed as shots on the island's creatures.
#include "tools/islandgen/CameraPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "characters/Timeline.h"
#include "tools/islandgen/CreatureFiles.h"
#include "tools/islandgen/Terrain.h"

// The movie, shot by shot, on the music's sections (a bar is 62.5 steps); the times are the
// middles of the blends between shots:
//   camera 1:  0 -  700  from the sea onto the south beach, where two T-Rexes walk and roar
//            700 - 1200  past them and along the coast, eastwards and north to the lagoon
//           1200 - 1505  over the lagoon's water to its herd, raptors dashing along the shore
//   camera 0: 1500 - 2330  round the crater with its flyers (the development begins)
//           2330 - 2930  down the southern flank to the beach, where the T-Rexes roar again
//           2930 - 3500  out to sea and along the coast, looking back at the island
// Every shot is a smooth function of time and the shots blend into each other over a few
// seconds, so no turn, tilt or climb starts within a frame; the one cut lands on another place
// looking the other way.
namespace {

constexpr float kClearance = 3.0f;  // never closer to the ground than this (before smoothing)
constexpr float kMaxHeight = 170;   // the camera is capped at 173.316
constexpr float kKeyStep = 5;       // a key every this many steps: the spline follows the shots closely
constexpr float kLookDistance = 30; // target keys lie this far ahead of the eye
constexpr int kLiftWindow = 40;     // steps over which a climb over the ground eases in and out
// The program switches cameras when the clock + 5 reaches the key that names the other camera,
// so this key puts the cut on the music's bar.
constexpr float kCutKey = kFlightCut + 5;

// A value at times, eased: cubic Hermite through the keys with tangents from the neighbours
// and at rest at both ends, so the motion through the keys has no corners.
struct Eased {
    std::vector<float> t;
    std::vector<Vector3> v;
    Eased& operator()(float time, Vector3 value) {
        t.push_back(time);
        v.push_back(value);
        return *this;
    }
    Vector3 Tangent(size_t i) const {
        if (i == 0 || i + 1 >= t.size()) return {0, 0, 0};
        return (v[i + 1] - v[i - 1]) * (1.0f / (t[i + 1] - t[i - 1]));
    }
    Vector3 At(float time) const {
        if (time <= t.front()) return v.front();
        if (time >= t.back()) return v.back();
        size_t i = 0;
        while (t[i + 1] < time) i++;
        const float d = t[i + 1] - t[i], f = (time - t[i]) / d;
        const float h00 = 2 * f * f * f - 3 * f * f + 1, h10 = f * f * f - 2 * f * f + f;
        const float h01 = -2 * f * f * f + 3 * f * f, h11 = f * f * f - f * f;
        return v[i] * h00 + Tangent(i) * (h10 * d) + v[i + 1] * h01 + Tangent(i + 1) * (h11 * d);
    }
};

float SmoothStep(float a, float b, float x) {
    const float f = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return f * f * (3 - 2 * f);
}

Vector3 Mix(Vector3 a, Vector3 b, float w) {
    return a * (1 - w) + b * w;
}

struct View {
    Vector3 eye, look;
};

// The cast's positions as the camera composes on them.
struct Cast {
    const IslandShape& ground;
    const MovieSites& s;
    const CreatureLevel& movie;
    const KindSpeeds& speeds;
    std::vector<WaypointPath> paths;

    Cast(const IslandShape& g, const MovieSites& sites, const CreatureLevel& level, const KindSpeeds& sp)
        : ground(g), s(sites), movie(level), speeds(sp), paths(level.creatures.size()) {
        for (size_t i = 0; i < level.creatures.size(); i++)
            for (const Waypoint& w : level.creatures[i].keys) paths[i].Add(w);
    }
    // The middle of the creatures of a kind at t, at a quarter of their length above the
    // ground. Averaged over three seconds, so the view does not jerk when they stop or start.
    Vector3 Group(CreatureKind kind, float t) const {
        Vector3 sum{0, 0, 0};
        int n = 0;
        for (size_t i = 0; i < movie.creatures.size(); i++) {
            if (movie.creatures[i].kind != kind || paths[i].count == 0) continue;
            for (int k = -6; k <= 6; k++, n++) sum = sum + ProcessKeyPoints(paths[i], t + 6.0f * float(k));
        }
        if (n == 0) return s.beach;
        Vector3 c = sum * (1.0f / float(n));
        c.z = GroundHeight(ground, c.x, c.y) + speeds.length[kind] * 0.25f;
        return c;
    }
};

// Camera 1's shots.
View BeachShot(const Cast& c, float t) {
    const MovieSites& s = c.s;
    const Vector3 rex = c.Group(kRex, std::clamp(t, 0.0f, 760.0f));
    const float water = kIslandWaterLevel, sand = s.beach.z;
    // Offsets from the T-Rexes: along the coast, out to sea, and the eye's height.
    // The first key lies before the movie begins, so the camera is already gliding in at step 0.
    const Vector3 o =
        Eased{}(-200, {-4, 230, water + 10})(0, {-10, 110, water + 7})(260, {-14, 42, water + 4.5f})(
            470, {-30, 26, water + 3.5f})(700, {-36, 12, std::max(sand, water) + 3.2f})
            .At(t);
    return {rex + s.along * o.x + s.seaward * o.y + Vector3{0, 0, o.z - rex.z}, rex};
}

// The flight along the shore, from the beach eastwards and north to the lagoon.
View CoastShot(const Cast& c, float t) {
    const MovieSites& s = c.s;
    const float lagoonBearing = std::atan2(s.lagoon.y - s.summit.y, s.lagoon.x - s.summit.x);
    const float from = -3.14159265f / 2 + 0.02f, to = lagoonBearing - 0.55f;
    // Arc position along the coast, eased in and out.
    const float f = SmoothStep(640, 1260, t);
    const float span = (to - from) * s.beachRadius;
    auto at = [&](float g) {
        Vector3 p = BeachPoint(c.ground, s, span * g, 34);
        p.z = kIslandWaterLevel + 9;
        return p;
    };
    const Vector3 eye = at(f);
    const Vector3 ahead = at(f + 0.08f); // the coast goes on past the shot's end
    Vector3 dir = ahead - eye;
    dir.z = 0;
    if (Length(dir) < 1) dir = s.along;
    const Vector3 look = Mix(eye + Normalized(dir) * 60.0f, s.summit, 0.3f) - Vector3{0, 0, 4};
    return {eye, look};
}

View LagoonShot(const Cast& c, float t) {
    const MovieSites& s = c.s;
    const Vector3 across{-s.lagoonOut.y, s.lagoonOut.x, 0};
    const Vector3 herd = c.Group(kBrachiosaur, std::clamp(t, 1100.0f, 1520.0f));
    const Vector3 o = Eased{}(1100, {-60, 95, 9})(1300, {-22, 46, 6})(1520, {8, 36, 5.5f}).At(t);
    Vector3 eye = herd + across * o.x + s.lagoonOut * o.y;
    eye.z = kIslandWaterLevel + o.z;
    return {eye, herd + Vector3{0, 0, 2}};
}

// Camera 0's shots.
View CraterShot(const Cast& c, float t) {
    const MovieSites& s = c.s;
    // From the west round by the north and east to the south, clockwise seen from above.
    const Vector3 k =
        Eased{}(1480, {3.14159265f, 100, 26})(1900, {1.2f, 84, 22})(2380, {-1.5708f, 80, 16}).At(t);
    const Vector3 eye = s.crater + Vector3{std::cos(k.x) * k.y, std::sin(k.x) * k.y, 0};
    return {{eye.x, eye.y, s.summit.z + k.z}, s.crater + Vector3{0, 0, 10}};
}

View DescentShot(const Cast& c, float t) {
    const MovieSites& s = c.s;
    const Vector3 rex = c.Group(kRex, std::clamp(t, 2300.0f, 3000.0f));
    const Vector3 toBeach = rex - s.crater;
    const Vector3 eye =
        Eased{}(2300, s.crater + Vector3{0, -80, s.summit.z + 16 - s.crater.z})(
            2560, s.crater + toBeach * 0.45f + Vector3{0, 0, 26 - s.crater.z + s.summit.z * 0.5f})(
            2800, rex - s.seaward * 40 + s.along * 30 +
                      Vector3{0, 0, 11})(3000, rex + s.seaward * 18 + s.along * 26 + Vector3{0, 0, 4})
            .At(t);
    const Vector3 look = Mix(Mix(s.crater, rex, 0.5f), rex, SmoothStep(2350, 2800, t));
    return {{eye.x, eye.y, std::max(eye.z, kIslandWaterLevel + 3.5f)}, look};
}

View FarewellShot(const Cast& c, float t) {
    const MovieSites& s = c.s;
    const Vector3 rex = c.Group(kRex, std::clamp(t, 2900.0f, 3500.0f));
    // Out to sea and westwards along the coast, the island sliding past behind the beach, still
    // gliding when the music ends (the last key lies beyond the movie).
    const Vector3 eye = Eased{}(2900, rex + s.seaward * 18 + s.along * 26 + Vector3{0, 0, 4})(
                            3200, rex + s.seaward * 60 - s.along * 40 + Vector3{0, 0, 8})(
                            3450, rex + s.seaward * 90 - s.along * 170 + Vector3{0, 0, 14})(
                            3750, rex + s.seaward * 120 - s.along * 300 + Vector3{0, 0, 20})
                            .At(t);
    const Vector3 look =
        Mix(rex, s.summit, SmoothStep(2950, 3450, t) * 0.5f) - s.along * (60 * SmoothStep(3100, 3600, t));
    return {{eye.x, eye.y, std::max(eye.z, kIslandWaterLevel + 3.5f)}, look};
}

// Shots with the times at which each hands over to the next (a blend centred there).
struct Shot {
    View (*view)(const Cast&, float);
    float until; // the blend to the next shot is centred here
    float blend; // half-width of the blend in steps
};

View Sequence(const Cast& c, const std::vector<Shot>& shots, float t) {
    View v = shots[0].view(c, t);
    for (size_t i = 0; i + 1 < shots.size(); i++) {
        const float w = SmoothStep(shots[i].until - shots[i].blend, shots[i].until + shots[i].blend, t);
        if (w <= 0) break;
        const View next = shots[i + 1].view(c, t);
        v = {Mix(v.eye, next.eye, w), Mix(v.look, next.look, w)};
    }
    return v;
}

float Ground(const IslandShape& g, float x, float y) {
    return std::max(GroundHeight(g, x, y), kIslandWaterLevel);
}

// Eye heights lifted smoothly where the shots would come too close to the ground: the lift is
// spread over a window before and after, and eased, so the climb over a ridge starts gently.
void LiftOverGround(const IslandShape& g, std::vector<View>& views) {
    const int n = int(views.size());
    std::vector<float> lift(size_t(n), 0), spread(size_t(n), 0);
    for (int i = 0; i < n; i++) {
        float top = 0;
        for (float dy = -4; dy <= 4; dy += 2)
            for (float dx = -4; dx <= 4; dx += 2)
                top = std::max(top, Ground(g, views[i].eye.x + dx, views[i].eye.y + dy));
        lift[size_t(i)] = std::max(0.0f, top + kClearance + 0.5f - views[i].eye.z);
    }
    for (int i = 0; i < n; i++)
        for (int j = std::max(0, i - kLiftWindow); j <= std::min(n - 1, i + kLiftWindow); j++)
            spread[size_t(i)] = std::max(spread[size_t(i)], lift[size_t(j)]);
    for (int pass = 0; pass < 2; pass++) {
        std::vector<float> box(size_t(n), 0);
        for (int i = 0; i < n; i++) {
            float sum = 0;
            int count = 0;
            for (int j = i - kLiftWindow / 2; j <= i + kLiftWindow / 2; j++, count++)
                sum += spread[size_t(std::clamp(j, 0, n - 1))];
            box[size_t(i)] = sum / float(count);
        }
        spread = box;
    }
    for (int i = 0; i < n; i++)
        views[size_t(i)].eye.z = std::min(views[size_t(i)].eye.z + spread[size_t(i)], kMaxHeight);
}

void AddKey(WaypointPath& path, Vector3 p, float time, const char* name = "") {
    Waypoint w = MakeWaypoint(p.x, p.y, p.z, time, name);
    w.curve = 1.0f / 3.0f - 0.25f; // control points a third along each chord: even speed through a key
    path.Add(w);
}

// One camera's views from `from` to `to` (inclusive), every step.
std::vector<View> Film(const Cast& c, const std::vector<Shot>& shots, float from, float to) {
    std::vector<View> views;
    for (float t = from; t <= to + 0.5f; t += 1) views.push_back(Sequence(c, shots, t));
    LiftOverGround(c.ground, views);
    return views;
}

// The target at a fixed distance ahead: the spline then bends with the view's turn only, not
// with how far away the point of interest happens to lie.
Vector3 Ahead(const View& v) {
    return v.eye + Normalized(v.look - v.eye) * kLookDistance;
}

void WriteCamera(const std::vector<View>& views, float from, WaypointPath& pos, WaypointPath& tgt,
                 const char* cutName, float cutAt) {
    std::vector<float> times;
    for (size_t i = 0; i < views.size(); i += size_t(kKeyStep)) times.push_back(from + float(i));
    if (cutName && std::find(times.begin(), times.end(), cutAt) == times.end()) times.push_back(cutAt);
    std::sort(times.begin(), times.end());
    for (float t : times) {
        const View& v = views[size_t(std::lround(t - from))];
        AddKey(pos, v.eye, t, cutName && t == cutAt ? cutName : "");
        AddKey(tgt, Ahead(v), t);
    }
}

void BuildFlight(FlyThroughPlan& plan) {
    const Cast c{plan.ground, plan.sites, plan.levels[1], CreatureSpeeds()};
    // Camera 1 runs a little past the cut, so that its smoothed position is its own up to the
    // frame at which camera 0 takes over (the switch comes when the clock + 5 reaches the key).
    const std::vector<Shot> one = {{BeachShot, 700, 130}, {CoastShot, 1200, 130}, {LagoonShot, 1e9f, 1}};
    WriteCamera(Film(c, one, 0, kFlightCut + 30), 0, plan.paths[kCamera1Positions],
                plan.paths[kCamera1Targets], "goto camera0", kCutKey);
    const std::vector<Shot> zero = {
        {CraterShot, 2330, 110}, {DescentShot, 2930, 110}, {FarewellShot, 1e9f, 1}};
    const float start = kFlightCut - 20;
    const std::vector<View> views = Film(c, zero, start, kFlightEnd + 20);
    // Camera 0's first key hands the start of the movie back to camera 1 when the clock loops.
    AddKey(plan.paths[kCamera0Positions], views[0].eye, 0, "goto camera1");
    AddKey(plan.paths[kCamera0Targets], Ahead(views[0]), 0);
    WriteCamera(views, start, plan.paths[kCamera0Positions], plan.paths[kCamera0Targets], nullptr, 0);
}

// The camera's smoothed position at t, as the program plays it.
Vector3 PlayedEye(const FlyThroughPlan& plan, float t) {
    const WaypointPath& p = plan.paths[t + 5 >= kCutKey ? kCamera0Positions : kCamera1Positions];
    return (ProcessKeyPoints(p, t - 5) + ProcessKeyPoints(p, t + 5)) * 0.5f;
}

// The flyers and the swimmer call where the camera passes closest: on their keys nearest the
// camera, when near enough to be heard well, a few seconds apart at least.
void PlaceCalls(FlyThroughPlan& plan) {
    constexpr float kHeard = 90, kApart = 250;
    for (PlacedCreature& c : plan.levels[1].creatures) {
        if (c.kind != kFlyer && c.kind != kSwimmer) continue;
        const char* loop = c.kind == kFlyer ? "FlyLoop" : "SwimLoop";
        std::vector<float> d(c.keys.size(), 1e9f);
        for (size_t i = 0; i < c.keys.size(); i++)
            if (c.keys[i].time < kFlightEnd)
                d[i] =
                    Length(PlayedEye(plan, c.keys[i].time) - Vector3{c.keys[i].x, c.keys[i].y, c.keys[i].z});
        float last = -1e9f;
        for (size_t i = 1; i + 1 < c.keys.size(); i++) {
            const bool call =
                d[i] < kHeard && d[i] <= d[i - 1] && d[i] <= d[i + 1] && c.keys[i].time - last > kApart;
            std::snprintf(c.keys[i].animation, sizeof c.keys[i].animation, "%s", call ? "ShowAggr" : loop);
            if (call) last = c.keys[i].time;
        }
    }
}

bool WriteKeys(const std::filesystem::path& file, const WaypointPath& keys) {
    FILE* f = fopen(file.string().c_str(), "wb");
    if (!f) return false;
    const uint8_t head[4] = {kWaypointRecordBytes, 0, 0, 0};
    bool ok = fwrite(head, 1, 4, f) == 4;
    for (int i = 0; ok && i < keys.count; i++) {
        uint8_t record[kWaypointRecordBytes];
        EncodeWaypoint(keys[i], record);
        ok = fwrite(record, 1, sizeof record, f) == sizeof record;
    }
    return fclose(f) == 0 && ok;
}

// The generated tree's own spelling of the data folder, as the other groups created it.
std::filesystem::path DataFolder(const std::string& outDir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(outDir, ec)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        if (name == "data" && entry.is_directory()) return entry.path();
    }
    return std::filesystem::path(outDir) / "data";
}

} // namespace

const FlyThroughPlan& PlanFlyThrough(uint32_t seed) {
    static std::map<uint32_t, std::unique_ptr<FlyThroughPlan>> s_plans;
    std::unique_ptr<FlyThroughPlan>& plan = s_plans[seed];
    if (!plan) {
        plan = std::make_unique<FlyThroughPlan>();
        plan->ground = IslandGround(seed);
        plan->sites = FindMovieSites(plan->ground);
        plan->levels = PlanCreatureLevels(plan->ground, CreatureSpeeds());
        BuildFlight(*plan);
        PlaceCalls(*plan);
    }
    return *plan;
}

std::vector<Vector3> FlyThroughRoute(uint32_t seed, float step) {
    const FlyThroughPlan& plan = PlanFlyThrough(seed);
    std::vector<Vector3> route;
    for (float t = 0; t <= kFlightCut; t += step)
        route.push_back(ProcessKeyPoints(plan.paths[kCamera1Positions], t));
    for (float t = kFlightCut; t <= kFlightEnd; t += step)
        route.push_back(ProcessKeyPoints(plan.paths[kCamera0Positions], t));
    for (const PlacedCreature& c : plan.levels[1].creatures)
        if (c.kind != kFlyer && c.kind != kSwimmer)
            for (const Waypoint& w : c.keys) route.push_back({w.x, w.y, w.z + 1});
    return route;
}

bool GenerateCameraPaths(const std::string& outDir, uint32_t seed) {
    const FlyThroughPlan& plan = PlanFlyThrough(seed);
    // Demo modes 1 to 4 share the flight; the interactive level (demo 0) gets none, so that the
    // timeline never takes the walk away from the user.
    for (int mode = 1; mode <= 4; mode++) {
        const std::filesystem::path dir = DataFolder(outDir) / ("demo" + std::to_string(mode)) / "waypoint";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        for (int i = 0; i < kCameraPathCount; i++) {
            std::string name = CameraPathFileName(i);
            name = name.substr(name.find('\\') + 1);
            if (!WriteKeys(dir / name, plan.paths[i])) {
                fprintf(stderr, "islandgen: cannot write %s\n", (dir / name).string().c_str());
                return false;
            }
        }
    }
    return true;
}
