// The generated creatures read back through the program's readers: models, animations, lists,
// property files, rosters and waypoints; planted feet, closing loops, paths on the island.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "characters/AnimList.h"
#include "characters/Timeline.h"
#include "characters/Waypoints.h"
#include "external/anim/AnimFiles.h"
#include "external/anim/Posing.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"
#include "tools/islandgen/CreatureBodies.h"
#include "tools/islandgen/CreaturePaths.h"
#include "tools/islandgen/IslandGen.h"
#include "tools/islandgen/Terrain.h"
#include "tools/islandgen/TerrainShape.h"

namespace fs = std::filesystem;

namespace {

// Shared between CountLine and Load: Load sets it to zero before parsing and expects it to be zero
// afterwards.
int s_printed = 0;
// Stands in for the readers' printf-style message callback. The text and its arguments are
// dropped, and only the number of calls matters.
void CountLine(const char*, ...) {
    s_printed++;
}

// The 7 passed to RunIslandGen is the length of argv, program name included, so it has to change
// with the list. The default seed "1" is the one the roster test assumes when it builds its own
// ground.
int RunGenerator(const std::string& out, const char* groups, const char* seed = "1") {
    const char* argv[] = {"islandgen", "--out", out.c_str(), "--only", groups, "--seed", seed};
    return RunIslandGen(7, argv);
}

// A file that cannot be opened gives an empty vector, not an error, so a missing file shows up
// later as a failed parse or a byte mismatch.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One kind's files as the program sees them.
struct LoadedKind {
    SkinnedModelFile model;
    AnimFile anim;
    list<AnimRecord> anims;
    float scale = 0, animSpeed = 0;
    // 99 is none of the levels the tests expect (-1, 0 and 1), so a level that was never filled in
    // cannot pass for a real one.
    int lifeLevel = 99;
    bool Has(const char* name) const {
        for (int i = 0; i < anims.count; i++)
            if (std::strcmp(anims[i].name, name) == 0) return true;
        return false;
    }
    // The result points into this object's own list, so it is good only while the LoadedKind lives
    // and its list is unchanged. Null means that no name matches exactly.
    const AnimRecord* Find(const char* name) const {
        for (int i = 0; i < anims.count; i++)
            if (std::strcmp(anims[i].name, name) == 0) return &anims[i];
        return nullptr;
    }
    // Poses the skeleton in two steps, local poses first and then their world transforms. The
    // frame may be fractional, and the foot test samples quarter frames. In each 12-entry matrix
    // the tests read m[7] as the y position and m[11] as the height.
    std::vector<BoneXform> World(float frame) const {
        PoseRequest r;
        r.frame[0] = r.prevFrame[0] = frame;
        std::vector<LocalPose> locals;
        std::vector<BoneXform> world;
        PoseLocals(model, anim, r, &locals);
        BoneWorlds(model, locals, &world);
        return world;
    }
};

// The generator runs once for the whole suite and the tests share its output directory. Each test
// loads the kinds it needs afresh, so no parsed state passes from one test to the next.
class CreatureFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        const char* source = std::getenv("AMBER_SOURCE_DIR");
        // Set before the generator runs in this same process, so whatever it looks up in the
        // environment already has the new value. The final 1 replaces a value that was there
        // before.
        if (source) setenv("AMBER_ENGINE_INI", (std::string(source) + "/engine.ini").c_str(), 1);
        result_ = RunGenerator(dir_->Path(), "settings,camera,creatures");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A failed generator run stops each test here, before its body. The directory change is needed
    // because the tests open "data/anim", "engine.ini" and the level files by relative path.
    void SetUp() override {
        ASSERT_EQ(result_, 0);
        fs::current_path(dir_->Path());
    }
    // The order matters: the model is parsed first because its bone count is handed to the
    // animation reader, and the animation header then gives the frame count for the list. Failures
    // are reported with EXPECT, so the caller gets a LoadedKind even when a reader refused its
    // file.
    static LoadedKind Load(CreatureKind kind) {
        const std::string stem = std::string("data/anim/") + KindInfo(kind).stem;
        LoadedKind k;
        s_printed = 0;
        const std::vector<uint8_t> qgf = ReadBytes(stem + ".qgf"), qaf = ReadBytes(stem + ".qaf");
        EXPECT_TRUE(ParseSkinnedQgf(qgf.data(), qgf.size(), stem.c_str(), CountLine, &k.model)) << stem;
        EXPECT_TRUE(
            ParseQaf(qaf.data(), qaf.size(), stem.c_str(), int(k.model.bones.size()), CountLine, &k.anim));
        EXPECT_EQ(s_printed, 0) << stem << ": the readers repaired or refused something";
        // The frame count includes both ends: header values 0 and 99 would give 100.
        LoadAnimList((stem + ".qal").c_str(), k.anim.header[5] - k.anim.header[4] + 1, &k.anims);
        const std::string qid = "data\\anim\\" + std::string(KindInfo(kind).stem) + ".qid";
        // The fallback of 0 makes a missing scale or animspeed fail the checks that both are above
        // zero.
        k.scale = GetIniValue("scale", qid.c_str(), 0);
        k.animSpeed = GetIniValue("animspeed", qid.c_str(), 0);
        ReadIniInt(k.lifeLevel, "lifelevel", qid.c_str());
        return k;
    }
    static TempDir* dir_;
    static int result_;
};
TempDir* CreatureFiles::dir_ = nullptr;
// Starts at a value other than 0, so the check in SetUp passes only after a generator run that
// returned 0.
int CreatureFiles::result_ = -1;

