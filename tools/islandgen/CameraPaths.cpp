// The generated camera paths: the fly-through's route and the shader demos' views.
#include "tools/islandgen/CameraPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "characters/Timeline.h"
#include "characters/Waypoints.h"
#include "tools/islandgen/TerrainShape.h"

// The fly-through: camera 1 opens low along the beach and over the lagoon, then a cut to
// camera 0, which climbs the volcano, crosses the crater and leaves over the sea towards the
// sun. 3500 clock steps (140 s), the default time window of the movie.
namespace {

constexpr float kFlightEnd = 3500;
constexpr float kCut = 1500;        // camera 1 hands over to camera 0
constexpr float kClearance = 3.0f;  // never closer to the ground than this
constexpr float kMargin = 1.5f;     // extra height kept when a key has to be raised
constexpr float kMaxHeight = 170;   // the camera is capped at 173.316

struct Ground {
    IslandShape shape;
    float At(float x, float y) const {
        // Bilinear like the terrain library's interpolated height; the sea floor counts as water.
        const int n = shape.size - 1;
        x = std::clamp(x, 0.0f, float(n) - 0.001f);
        y = std::clamp(y, 0.0f, float(n) - 0.001f);
        const int ix = int(x), iy = int(y);
        const float fx = x - ix, fy = y - iy;
        const float h = (shape.At(ix, iy) * (1 - fx) + shape.At(ix + 1, iy) * fx) * (1 - fy) +
                        (shape.At(ix, iy + 1) * (1 - fx) + shape.At(ix + 1, iy + 1) * fx) * fy;
        return std::max(h, kIslandWaterLevel);
    }
};

struct Landmarks {
    float summitX = 512, summitY = 512, summitZ = 0;
    float lagoonX = 0, lagoonY = 0;
    bool hasLagoon = false;
};

Landmarks FindLandmarks(const IslandShape& s) {
    Landmarks m;
    m.summitZ = -1e9f;
    for (int y = 0; y < s.size; y += 2)
        for (int x = 0; x < s.size; x += 2)
            if (s.At(x, y) > m.summitZ) m.summitZ = s.At(x, y), m.summitX = float(x), m.summitY = float(y);
    // The lagoon: water that lies well inside the island's coast.
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < s.size; y += 4)
        for (int x = 0; x < s.size; x += 4) {
            const float r = std::hypot(float(x) - m.summitX, float(y) - m.summitY);
            if (r > 120 && r < 280 && s.At(x, y) < kIslandWaterLevel) sx += x, sy += y, count++;
        }
    if (count > 20) m.hasLagoon = true, m.lagoonX = float(sx / count), m.lagoonY = float(sy / count);
    return m;
}

// Radius of the beach along a bearing from the summit: the outermost land just above the sea.
float BeachRadius(const Ground& g, const Landmarks& m, float bearing) {
    for (float r = 480; r > 60; r -= 2) {
        const float x = m.summitX + std::cos(bearing) * r, y = m.summitY + std::sin(bearing) * r;
        if (g.shape.At(int(std::clamp(x, 0.0f, 1023.0f)), int(std::clamp(y, 0.0f, 1023.0f))) > kIslandWaterLevel + 1)
            return r - 6;
    }
    return 300;
}

void AddKey(WaypointPath& path, float x, float y, float z, float time, const char* name = "") {
    path.Add(MakeWaypoint(x, y, std::min(z, kMaxHeight), time, name));
}

// Raises keys until the smoothed camera (the mean at t - 5 and t + 5) clears the ground.
void KeepClear(WaypointPath& path, const Ground& g, float from, float to) {
    for (int pass = 0; pass < 40; pass++) {
        bool raised = false;
        for (float t = from; t <= to; t += 1) {
            const Vector3 p = (ProcessKeyPoints(path, t - 5) + ProcessKeyPoints(path, t + 5)) * 0.5f;
            const float need = g.At(p.x, p.y) + kClearance;
            if (p.z >= need) continue;
            int key = 0;
            ProcessKeyPoints(path, t, nullptr, nullptr, nullptr, &key);
            const int next = std::min(key + 1, path.count - 1);
            path[key].z = std::min(path[key].z + (need - p.z) + kMargin, kMaxHeight);
            path[next].z = std::min(path[next].z + (need - p.z) + kMargin, kMaxHeight);
            raised = true;
            t += 20; // let the raised keys take effect before looking again
        }
        if (!raised) return;
    }
}

// Targets that look a little ahead along the path, drawn towards a point of interest.
void LookAhead(const WaypointPath& positions, WaypointPath& targets, float from, float to, float step,
               float lookX, float lookY, float lookZ, float pull) {
    for (float t = from; t <= to + 0.5f; t += step) {
        const Vector3 here = ProcessKeyPoints(positions, t);
        const Vector3 ahead = ProcessKeyPoints(positions, std::min(t + 80, to + 80));
        Vector3 dir = ahead - here;
        if (Length(dir) < 1) dir = {0, -1, 0};
        dir = Normalized(dir) * 60.0f;
        const Vector3 look{lookX, lookY, lookZ};
        const Vector3 target = (here + dir) * (1 - pull) + look * pull;
        AddKey(targets, target.x, target.y, target.z - 6, t);
    }
}

