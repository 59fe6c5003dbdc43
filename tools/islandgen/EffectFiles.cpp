// The generated island's placed effects and the figures of its butterfly swarms.
#include "tools/islandgen/EffectFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "characters/Timeline.h"
#include "characters/Waypoints.h"
#include "foundation/ByteOrder.h"
#include "tools/islandgen/IslandFiles.h"
#include "tools/islandgen/SettingsFiles.h"
#include "tools/islandgen/TerrainShape.h"

namespace {

constexpr float kStroke = 1.6f; // half-width of a figure's lines, in pixels

// Strokes of a figure in picture coordinates (0 .. 128, y down): polylines and rings.
struct Strokes {
    std::vector<std::vector<std::pair<float, float>>> lines;
    struct Ring {
        float x, y, r;
        bool filled;
    };
    std::vector<Ring> rings;

    void Line(std::initializer_list<std::pair<float, float>> points) { lines.emplace_back(points); }
    float Distance(float px, float py) const {
        float d = 1e9f;
        for (const auto& l : lines)
            for (size_t i = 1; i < l.size(); ++i)
                d = std::min(
                    d, SegmentDistance(px, py, l[i - 1].first, l[i - 1].second, l[i].first, l[i].second));
        for (const Ring& r : rings) {
            const float c = std::hypot(px - r.x, py - r.y) - r.r;
            d = std::min(d, r.filled ? std::max(c, 0.0f) : std::fabs(c));
        }
        return d;
    }
};

// A circle of the island's emblem, a volcano with its crater, the sun above and two waves.
Strokes Emblem() {
    Strokes s;
    s.rings.push_back({64, 64, 56, false});
    s.Line({{22, 92}, {50, 44}, {56, 48}, {64, 42}, {72, 48}, {78, 44}, {106, 92}});
    s.rings.push_back({64, 24, 8, true});
    s.Line({{18, 100}, {30, 96}, {42, 100}, {54, 96}, {66, 100}, {78, 96}, {90, 100}, {102, 96}, {110, 100}});
    s.Line({{28, 110}, {40, 106}, {52, 110}, {64, 106}, {76, 110}, {88, 106}, {100, 110}});
    return s;
}

// A T-Rex head in profile, looking right: skull, snout, open jaw with teeth, eye and nostril.
Strokes DinosaurHead() {
    Strokes s;
    s.Line({{14, 76},
            {20, 50},
            {36, 30},
            {60, 24},
            {84, 28},
            {104, 36},
            {116, 44},
            {118, 54},
            {108, 58},
            {70, 60}});
    s.Line({{70, 60}, {112, 72}, {108, 82}, {84, 88}, {54, 90}, {30, 98}, {18, 108}});
    s.Line({{74, 61}, {78, 67}, {82, 62}, {86, 68}, {90, 63}, {94, 69}, {98, 65}, {102, 70}, {106, 67}});
    s.Line({{78, 80}, {82, 74}, {86, 79}, {90, 73}, {94, 77}, {98, 72}, {102, 75}});
    s.rings.push_back({66, 38, 5, true});
    s.rings.push_back({108, 44, 2, true});
    s.Line({{40, 44}, {52, 36}, {62, 34}});
    return s;
}

Strokes Heart() {
    Strokes s;
    std::vector<std::pair<float, float>> outline;
    for (int i = 0; i <= 96; ++i) {
        const float t = float(i) / 96.0f * 6.2831853f;
        const float x = 16 * std::pow(std::sin(t), 3.0f);
        const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        outline.push_back({64 + x * 3.4f, 60 - y * 3.4f});
    }
    s.lines.push_back(outline);
    s.rings.push_back({64, 58, 10, true});
    return s;
}

Strokes Spiral() {
    Strokes s;
    std::vector<std::pair<float, float>> curve;
    for (int i = 0; i <= 240; ++i) {
        const float t = float(i) / 240.0f * 3.25f * 6.2831853f;
        const float r = 3.0f + t * 2.9f;
        curve.push_back({64 + std::cos(t) * r, 64 + std::sin(t) * r});
    }
    s.lines.push_back(curve);
    return s;
}

bool OnLand(const IslandShape& shape, float x, float y) {
    const int ix = std::clamp(int(x), 0, shape.size - 1), iy = std::clamp(int(y), 0, shape.size - 1);
    return shape.At(ix, iy) > kIslandWaterLevel + 0.5f;
}

// The nearest dry point to (x, y) on rings around it (the point itself when it is dry).
void MoveOntoLand(const IslandShape& shape, float* x, float* y) {
    for (float r = 0; r < 64; r += 2)
        for (int k = 0; k < 16; ++k) {
            const float a = float(k) / 16.0f * 6.2831853f;
            const float px = *x + std::cos(a) * r, py = *y + std::sin(a) * r;
            if (OnLand(shape, px, py)) {
                *x = px, *y = py;
                return;
            }
            if (r == 0) break;
        }
}

// A number of the shipped engine.ini, or fallback.
float ShippedSetting(const char* key, float fallback) {
    std::ifstream in(ShippedEngineIniPath(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string wanted = std::string("\n") + key + "=";
    const size_t at = ("\n" + text).find(wanted);
    if (at == std::string::npos) return fallback;
    return std::strtof(text.c_str() + at + wanted.size() - 1, nullptr);
}

// Camera 1's positions as the camera group wrote them for the fly-through; empty when absent.
bool ReadFlightPath(const std::string& outDir, WaypointPath* path) {
    const std::string disk = IslandPath(outDir, LevelPath(1, CameraPathFileName(kCamera1Positions)).c_str());
    std::ifstream in(disk, std::ios::binary);
    if (disk.empty() || !in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4 || bytes[0] != char(kWaypointRecordBytes)) return false;
    for (size_t at = 4; at + kWaypointRecordBytes <= bytes.size(); at += kWaypointRecordBytes)
        path->Add(DecodeWaypoint(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return path->count > 1;
}

struct Effect {
    int x, y, type;
    float size, height;
};

std::string EncodeEffects(const std::vector<Effect>& effects) {
    std::string out;
    AppendLeI32(out, 28);
    for (const Effect& e : effects) {
        AppendLeI32(out, e.x);
        AppendLeI32(out, e.y);
        AppendLeI32(out, e.type);
        AppendLeF32(out, 0.0f); // emission timer
        AppendLeI32(out, 0);    // mode
        AppendLeF32(out, e.size);
        AppendLeF32(out, e.height);
    }
    return out;
}

} // namespace

Image SwarmFigureImage(int which) {
    const Strokes s = which == 0 ? Emblem() : which == 1 ? DinosaurHead() : which == 2 ? Heart() : Spiral();
    Image img(128, 128, 3);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Hard edges: a pixel is a target or not, and JPEG noise must not make strays.
            const float v = s.Distance(x + 0.5f, y + 0.5f) <= kStroke ? 1.0f : 0.0f;
            PutRgb(img, x, y, {v, v * 0.85f, v * 0.6f});
        }
    return img;
}

bool GenerateEffectFiles(const std::string& outDir, uint32_t seed) {
    bool ok = true;
    char name[64];
    for (int f = 0; f < kFigureImages; ++f) {
        std::snprintf(name, sizeof name, "data\\textures\\bfly\\figure%d.jpg", f);
        const std::string disk = IslandPath(outDir, name);
        ok = !disk.empty() && WriteJpeg(SwarmFigureImage(f), disk) && ok;
    }

    const IslandShape shape = MakeIslandShape(seed, 1025);
    std::vector<Effect> effects;
    // Ahead of the walk start: a fire, a geyser, and a storm a little further on.
    const float sx = ShippedSetting("camera_x", 492), sy = ShippedSetting("camera_y", 240);
    const float yaw = ShippedSetting("camera_a1", 0) * 0.017453292f;
    const float fx = std::sin(yaw), fy = std::cos(yaw); // the view direction at that heading
    auto place = [&](float ahead, float side, int type, float size, float height) {
        float x = sx + fx * ahead + fy * side, y = sy + fy * ahead - fx * side;
        MoveOntoLand(shape, &x, &y);
        effects.push_back({int(x), int(y), type, size, height});
    };
    place(14, -4, 0, 1.5f, 0);
    place(24, 7, 1, 1.5f, 0);
    place(40, 0, 2, 10, 10);
    // On the fly-through: where camera 1 flies along the beach, a little to the side.
    WaypointPath flight;
    if (ReadFlightPath(outDir, &flight)) {
        const Vector3 p = ProcessKeyPoints(flight, 380), q = ProcessKeyPoints(flight, 400);
        Vector3 d = q - p;
        d.z = 0;
        d = Length(d) > 0.01f ? Normalized(d) : Vector3{1, 0, 0};
        float x = p.x - d.y * 10, y = p.y + d.x * 10;
        MoveOntoLand(shape, &x, &y);
        // There is one swarm: two storms drawn in the same frame set it up at each in turn, so
        // its butterflies jump to new places every frame. The route's storm stands in for any
        // other that close.
        std::erase_if(effects, [&](const Effect& e) {
            return e.type == 2 && std::hypot(float(e.x) - x, float(e.y) - y) < kStormSpacing;
        });
        effects.push_back({int(x), int(y), 2, 12, 10});
    }
    return WriteIslandFile(outDir, "data\\partsys.lst", EncodeEffects(effects)) && ok;
}