TEST_F(CreatureFiles, KindsAreNamedInEngineIniAndReadBackWhole) {
    struct Want {
        CreatureKind kind;
        int lifeLevel;
        const char* hunted; // kind path the hunto text must find first, or null
        const char* enemy;
        std::vector<const char*> anims;
    };
    const std::vector<const char*> walker = {"BreathLoop",  "Blink",    "WalkLoop",  "RunLoop",
                                             "ShowAggr",    "LookLeft", "LookRight", "LookForward",
                                             "SniffGround", "Pain"};
    // Rows are looked up through their kind field, not by position. The flyer and the swimmer need
    // one body loop and a pain action, while the three walkers share the long list.
    const Want wants[] = {
        {kRex, 0, "brach.", nullptr, walker},
        {kBrachiosaur, 0, nullptr, "rex.", walker},
        {kFlyer, 1, nullptr, nullptr, {"FlyLoop", "Pain"}},
        {kSwimmer, -1, nullptr, nullptr, {"SwimLoop", "Pain"}},
        {kRaptor, 0, "brach.", "rex.", walker},
    };
    // Slot i holds the text of "monster" plus i, so a position here can be compared with a
    // CreatureKind. Entries without text are stored too, as dropping them would shift the later
    // ones.
    std::vector<std::string> kinds;
    for (int i = 0; i < 16; i++) {
        char key[16], value[256] = {};
        std::snprintf(key, sizeof key, "monster%d", i);
        ReadIniString(value, sizeof value, key, "engine.ini");
        kinds.push_back(value);
    }
    // Finds the lowest-numbered kind whose path contains the text, or -1. The test for empty text
    // is needed because find("") succeeds at once and would report kind 0. The dot in "rex." ties
    // the match to the part of the path just before the extension.
    auto firstMatch = [&](const std::string& text) {
        for (size_t i = 0; i < kinds.size(); i++)
            if (!text.empty() && kinds[i].find(text) != std::string::npos) return int(i);
        return -1;
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(KindInfo(w.kind).stem);
        // The kind table entry names the property file; the other files share its name.
        EXPECT_EQ(kinds[size_t(w.kind)], "data\\anim\\" + std::string(KindInfo(w.kind).stem) + ".qid");
        const LoadedKind k = Load(w.kind);
        EXPECT_GT(k.scale, 0);
        EXPECT_GT(k.animSpeed, 0);
        EXPECT_GT(GetIniValue("ai_senc", kinds[size_t(w.kind)].c_str(), 0), 0);
        EXPECT_EQ(k.lifeLevel, w.lifeLevel);
        const std::string hunted = GetIniString("hunto", kinds[size_t(w.kind)].c_str(), "");
        const std::string enemy = GetIniString("enemy", kinds[size_t(w.kind)].c_str(), "");
        // Compares the kinds that the texts lead to, not the texts themselves, so another wording
        // that finds the same kind first also passes. Where the table has null, the text must be
        // empty or match no kind.
        EXPECT_EQ(firstMatch(hunted), w.hunted ? firstMatch(w.hunted) : -1);
        EXPECT_EQ(firstMatch(enemy), w.enemy ? firstMatch(w.enemy) : -1);
        const std::string snd = KindInfo(w.kind).soundStem;
        EXPECT_EQ(GetIniString("sound0", kinds[size_t(w.kind)].c_str(), ""), snd + "_pain1.wav");
        EXPECT_EQ(GetIniString("aggr0", kinds[size_t(w.kind)].c_str(), ""), snd + "_threat1.wav");
        for (const char* name : w.anims) EXPECT_TRUE(k.Has(name)) << name;

        // Fatal, because the next line takes a reference to the first geometry.
        ASSERT_EQ(k.model.geoms.size(), 1u);
        const SkinGeometry& g = k.model.geoms[0];
        EXPECT_GE(g.FaceCount(), 1000);
        EXPECT_LE(g.FaceCount(), 3000); // software renderer: a few creatures in view at once
        ASSERT_EQ(k.model.textures.size(), 1u);
        EXPECT_TRUE(fs::exists(fs::path("data/anim") / k.model.textures[0]));
        EXPECT_TRUE(fs::exists(fs::path("data/anim") / (std::string(KindInfo(w.kind).stem) + "_bump.jpg")));
        // Faces turn their front outwards: the face normal agrees with its corners' normals.
        int inward = 0;
        // Faces are stored with a stride of four, and the first three entries are the corners.
        // With a=(0,0,0), b=(1,0,0), c=(0,1,0) the cross product is (0,0,1); corner normals
        // pointing up give a positive dot product, and swapping b and c makes it negative, which
        // counts as inward. The small threshold keeps faces of no area from being counted.
        for (int f = 0; f < g.FaceCount(); f++) {
            const Vector3 &a = g.positions[size_t(g.faces[size_t(f) * 4])],
                          &b = g.positions[size_t(g.faces[size_t(f) * 4 + 1])],
                          &c = g.positions[size_t(g.faces[size_t(f) * 4 + 2])];
            Vector3 n{};
            for (int j = 0; j < 3; j++) n = n + g.normals[size_t(g.faces[size_t(f) * 4 + size_t(j)])];
            inward += Dot(Cross(b - a, c - a), n) < -1e-9f;
        }
        EXPECT_EQ(inward, 0);
        // Smooth skinning: several vertices share their weight between bones.
        int blended = 0;
        // Each vertex has four weight slots, and this reads the second one. More than a fifth of
        // the vertices must have over 0.05 there.
        for (size_t v = 0; v < g.positions.size(); v++) blended += g.boneWeight[v * 4 + 1] > 0.05f;
        EXPECT_GT(blended, int(g.positions.size()) / 5);
    }
}

