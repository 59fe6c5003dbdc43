// The generated movie checked as the program will play it, against whatever ground, objects
// and creatures the generator made: the camera clears the ground and every creature, turns
// without jolts except at its one cut, and shows its cast; the creatures walk clear of the
// placed objects and call where the camera can hear them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "characters/RosterFile.h"
#include "characters/Timeline.h"
#include "characters/Waypoints.h"
#include "external/anim/AnimFiles.h"
#include "external/terrain/TerrainFiles.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"
#include "tools/islandgen/CameraPaths.h"
#include "tools/islandgen/CreatureBodies.h"
#include "tools/islandgen/IslandGen.h"
#include "world/CatalogueFormat.h"
#include "world/QgfFormat.h"

namespace fs = std::filesystem;

namespace {

constexpr float kHeightScale = 0.6666f;
constexpr float kWater = 16.0f * kHeightScale;
constexpr float kFovY = 95.0f / (4.0f / 3.0f); // the view of a 4:3 window
constexpr float kAspect = 4.0f / 3.0f;
constexpr float kPi = 3.14159265f;

void Quiet(const char*, ...) {}

std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The generated height grid, read back and interpolated as the terrain library does.
struct Ground {
    HeightGrid grid;
    float At(float x, float y) const {
        const int n = grid.size;
        const int ix = std::clamp(int(x), 0, n - 2), iy = std::clamp(int(y), 0, n - 2);
        const float fx = std::clamp(x - float(ix), 0.0f, 1.0f), fy = std::clamp(y - float(iy), 0.0f, 1.0f);
        auto h = [&](int i, int j) {
            return float(grid.raw[size_t(j) * n + i]) / kHeightSteps * kHeightScale;
        };
        return (h(ix, iy) * (1 - fx) + h(ix + 1, iy) * fx) * (1 - fy) +
               (h(ix, iy + 1) * (1 - fx) + h(ix + 1, iy + 1) * fx) * fy;
    }
};

// A kind's size as the program sees its model: the bounding sphere and the body's extents.
struct KindSize {
    float centreZ = 0, radius = 0, length = 0, halfWidth = 0;
};

// A placed object's footing: a disc round its trunk, walls or rock at the ground.
struct Footing {
    float x, y, radius;
};

// One step of the played movie: where the eye is and where it looks.
struct Frame {
    Vector3 eye, dir;
    int camera;
};

class FlyThroughPlan : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        const char* source = std::getenv("AMBER_SOURCE_DIR");
        if (source) setenv("AMBER_ENGINE_INI", (std::string(source) + "/engine.ini").c_str(), 1);
        const char* argv[] = {"islandgen", "--out", dir_->Path().c_str(), "--only",
                              "settings,terrain,camera,creatures,objects"};
        result_ = RunIslandGen(5, argv);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(result_, 0);
        fs::current_path(dir_->Path());
        ASSERT_TRUE(ReadHeightFile("data/terrain.hgt", &ground_.grid));
        for (int k = 0; k < kCreatureKindCount; k++) sizes_[k] = Size(CreatureKind(k));
        for (int i = 0; i < kCameraPathCount; i++)
            LoadWaypointFile(LevelPath(1, CameraPathFileName(i)).c_str(), camera_[i]);
        ASSERT_GT(camera_[kCamera1Positions].count, 0);
        ASSERT_GT(camera_[kCamera0Positions].count, 0);
        cutKey_ = -1;
        for (int i = 0; i < camera_[kCamera1Positions].count; i++)
            if (std::strstr(camera_[kCamera1Positions][i].animation, "camera0")) cutKey_ = i;
        ASSERT_GE(cutKey_, 0) << "camera 1 hands over to camera 0";
    }

    static KindSize Size(CreatureKind kind) {
        const std::string stem = std::string("data/anim/") + KindInfo(kind).stem;
        const std::vector<uint8_t> qgf = Bytes(stem + ".qgf");
        SkinnedModelFile model;
        KindSize s;
        if (!ParseSkinnedQgf(qgf.data(), qgf.size(), stem.c_str(), Quiet, &model)) return s;
        const std::vector<Vector3>& p = model.geoms[0].positions;
        const BoundingBox box = BoundingBoxFromPoints(p.data(), int(p.size()));
        const Vector3 c = BoxCenter(box);
        for (const Vector3& v : p) s.radius = std::max(s.radius, Length(v - c));
        const float scale =
            GetIniValue("scale", ("data\\anim\\" + std::string(KindInfo(kind).stem) + ".qid").c_str(), 1);
        const Vector3 e = Vector3{box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ} * scale;
        s.centreZ = c.z * scale;
        s.radius *= scale;
        s.length = std::max({e.x, e.y, e.z});
        s.halfWidth = std::min(e.x, e.y) * 0.5f;
        return s;
    }

    // The movie as the program plays it: the position is the mean of the path at t - 5 and
    // t + 5, the target the path at t; camera 0 takes over when the clock + 5 reaches the cut.
    Frame Play(float t) const {
        const float cut = camera_[kCamera1Positions][cutKey_].time;
        const int k = t + 5 >= cut ? 0 : 1;
        const WaypointPath& pos = camera_[k == 0 ? kCamera0Positions : kCamera1Positions];
        const WaypointPath& tgt = camera_[k == 0 ? kCamera0Targets : kCamera1Targets];
        const Vector3 eye = (ProcessKeyPoints(pos, t - 5) + ProcessKeyPoints(pos, t + 5)) * 0.5f;
        return {eye, Normalized(ProcessKeyPoints(tgt, t) - eye), k};
    }

    // A creature's bounding-sphere centre at t, as the program places it.
    Vector3 CreatureAt(const WaypointPath& keys, int kind, float t) const {
        Vector3 p = ProcessKeyPoints(keys, t);
        if (kind != kFlyer && kind != kSwimmer) p.z = ground_.At(p.x, p.y);
        p.z += sizes_[kind].centreZ;
        return p;
    }

    // Share of the screen's height the sphere covers, or 0 when it is off screen.
    static float OnScreen(const Frame& f, Vector3 centre, float radius) {
        const Vector3 d = centre - f.eye;
        const float depth = Dot(d, f.dir);
        if (depth < radius) return 0;
        const Vector3 side = Normalized(Cross(f.dir, Vector3{0, 0, 1}));
        const Vector3 up = Cross(side, f.dir);
        const float half = std::tan(kFovY * 0.5f * kPi / 180);
        const float sx = Dot(d, side) / depth / (half * kAspect), sy = Dot(d, up) / depth / half;
        if (std::fabs(sx) > 1 || std::fabs(sy) > 1) return 0;
        return radius / depth / half;
    }

    struct Creature {
        int kind;
        WaypointPath keys;
    };
    static std::vector<Creature> Cast(int mode) {
        list<RosterRecord> roster;
        roster.Load(LevelPath(mode, "anim.lst").c_str());
        std::vector<Creature> cast(size_t(roster.count));
        for (int i = 0; i < roster.count; i++) {
            char name[64];
            std::snprintf(name, sizeof name, "waypoint\\anim_wp_%d.lst", i);
            cast[size_t(i)].kind = roster[i].kind;
            LoadWaypointFile(LevelPath(mode, name).c_str(), cast[size_t(i)].keys);
        }
        return cast;
    }

    // Every placed object whose catalogue size makes it an obstacle for the creatures (the
    // program's own rule: larger than 3), as the disc its lowest few units cover.
    static std::vector<Footing> Footings() {
        std::vector<uint8_t> dat = Bytes("data/static.dat"), lst = Bytes("data/static.lst");
        static StaticCatalogueEntry entries[kCatalogueSlots];
        EXPECT_TRUE(ParseStaticCatalogue(reinterpret_cast<const char*>(dat.data()), dat.size(), entries).ok);
        std::map<int, Footing> byType; // offset from the grid point and radius
        std::vector<Footing> out;
        for (const StaticPlacement& p : ParseStaticPlacementList(lst.data(), lst.size())) {
            const StaticCatalogueEntry& e = entries[p.type];
            if (e.Disabled() || e.Size() <= 3) continue;
            if (!byType.count(p.type)) {
                std::string file = e.name;
                std::replace(file.begin(), file.end(), '\\', '/');
                const std::vector<uint8_t> qgf = Bytes(file);
                OrbStaticModel model;
                ParseQgf(qgf.data(), qgf.size(), &model);
                // The program centres the model on its grid point and scales its largest
                // extent to the catalogue size.
                Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
                for (const QgfGeometry& g : model.geometries)
                    for (const QgfVertex& v : g.vertices)
                        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)},
                        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
                const Vector3 c = (lo + hi) * 0.5f, ext = hi - lo;
                const float k = e.Size() / std::max({ext.x, ext.y, ext.z, 1e-3f});
                float radius = 0;
                for (const QgfGeometry& g : model.geometries)
                    for (const QgfVertex& v : g.vertices)
                        if ((v.z - lo.z) * k < 2.5f)
                            radius = std::max(radius, std::hypot(v.x - c.x, v.y - c.y) * k);
                byType[p.type] = {0, 0, radius};
            }
            out.push_back({float(p.x), float(p.y), byType[p.type].radius});
        }
        return out;
    }

    static TempDir* dir_;
    static int result_;
    Ground ground_;
    KindSize sizes_[kCreatureKindCount];
    WaypointPath camera_[kCameraPathCount];
    int cutKey_ = -1;
};
TempDir* FlyThroughPlan::dir_ = nullptr;
int FlyThroughPlan::result_ = -1;