void BuildCamera1(const Ground& g, const Landmarks& m, WaypointPath& pos, WaypointPath& tgt) {
    // Along the beach, counter-clockwise, ending at the lagoon's bearing.
    const float lagoonBearing =
        m.hasLagoon ? std::atan2(m.lagoonY - m.summitY, m.lagoonX - m.summitX) : 0.8f;
    const float start = lagoonBearing - 2.6f;
    const int beachKeys = 10;
    for (int i = 0; i <= beachKeys; i++) {
        const float bearing = start + (lagoonBearing - 0.35f - start) * float(i) / beachKeys;
        const float r = BeachRadius(g, m, bearing) + (i == 0 ? 60 : 0);
        const float x = m.summitX + std::cos(bearing) * r, y = m.summitY + std::sin(bearing) * r;
        AddKey(pos, x, y, g.At(x, y) + 6, 1000.0f * float(i) / beachKeys);
    }
    // Over the lagoon, low above the water, heading inland.
    const float lx = m.hasLagoon ? m.lagoonX : m.summitX + std::cos(lagoonBearing) * 220;
    const float ly = m.hasLagoon ? m.lagoonY : m.summitY + std::sin(lagoonBearing) * 220;
    AddKey(pos, lx, ly, kIslandWaterLevel + 5, 1250);
    const float ix = lx + (m.summitX - lx) * 0.3f, iy = ly + (m.summitY - ly) * 0.3f;
    AddKey(pos, ix, iy, g.At(ix, iy) + 10, kCut, "goto camera0");
    KeepClear(pos, g, 0, kCut);
    LookAhead(pos, tgt, 0, kCut, 100, m.summitX, m.summitY, m.summitZ, 0.25f);
}

void BuildCamera0(const Ground& g, const Landmarks& m, WaypointPath& pos, WaypointPath& tgt) {
    // From the inland side of the lagoon up the slope, over the crater, then south (towards the
    // sun) out over the sea.
    const float lx = m.hasLagoon ? m.lagoonX : m.summitX + 200, ly = m.hasLagoon ? m.lagoonY : m.summitY + 200;
    const float sx = lx + (m.summitX - lx) * 0.45f, sy = ly + (m.summitY - ly) * 0.45f;
    AddKey(pos, sx, sy, g.At(sx, sy) + 8, 0, "goto camera1");
    AddKey(pos, sx, sy, g.At(sx, sy) + 8, kCut);
    const int climb = 5;
    for (int i = 1; i <= climb; i++) {
        const float f = 0.45f + 0.55f * float(i) / climb;
        const float x = lx + (m.summitX - lx) * f, y = ly + (m.summitY - ly) * f;
        AddKey(pos, x, y, g.At(x, y) + 8 + 6 * float(i) / climb, kCut + 700.0f * float(i) / climb);
    }
    // Down the southern flank and out to sea, climbing gently towards the sun.
    const float southEnd = 40;
    const int out = 6;
    for (int i = 1; i <= out; i++) {
        const float f = float(i) / out;
        const float x = m.summitX, y = m.summitY + (southEnd - m.summitY) * f;
        const float z = std::max(g.At(x, y) + 10, m.summitZ + 14 - (m.summitZ - 30) * f);
        AddKey(pos, x, y, z, kCut + 700 + (kFlightEnd - kCut - 700) * f);
    }
    KeepClear(pos, g, kCut - 10, kFlightEnd + 10);
    // Look ahead while climbing, then into the sunset: the sun stands south and 23 degrees up.
    LookAhead(pos, tgt, kCut, kCut + 900, 100, m.summitX, m.summitY, m.summitZ, 0.3f);
    for (float t = kCut + 1000; t <= kFlightEnd; t += 250) {
        const Vector3 p = ProcessKeyPoints(pos, t);
        AddKey(tgt, p.x, p.y - 300, p.z + 60, t);
    }
    // The target path must cover the waiting time before the cut too.
    WaypointPath full;
    AddKey(full, tgt[0].x, tgt[0].y, tgt[0].z, 0);
    for (int i = 0; i < tgt.count; i++) full.Add(tgt[i]);
    tgt.Clear();
    for (int i = 0; i < full.count; i++) tgt.Add(full[i]);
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

namespace {

void BuildFlight(uint32_t seed, WaypointPath* paths) {
    Ground g{MakeIslandShape(seed, 1025)};
    const Landmarks m = FindLandmarks(g.shape);
    BuildCamera1(g, m, paths[kCamera1Positions], paths[kCamera1Targets]);
    BuildCamera0(g, m, paths[kCamera0Positions], paths[kCamera0Targets]);
}

} // namespace

std::vector<Vector3> FlyThroughRoute(uint32_t seed, float step) {
    WaypointPath paths[kCameraPathCount];
    BuildFlight(seed, paths);
    std::vector<Vector3> route;
    for (float t = 0; t <= kCut; t += step) route.push_back(ProcessKeyPoints(paths[kCamera1Positions], t));
    for (float t = kCut; t <= kFlightEnd; t += step) route.push_back(ProcessKeyPoints(paths[kCamera0Positions], t));
    return route;
}

bool GenerateCameraPaths(const std::string& outDir, uint32_t seed) {
    WaypointPath paths[kCameraPathCount];
    BuildFlight(seed, paths);

    // Demo modes 1 to 4 share the flight; the interactive level (demo 0) gets none, so that the
    // timeline never takes the walk away from the user.
    for (int mode = 1; mode <= 4; mode++) {
        const std::filesystem::path dir = DataFolder(outDir) / ("demo" + std::to_string(mode)) / "waypoint";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        for (int i = 0; i < kCameraPathCount; i++) {
            std::string name = CameraPathFileName(i);
            name = name.substr(name.find('\\') + 1);
            if (!WriteKeys(dir / name, paths[i])) {
                fprintf(stderr, "islandgen: cannot write %s\n", (dir / name).string().c_str());
                return false;
            }
        }
    }
    return true;
}