TEST_F(CreatureFiles, LoopsCloseAndActionsBeginAndEndAtRest) {
    for (int kind = 0; kind < kCreatureKindCount; kind++) {
        const LoadedKind k = Load(CreatureKind(kind));
        SCOPED_TRACE(KindInfo(CreatureKind(kind)).stem);
        std::vector<LocalPose> rest;
        BindLocals(k.model, &rest);
        std::vector<BoneXform> restWorld;
        BoneWorlds(k.model, rest, &restWorld);
        for (int i = 0; i < k.anims.count; i++) {
            const AnimRecord& a = k.anims[i];
            // The name alone decides which rule applies: "WalkLoop" must only close on itself,
            // while "Pain" must also match the bind pose at both ends.
            const bool loop = std::strstr(a.name, "Loop") != nullptr;
            // Both start and stop are frames of the animation, so stop is posed itself and not the
            // frame before it.
            const std::vector<BoneXform> first = k.World(float(a.start)), last = k.World(float(a.stop));
            for (size_t b = 0; b < first.size(); b++)
                for (int e = 0; e < 12; e++) {
                    // A loop's last pose is its first; an action starts and ends at the bind pose,
                    // so it layers over any body loop without a jump.
                    EXPECT_NEAR(first[b].m[e], last[b].m[e], 1e-4f) << a.name << " bone " << b;
                    if (!loop) {
                        EXPECT_NEAR(first[b].m[e], restWorld[b].m[e], 1e-4f) << a.name << " bone " << b;
                    }
                }
        }
    }
}