TEST_F(FlyThroughPlan, TheEyeClearsTheGroundAndKeepsABodyLengthFromEveryCreature) {
    for (float t = 0; t < kFlightEnd; t += 1) {
        const Frame f = Play(t);
        ASSERT_GE(f.eye.z, std::max(ground_.At(f.eye.x, f.eye.y), kWater) + 3.0f) << "step " << t;
        ASSERT_LE(f.eye.z, 173.316f) << "step " << t;
    }
    for (int mode = 1; mode <= 4; mode++)
        for (const Creature& c : Cast(mode)) {
            if (c.keys.count == 0) continue;
            const KindSize& s = sizes_[c.kind];
            ASSERT_GT(s.radius, 0);
            for (float t = 0; t < kFlightEnd; t += 1) {
                const float gap = Length(Play(t).eye - CreatureAt(c.keys, c.kind, t)) - s.radius;
                ASSERT_GE(gap, s.length) << "demo " << mode << " kind " << c.kind << " step " << t;
            }
        }
}

TEST_F(FlyThroughPlan, TheCameraEasesEveryTurnAndClimbAndCutsOnceToAnotherShot) {
    // Angular acceleration of the view and vertical acceleration of the eye per step squared,
    // measured over a fifth of a second (the spline's keys lie closer than that). A tilt, turn
    // or climb that starts within a frame at the rates of the movie breaks the bounds.
    constexpr float kTurnBound = 0.0015f, kClimbBound = 0.015f;
    constexpr float h = 5;
    int cuts = 0;
    float worstTurn = 0, worstClimb = 0;
    for (float t = h; t < kFlightEnd - h; t += 1) {
        const Frame a = Play(t - h), b = Play(t), c = Play(t + h);
        if (Play(t - 1).camera != b.camera) {
            cuts++;
            // Another place or another direction: not a jump between two similar views.
            const Frame before = Play(t - 1);
            const float moved = Length(b.eye - before.eye);
            const float turned = std::acos(std::clamp(Dot(before.dir, b.dir), -1.0f, 1.0f)) * 180 / kPi;
            EXPECT_TRUE(moved > 100 || turned > 60)
                << "cut at " << t << ": " << moved << " units, " << turned << " degrees";
            EXPECT_NEAR(t, kFlightCut, 1) << "the cut falls on the music's bar";
        }
        if (a.camera != c.camera) continue;
        const float turn = Length(c.dir - b.dir * 2.0f + a.dir) / (h * h);
        const float climb = std::fabs(c.eye.z - 2 * b.eye.z + a.eye.z) / (h * h);
        worstTurn = std::max(worstTurn, turn);
        worstClimb = std::max(worstClimb, climb);
        EXPECT_LT(turn, kTurnBound) << "step " << t;
        EXPECT_LT(climb, kClimbBound) << "step " << t;
        if (turn >= kTurnBound || climb >= kClimbBound) break;
    }
    EXPECT_EQ(cuts, 1);
    // The bounds are tight enough to matter: the movie does turn and climb.
    EXPECT_GT(worstTurn, kTurnBound * 0.05f);
    EXPECT_GT(worstClimb, kClimbBound * 0.02f);
}

