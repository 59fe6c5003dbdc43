#include "tools/islandgen/CameraPaths.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "characters/Waypoints.h"

namespace {

bool WriteKeys(const std::filesystem::path& file, const std::vector<Waypoint>& keys) {
    FILE* f = fopen(file.string().c_str(), "wb");
    if (!f) return false;
    uint8_t head[4] = {kWaypointRecordBytes, 0, 0, 0};
    bool ok = fwrite(head, 1, 4, f) == 4;
    for (const Waypoint& key : keys) {
        uint8_t record[kWaypointRecordBytes];
        EncodeWaypoint(key, record);
        ok = ok && fwrite(record, 1, sizeof record, f) == sizeof record;
    }
    return fclose(f) == 0 && ok;
}

} // namespace

bool GenerateCameraPaths(const std::string& outDir, uint32_t seed) {
    (void)seed;
    // A high circle around the island until the terrain-following flight lands.
    std::vector<Waypoint> positions, targets;
    for (int i = 0; i <= 14; i++) {
        float a = float(i) * 0.45f;
        positions.push_back(MakeWaypoint(512 + 380 * std::cos(a), 512 + 380 * std::sin(a), 140, float(i) * 250, ""));
        targets.push_back(MakeWaypoint(512, 512, 40, float(i) * 250, ""));
    }
    for (int mode = 1; mode <= 4; mode++) {
        std::filesystem::path dir = std::filesystem::path(outDir) / "data" / ("demo" + std::to_string(mode)) / "waypoint";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!WriteKeys(dir / "camera.lst", positions) || !WriteKeys(dir / "camera_target.lst", targets)) return false;
    }
    return true;
}