TEST_F(CreatureFiles, StandingFeetStayPutAtTheListedSpeed) {
    for (CreatureKind kind : {kRex, kBrachiosaur, kRaptor}) {
        const LoadedKind k = Load(kind);
        std::vector<int> feet; // balls of the feet: low bones at the end of the leg chains
        for (size_t b = 0; b < k.model.bones.size(); b++) {
            const std::string n = k.model.bones[b].name;
            // rfind with position 0 is a prefix test, so numbered or sided bone names match as
            // well.
            if (n.rfind("toe", 0) == 0 || n.rfind("hand", 0) == 0) {
                const std::vector<BoneXform> w = k.World(0);
                // A hand held higher than 0.5 at frame 0 does not count as a foot. This is how the
                // same rule must come to four feet for the brachiosaur and two for the others.
                if (w[b].m[11] < 0.5f) feet.push_back(int(b));
            }
        }
        ASSERT_EQ(feet.size(), kind == kBrachiosaur ? 4u : 2u);
        for (const char* gait : {"WalkLoop", "RunLoop"}) {
            SCOPED_TRACE(std::string(KindInfo(kind).stem) + " " + gait);
            const AnimRecord* a = k.Find(gait);
            ASSERT_NE(a, nullptr);
            ASSERT_GT(a->speed, 0);
            // World distance per animation frame: speed * 0.01 per frame step, animspeed * 1.15
            // frames per step.
            const float perFrame = a->speed * 0.01f / (k.animSpeed * 1.15f);
            // The height of the first foot at the gait's first frame serves as ground level for
            // all the feet, so that foot has to be down when the loop starts.
            const float restZ = k.World(float(a->start))[size_t(feet[0])].m[11];
            for (int foot : feet) {
                int standing = 0;
                float anchor = 0;
                bool down = false;
                for (float f = float(a->start); f <= float(a->stop); f += 0.25f) {
                    const BoneXform w = k.World(f)[size_t(foot)];
                    // The body travels towards -y, so a planted foot must slide towards +y in
                    // model space at the same rate. With perFrame 0.1, four frames after the start
                    // the scaled foot position must have grown by 0.4 for worldY to stay the same.
                    const float worldY = k.scale * w.m[7] - (f - float(a->start)) * perFrame;
                    const bool bearing = w.m[11] < restZ + 0.002f * k.scale;
                    // Taken afresh at each touchdown, so a foot may land in a new place but must
                    // not drift from it until it lifts.
                    if (bearing && !down) anchor = worldY;
                    if (bearing) {
                        EXPECT_NEAR(worldY, anchor, 0.03f * k.scale) << "frame " << f;
                    }
                    standing += bearing;
                    down = bearing;
                }
                // Four samples per frame: a gait from frame 0 to 30 gives 120, and each foot must
                // bear in more than 36 of them.
                const int samples = (a->stop - a->start) * 4;
                EXPECT_GT(standing, samples * 3 / 10) << "foot " << foot << " hardly touches the ground";
            }
        }
    }
}