TEST_F(FlyThroughPlan, EveryKindIsInShotForSecondsAndTheShowcaseKeepsItsTRex) {
    // Visible at a size where its walk reads: a twentieth of the screen's height at least.
    constexpr float kReadable = 0.05f;
    for (int mode = 1; mode <= 4; mode++) {
        SCOPED_TRACE("demo " + std::to_string(mode));
        const std::vector<Creature> cast = Cast(mode);
        const float end = mode == 1 ? kFlightEnd : 624; // timed_demo_end of the shader demos
        std::map<int, int> framesOfKind;
        int showcased = 0;
        for (float t = 0; t < end; t += 1) {
            const Frame f = Play(t);
            std::map<int, bool> seen;
            for (const Creature& c : cast) {
                if (c.keys.count == 0) continue;
                const KindSize& s = sizes_[c.kind];
                if (OnScreen(f, CreatureAt(c.keys, c.kind, t), s.radius) >= kReadable) seen[c.kind] = true;
            }
            for (const auto& [kind, yes] : seen) framesOfKind[kind]++;
            showcased += seen[kRex] ? 1 : 0;
        }
        if (mode == 1) {
            for (int kind = 0; kind < kCreatureKindCount; kind++)
                EXPECT_GE(framesOfKind[kind], 100) << "kind " << kind << ": four seconds on screen at least";
        } else {
            EXPECT_GE(showcased, int(0.8f * end)) << "the T-Rex is in view for most of the showcase";
        }
    }
}