// The list loads anim.lst straight into records of this type, so the order and width of the fields
// must follow the file.
struct RosterRecord {
    int32_t x, y, heading, mode, kind;
};

TEST_F(CreatureFiles, RostersAndPathsKeepTheCreaturesOnTheIslandAndInView) {
    // The argument must equal the seed the suite's generator ran with, or the heights would belong
    // to another island.
    const IslandShape ground = IslandGround(1); // the stored height grid the program walks on
    // Reach at which the program still draws a kind: bounding radius x 20.4, at least 32, at most 204.
    std::map<int, float> reach;
    for (int kind = 0; kind < kCreatureKindCount; kind++) {
        const LoadedKind k = Load(CreatureKind(kind));
        BoundingBox box =
            BoundingBoxFromPoints(k.model.geoms[0].positions.data(), int(k.model.geoms[0].positions.size()));
        float r = 0;
        for (const Vector3& p : k.model.geoms[0].positions) r = std::max(r, Length(p - BoxCenter(box)));
        // A scaled radius of 2 gives 40.8; a radius of 1 would give 20.4 and is raised to 32; a
        // radius of 12 would give 244.8 and is cut to 204.
        reach[kind] = std::min(204.0f, std::max(32.0f, r * k.scale * 20.4f));
    }
    for (int mode = 0; mode < kDemoLevels; mode++) {
        SCOPED_TRACE("demo " + std::to_string(mode));
        list<RosterRecord> roster;
        ASSERT_GT(roster.Load(LevelPath(mode, "anim.lst").c_str()), 0);
        ASSERT_LE(roster.count, 64);
        WaypointPath camera[2];
        LoadWaypointFile(LevelPath(mode, CameraPathFileName(kCamera0Positions)).c_str(), camera[0]);
        LoadWaypointFile(LevelPath(mode, CameraPathFileName(kCamera1Positions)).c_str(), camera[1]);
        std::map<int, int> kinds;
        for (int i = 0; i < roster.count; i++) {
            const RosterRecord& r = roster[i];
            // The range checks on kind are fatal because the value is later cast to CreatureKind
            // and used to look up files and reach.
            ASSERT_GE(r.kind, 0);
            ASSERT_LT(r.kind, kCreatureKindCount);
            kinds[r.kind]++;
            EXPECT_TRUE(r.x > 0 && r.x < 1024 && r.y > 0 && r.y < 1024);
            char name[64];
            // A creature's path is found by its position in the roster, so the order of anim.lst
            // and the numbers of the waypoint files belong together.
            std::snprintf(name, sizeof name, "waypoint\\anim_wp_%d.lst", i);
            WaypointPath keys;
            LoadWaypointFile(LevelPath(mode, name).c_str(), keys);
            EXPECT_EQ(keys.count > 0, mode > 0) << "creature " << i; // the walk has free creatures
            float nearest = 1e9f;
            for (int j = 0; j < keys.count; j++) {
                const Waypoint& w = keys[j];
                SCOPED_TRACE("creature " + std::to_string(i) + " key " + std::to_string(j));
                ASSERT_TRUE(w.x > 0 && w.x < 1024 && w.y > 0 && w.y < 1024);
                if (j > 0) {
                    // Equal times are allowed, but not together with a move of more than 0.1 in a
                    // walking loop: the speed check below would then divide by zero and fail.
                    EXPECT_GE(w.time, keys[j - 1].time);
                }
                const float z = GroundHeight(ground, w.x, w.y);
                // Three rules for height: a swimmer's key lies under the water with the ground
                // more than 0.5 below it, a flyer's is more than 5 above the ground, and the other
                // kinds stand on dry ground to within 0.01.
                if (r.kind == kSwimmer) {
                    EXPECT_LT(w.z, kIslandWaterLevel);
                    EXPECT_LT(z, w.z - 0.5f);
                } else if (r.kind == kFlyer) {
                    EXPECT_GT(w.z, z + 5);
                } else {
                    EXPECT_GT(z, kIslandWaterLevel);
                    EXPECT_NEAR(w.z, z, 0.01f);
                }
                // Walking keys go at the list speed of their loop, so the feet do not slide.
                if (j + 1 < keys.count && std::strstr(w.animation, "Loop") &&
                    std::strcmp(w.animation, "BreathLoop")) {
                    const std::string qal =
                        "data\\anim\\" + std::string(KindInfo(CreatureKind(r.kind)).stem) + ".qal";
                    list<AnimRecord> anims;
                    // Load passes the real frame count here. This call needs just the speeds, so
                    // it passes a large number instead of parsing the animation file.
                    LoadAnimList(qal.c_str(), 100000, &anims);
                    // Stays 0 when the key names an animation that is not in the list, and a
                    // moving creature then fails the speed check.
                    float speed = 0;
                    for (int n = 0; n < anims.count; n++)
                        if (!std::strcmp(anims[n].name, w.animation)) speed = anims[n].speed * 0.01f;
                    const Waypoint& next = keys[j + 1];
                    const float d = std::hypot(next.x - w.x, next.y - w.y);
                    if (d > 0.1f) {
                        // A listed speed of 200 means 2 units per time unit, so 10 units covered
                        // in 5 time units fits, and anything from 1.94 to 2.06 is accepted.
                        EXPECT_NEAR(d / (next.time - w.time), speed, speed * 0.03f) << w.animation;
                    }
                }
            }
            // The movie passes every creature close enough to draw it.
            for (float t = 0; keys.count > 0 && t < 3500; t += 5) {
                // Up to time 1500 the second camera path is used if it has keys; otherwise, and
                // from 1500 on, the first.
                const WaypointPath& cam = t < 1500 && camera[1].count ? camera[1] : camera[0];
                const Vector3 c = ProcessKeyPoints(cam, t), p = ProcessKeyPoints(keys, t);
                nearest = std::min(nearest, std::hypot(c.x - p.x, c.y - p.y));
            }
            if (keys.count > 0) {
                // Distances are horizontal and taken every 5 time units, and the factor 0.8 keeps
                // the closest sample well inside the drawing reach.
                EXPECT_LT(nearest, reach[r.kind] * 0.8f) << "creature " << i << " kind " << r.kind;
            }
        }
        if (mode == 1) {
            for (int kind = 0; kind < kCreatureKindCount; kind++)
                EXPECT_GT(kinds[kind], 0) << "kind " << kind;
            EXPECT_GE(kinds[kBrachiosaur], 3); // a herd
        }
        if (mode >= 2) {
            EXPECT_EQ(kinds[kRex], roster.count); // the shader demos load only the T-Rex
            EXPECT_GE(roster.count, 2);
        }
    }
}