TEST_F(FlyThroughPlan, CreaturesWalkClearOfObjectsAndCallWhereTheCameraHearsThem) {
    const std::vector<Footing> footings = Footings();
    ASSERT_GT(footings.size(), 100u);
    for (int mode = 1; mode <= 4; mode++)
        for (const Creature& c : Cast(mode)) {
            if (c.keys.count == 0) continue;
            const bool walks = c.kind != kFlyer && c.kind != kSwimmer;
            for (float t = 0; walks && t < kFlightEnd; t += 2) {
                const Vector3 p = ProcessKeyPoints(c.keys, t);
                for (const Footing& o : footings) {
                    const float d = std::hypot(p.x - o.x, p.y - o.y);
                    ASSERT_GE(d, o.radius + sizes_[c.kind].halfWidth)
                        << "demo " << mode << " kind " << c.kind << " at " << p.x << " " << p.y << " step "
                        << t << " meets an object of radius " << o.radius << " at " << o.x << " " << o.y;
                }
            }
            // A call on the timeline is heard: the positional player plays within 170 units,
            // loud enough within 120.
            for (int i = 0; mode == 1 && i < c.keys.count; i++) {
                if (std::strcmp(c.keys[i].animation, "ShowAggr")) continue;
                const float t = c.keys[i].time;
                if (t >= kFlightEnd) continue;
                const float d = Length(Play(t).eye - ProcessKeyPoints(c.keys, t));
                EXPECT_LT(d, 120.0f) << "kind " << c.kind << " calls at step " << t;
            }
        }
}

} // namespace