// The area a body covers seen along one axis, from its bind pose: triangles rasterised on a
// 5 cm grid.
float SilhouetteArea(const SkinnedMesh& m, int across, int upAxis) {
    const float cell = 0.05f;
    float lo[3] = {1e9f, 1e9f, 1e9f};
    auto coord = [](const Vector3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    for (const Vector3& p : m.positions)
        for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], coord(p, a));
    // 480 cells of 0.05 cover 24 units along each axis, measured from the body's lowest
    // coordinate. Anything beyond that is clipped by the limits below.
    const int n = 480;
    std::vector<uint8_t> grid(size_t(n) * n, 0);
    for (size_t f = 0; f + 2 < m.faces.size(); f += 3) {
        float x[3], y[3];
        for (int k = 0; k < 3; k++) {
            const Vector3& p = m.positions[size_t(m.faces[f + size_t(k)])];
            x[k] = (coord(p, across) - lo[across]) / cell;
            y[k] = (coord(p, upAxis) - lo[upAxis]) / cell;
        }
        const int x0 = std::max(0, int(std::min({x[0], x[1], x[2]}))),
                  x1 = std::min(n - 1, int(std::max({x[0], x[1], x[2]})) + 1);
        const int y0 = std::max(0, int(std::min({y[0], y[1], y[2]}))),
                  y1 = std::min(n - 1, int(std::max({y[0], y[1], y[2]})) + 1);
        for (int j = y0; j <= y1; j++)
            for (int i = x0; i <= x1; i++) {
                const float px = float(i) + 0.5f, py = float(j) + 0.5f;
                float d[3];
                // Each d is the signed area test of the cell centre against one edge. For the
                // triangle (0,0), (4,0), (0,4) and the centre (0.5,0.5) they are 2, 12 and 2, so
                // the cell is covered. Accepting all-negative as well makes faces seen from behind
                // count too.
                for (int k = 0; k < 3; k++) {
                    const int l = (k + 1) % 3;
                    d[k] = (x[l] - x[k]) * (py - y[k]) - (y[l] - y[k]) * (px - x[k]);
                }
                if ((d[0] >= 0 && d[1] >= 0 && d[2] >= 0) || (d[0] <= 0 && d[1] <= 0 && d[2] <= 0))
                    grid[size_t(j) * n + size_t(i)] = 1;
            }
    }
    long count = 0;
    for (uint8_t c : grid) count += c;
    // Each cell holds 0 or 1 however many triangles cover it, so overlapping parts are not added
    // twice. 400 covered cells make an area of 1.
    return float(count) * cell * cell;
}

TEST(CreatureBodies, BodiesAreFullFromTheFrontNotTubesSeenEndOn) {
    // Seen from the front (across x, up z) a body shows a good share of what it shows from the
    // side (along y): a deep chest and belly between the legs, not a thin tube.
    struct Bound {
        CreatureKind kind;
        float frontOverSide;
    };
    // Lowest accepted ratio of front to side area. A front of 2 and a side of 5 give 0.4, which
    // passes for the T-Rex at 0.38 but would fail for the brachiosaur at 0.45.
    const Bound kBounds[] = {
        {kRex, 0.38f}, {kBrachiosaur, 0.45f}, {kFlyer, 0.6f}, {kSwimmer, 0.4f}, {kRaptor, 0.38f}};
    for (const Bound& b : kBounds) {
        const CreatureBody body = BuildCreatureBody(b.kind);
        // Axis 2 is up in both views; spreading across x gives the front and across y the side.
        const float front = SilhouetteArea(body.mesh, 0, 2), side = SilhouetteArea(body.mesh, 1, 2);
        EXPECT_GT(front / side, b.frontOverSide) << KindInfo(b.kind).title;
        EXPECT_GE(body.mesh.TriangleCount(), 1000) << KindInfo(b.kind).title;
        EXPECT_LE(body.mesh.TriangleCount(), 3000) << KindInfo(b.kind).title;
    }
}

TEST_F(CreatureFiles, SameSeedSameBytes) {
    TempDir again;
    // Must name the same groups as the suite's own run and use the same default seed, or the two
    // trees would differ for that reason alone.
    ASSERT_EQ(RunGenerator(again.Path(), "settings,camera,creatures"), 0);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_->Path())) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), dir_->Path());
        // A file that the second run did not write reads as empty and so differs from any
        // first-run file with content.
        EXPECT_EQ(ReadBytes(e.path()), ReadBytes(again.Path() / rel)) << rel;
        files++;
    }
    // Keeps the test from passing on an empty or nearly empty output directory, where the loop
    // would compare little or nothing.
    EXPECT_GT(files, 30);
}

} // namespace
