// Creature kinds, the roster and its creatures, waypoint files and the editing operations, on
// small kinds and rosters the tests write.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "characters/CreatureKinds.h"
#include "characters/Creatures.h"
#include "characters/ObstacleMap.h"
#include "external/anim/OrbAnim.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "tests/anim/AnimTestFiles.h"
#include "tests/characters/CreatureFiles.h"
#include "world/StaticCatalogue.h"

namespace {

// Searches all slots for a part of a line, so the message need not be the latest. Clearing the
// console in SetUp keeps a message of an earlier test from matching.
bool ConsoleSaid(const char* text) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::strstr(ConsoleLine(i), text)) return true;
    return false;
}

// Counts occupied slots. This can be less than RosterCount(), which also includes records whose
// creature was not created.
int CreatureCount() {
    int n = 0;
    for (int i = 0; i < kMaxCreatures; ++i) n += GetCreature(i) != nullptr;
    return n;
}

// The channel stores an index into its kind's animation list, so the creature must have a loaded
// kind and a started channel.
const char* Playing(const Creature& c, int channel) {
    return c.kind->animations[c.anim.channel[channel].anim].name;
}

class RosterTest : public GlFixture {
  protected:
    // Demo mode 0 ties the tests to data\demo0, where the rosters and waypoint files are written.
    // Kinds and console lines are global and are cleared so that each test starts from its own
    // files.
    void SetUp() override {
        GlFixture::SetUp();
        ForceConsoleWindow(true);
        ClearConsole();
        ForgetCreatureKinds();
        EditRunSettings().animObj = 1;
        EditRunSettings().demoMode = 0;
        EditRunSettings().editorMode = false;
        g_waterLevel = 10;
        InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        ForgetCreatureKinds();
        GlFixture::TearDown();
    }
    // Kinds rex (0, hunting brach.), brach (2) and raptor (3, enemy rex.) with monster1 commented out.
    void WriteThreeKinds() {
        WriteTestKind({"rex", 0, 1, "brach.", "", ""});
        WriteTestKind({"brach", 0, 1, "", "", ""});
        WriteTestKind({"raptor", 0, 1, "brach.", "rex.", ""});
        // The commented entry still takes up number 1, which is why brach is kind 2 and raptor
        // kind 3.
        WriteTestEngineIni({"data\\anim\\rex.qid", "//data\\anim\\old.qid", "data\\anim\\brach.qid",
                            "data\\anim\\raptor.qid"});
    }
    TempDir dir_;
};

// A record's index is also its creature's slot and waypoint file number, so bad kinds such as 16
// and -1 are kept instead of removed. Positions are clamped to the map, -5 to 0 and 5000 to 1023,
// while a heading of 725 passes through unchanged.
TEST(RosterFile, RecordsKeepTheirIndexWithBadKindsAndOffMapPositionsClamped) {
    ForceConsoleWindow(true);
    std::vector<RosterRecord> records = {
        {10, 20, 90, 2, 0}, {30, 40, 0, 2, 16}, {50, 60, 0, 2, -1}, {-5, 5000, 725, 2, 3}};
    list<RosterRecord> out;
    std::vector<uint8_t> bytes = RosterBytes(records);
    bytes.push_back(7); // a short record at the end is dropped
    ASSERT_TRUE(ParseRoster(bytes.data(), bytes.size(), &out));
    ASSERT_EQ(out.Count(), 4) << "record i stays record i";
    const struct {
        int x, y, heading, kind;
    } want[] = {{10, 20, 90, 0}, {30, 40, 0, 16}, {50, 60, 0, -1}, {0, 1023, 725, 3}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].x, want[i].x);
        EXPECT_EQ(out[i].y, want[i].y);
        EXPECT_EQ(out[i].heading, want[i].heading);
        EXPECT_EQ(out[i].kind, want[i].kind);
    }

    // Seventy records are cut to the slot limit. The same output list is used again, so the four
    // records from before must be replaced and not added to.
    std::vector<RosterRecord> many(70, RosterRecord{100, 100, 0, 2, 1});
    bytes = RosterBytes(many);
    ASSERT_TRUE(ParseRoster(bytes.data(), bytes.size(), &out));
    EXPECT_EQ(out.Count(), kMaxCreatures);

    // A wrong element size is refused as a whole, and the list, still full from the previous call,
    // must come back empty.
    bytes = RosterBytes(records, 24);
    EXPECT_FALSE(ParseRoster(bytes.data(), bytes.size(), &out));
    EXPECT_EQ(out.Count(), 0);
    EXPECT_FALSE(ParseRoster(bytes.data(), 2, &out));
}

TEST(WaypointFileCheck, NotANumberIsSkippedHugeIsClampedAndNamesStayTerminated) {
    TempDir dir;
    // The leading element size, 80 as four little-endian bytes; each record adds 80 bytes after
    // it.
    std::vector<uint8_t> bytes = {80, 0, 0, 0};
    // Builds a valid record first and then copies the name over its bytes at offset 12. This way a
    // name can be stored without a terminator, which the encoder is not asked to do.
    auto add = [&](float x, float y, float time, const char* name, size_t nameBytes) {
        Waypoint k = MakeWaypoint(x, y, 5, time, "");
        uint8_t rec[kWaypointRecordBytes];
        EncodeWaypoint(k, rec);
        std::memcpy(rec + 12, name, nameBytes);
        bytes.insert(bytes.end(), rec, rec + sizeof rec);
    };
    // The array has 32 letters and a terminator, but only the 32 letters are copied into the
    // record.
    const char longName[33] = "WalkLoopWalkLoopWalkLoopWalkLoop";
    add(10, 10, 0, "WalkLoop", 9);
    add(std::nanf(""), 10, 10, "RunLoop", 8);
    add(1e30f, -1e30f, 20, longName, 32);
    // An infinite time drops the record just as the NaN position above does, so two of the four
    // records remain.
    add(30, 30, std::numeric_limits<float>::infinity(), "Blink", 6);
    WriteBytes("wp.lst", bytes);
    WaypointPath path;
    ASSERT_TRUE(LoadWaypointFile("wp.lst", path));
    ASSERT_EQ(path.Count(), 2);
    EXPECT_STREQ(path[0].animation, "WalkLoop");
    EXPECT_FLOAT_EQ(path[1].x, kWaypointCoordinateLimit);
    EXPECT_FLOAT_EQ(path[1].y, -kWaypointCoordinateLimit);
    // The last of the 32 name bytes gives way to the terminator, leaving 31 letters.
    EXPECT_EQ(std::strlen(path[1].animation), 31u);
}

TEST_F(RosterTest, KindsLoadInOrderAndTheRosterMakesTheirCreatures) {
    WriteThreeKinds();
    // Record 3 names kind 5, which is not listed, and record 4 names the commented kind 1. Both
    // stay in the roster but get no creature, hence five records and three creatures. No record
    // uses kind 3, so the raptor is skipped.
    WriteTestRoster(0, {{100, 100, 0, 6, 0},
                        {200, 200, 0, 6, 2},
                        {210, 200, 0, 6, 2},
                        {300, 300, 0, 6, 5},
                        {400, 400, 0, 6, 1}});
    LoadCreatureKinds();
    ASSERT_NE(CreatureKindMesh(0), nullptr);
    ASSERT_NE(CreatureKindMesh(0)->model, nullptr);
    EXPECT_EQ(CreatureKindMesh(1), nullptr) << "an entry beginning with // names no kind";
    EXPECT_NE(CreatureKindMesh(2), nullptr);
    EXPECT_EQ(CreatureKindMesh(3), nullptr) << "no roster record uses the raptor";
    EXPECT_TRUE(ConsoleSaid("Skipped data\\anim\\raptor.qid"));
    // The name "brach." from the property file has been resolved to a kind number; a kind without
    // an enemy holds -1.
    EXPECT_EQ(CreatureKindMesh(0)->huntedKind, 2);
    EXPECT_EQ(CreatureKindMesh(0)->enemyKind, -1);

    EXPECT_EQ(RosterCount(), 5);
    EXPECT_EQ(CreatureCount(), 3) << "creatures of kinds that are not loaded are dropped";
    const Creature* rex = GetCreature(0);
    ASSERT_NE(rex, nullptr);
    // Channel 0 carries the main loop, and channel 1 blinks at the same time.
    EXPECT_STREQ(Playing(*rex, 0), "BreathLoop");
    EXPECT_STREQ(Playing(*rex, 1), "Blink");
    EXPECT_FLOAT_EQ(rex->baseHeight, 12);
    EXPECT_EQ(rex->renderMode, 6);
    EXPECT_EQ(GetCreature(3), nullptr);
}

// A record of a bad kind leaves its slot empty; the creatures after it keep their slots and
// their own waypoint files.
TEST_F(RosterTest, ABadKindLeavesItsSlotEmptyAndTheNextCreatureKeepsItsFile) {
    WriteTestKind({"rex", 0, 1, "", "", ""});
    WriteTestEngineIni({"data\\anim\\rex.qid"});
    WriteTestRoster(0, {{100, 100, 0, 6, 0}, {200, 200, 0, 6, 16}, {300, 300, 0, 6, 0}});
    FsCreateDirectories("data/demo0/waypoint");
    WaypointPath keys;
    // The key lies at x = 310 and the roster record at 300, so the value checked at the end can
    // only come from the file.
    InsertWaypoint(keys, MakeWaypoint(310, 320, 5, 7, ""));
    // The file number is the roster index 2, although this is only the second creature that
    // exists. Numbering by living creatures would look for anim_wp_1.lst.
    ASSERT_TRUE(SaveWaypointFile("data\\demo0\\waypoint\\anim_wp_2.lst", keys));
    LoadCreatureKinds();
    EXPECT_EQ(RosterCount(), 3);
    EXPECT_EQ(CreatureCount(), 2);
    EXPECT_EQ(GetCreature(1), nullptr);
    const Creature* third = GetCreature(2);
    ASSERT_NE(third, nullptr);
    EXPECT_FLOAT_EQ(third->x, 300);
    ASSERT_EQ(third->waypoints.Count(), 1);
    EXPECT_FLOAT_EQ(third->waypoints[0].x, 310);
}

TEST_F(RosterTest, ABadPropertyFileStopsAllLoading) {
    WriteTestKind({"rex", 0, 1, "", "", ""});
    WriteTestKind({"broken", 0, 0, "", "", ""}); // scale 0
    // The broken kind comes first and the roster does use rex, so rex is missing because loading
    // stopped and not because nobody needs it.
    WriteTestEngineIni({"data\\anim\\broken.qid", "data\\anim\\rex.qid"});
    WriteTestRoster(0, {{100, 100, 0, 6, 0}, {200, 200, 0, 6, 1}});
    LoadCreatureKinds();
    EXPECT_TRUE(ConsoleSaid("  Error in qid file or file not found: data\\anim\\broken.qid"));
    EXPECT_EQ(CreatureKindMesh(1), nullptr);
    EXPECT_EQ(CreatureCount(), 0);
}

// The fly-through's camera route is the level's: it loads with the animals off, and after a
// kind that stopped the loading.
TEST_F(RosterTest, CameraPathsLoadWithoutCreaturesToo) {
    WriteTestKind({"broken", 0, 0, "", "", ""}); // scale 0
    WriteTestEngineIni({"data\\anim\\broken.qid"});
    WriteTestRoster(0, {{100, 100, 0, 6, 0}});
    // The camera path is global and may still hold keys, so it is emptied before the single key is
    // added and saved.
    CameraPositionPath(0).Clear();
    InsertWaypoint(CameraPositionPath(0), MakeWaypoint(300, 200, 40, 0, ""));
    ASSERT_TRUE(SaveCameraPaths(0));
    // With 0 the animals are switched off; with 1 the broken kind stops the loading. Neither run
    // makes a creature, yet both must read the path.
    for (int animals : {0, 1}) {
        // Emptied in each round, so the one key found afterwards was read from the file and is not
        // left over.
        CameraPositionPath(0).Clear();
        EditRunSettings().animObj = animals;
        LoadCreatureKinds();
        EXPECT_EQ(CreatureCount(), 0);
        ASSERT_EQ(CameraPositionPath(0).Count(), 1) << "animals " << animals;
        EXPECT_FLOAT_EQ(CameraPositionPath(0)[0].x, 300);
    }
    CameraPositionPath(0).Clear();
}

TEST_F(RosterTest, FlyersAndSwimmersStartTheirLoopsInDecalMode) {
    // The second value is the life level: 1 makes a flyer, -1 a swimmer and 0, as in the other
    // tests, a walker. It decides which loop channel 0 starts with.
    WriteTestKind({"ptera", 1, 1, "", "", ""});
    WriteTestKind({"plesio", -1, 1, "", "", ""});
    WriteTestEngineIni({"data\\anim\\ptera.qid", "data\\anim\\plesio.qid"});
    WriteTestRoster(0, {{100, 100, 0, 9, 0}, {200, 200, 0, 9, 1}});
    LoadCreatureKinds();
    ASSERT_EQ(CreatureCount(), 2);
    EXPECT_STREQ(Playing(*GetCreature(0), 0), "FlyLoop");
    EXPECT_STREQ(Playing(*GetCreature(1), 0), "SwimLoop");
    EXPECT_EQ(GetCreature(0)->renderMode, ORB_DECAL);
    EXPECT_EQ(GetCreature(1)->draw.renderMode, ORB_DECAL);
    EXPECT_FLOAT_EQ(GetCreature(1)->baseHeight, -8);
}

// Each creature is marked twice, by its roster x of 100 + 10 * i and by a key at x = i. After
// number 2 is deleted, the old number 3 moves down, so file 2 holds key x = 3 and roster entry 2
// has x = 130.
TEST_F(RosterTest, DeletingRenumbersTheWaypointFilesWithTheirCreatures) {
    WriteTestKind({"rex", 0, 1, "", "", ""});
    WriteTestEngineIni({"data\\anim\\rex.qid"});
    std::vector<RosterRecord> five;
    for (int i = 0; i < 5; ++i) five.push_back({100 + 10 * i, 100, 0, 6, 0});
    WriteTestRoster(0, five);
    LoadCreatureKinds();
    ASSERT_EQ(CreatureCount(), 5);
    for (int i = 0; i < 5; ++i)
        InsertWaypoint(GetCreature(i)->waypoints, MakeWaypoint(float(i), 0, 0, 0, "WalkLoop"));
    // Writes the five key files that the deletion then has to renumber; the keys exist only in
    // memory until here.
    SaveRoster();
    EXPECT_TRUE(ConsoleSaid("Save successful"));
    DeleteCreature(GetCreature(2));
    EXPECT_EQ(RosterCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(FsExists(("data\\demo0\\waypoint\\anim_wp_" + std::to_string(i) + ".lst").c_str())) << i;
    // Four creatures need files 0 to 3. A remaining file 4 would be picked up by the next creature
    // to get that slot.
    EXPECT_FALSE(FsExists("data\\demo0\\waypoint\\anim_wp_4.lst"));
    WaypointPath path;
    ASSERT_TRUE(LoadWaypointFile("data\\demo0\\waypoint\\anim_wp_2.lst", path));
    ASSERT_EQ(path.Count(), 1);
    EXPECT_FLOAT_EQ(path[0].x, 3) << "file 2 holds the creature that was at index 3";
    EXPECT_EQ(GetCreature(2)->waypoints.Count(), 1) << "the respawned creatures read their files again";
    EXPECT_EQ(RosterEntry(2).x, 130);

    // Told no, nothing happens.
    SetCreatureQuestion([](const char*) { return false; });
    // The question callback answers no, so the roster must stay at four. It is global and is taken
    // back right after the call.
    DeleteCreature(GetCreature(0));
    SetCreatureQuestion(nullptr);
    EXPECT_EQ(RosterCount(), 4);
}

// Starts one below the limit of 64, so a single valid add fills the roster. Kind 16 is refused
// before that and takes up no record.
TEST_F(RosterTest, AddingStopsAtAFullRosterAndIgnoresBadKinds) {
    WriteTestKind({"rex", 0, 1, "", "", ""});
    WriteTestEngineIni({"data\\anim\\rex.qid"});
    WriteTestRoster(0, std::vector<RosterRecord>(63, RosterRecord{100, 100, 0, 6, 0}));
    LoadCreatureKinds();
    AddCreature(500, 500, 0, 6, 16);
    EXPECT_EQ(RosterCount(), 63);
    AddCreature(500, 500, 0, 6, 0);
    EXPECT_EQ(RosterCount(), 64);
    EXPECT_EQ(CreatureCount(), 64);
    GetCreature(5)->x = 900; // moved by its behaviour; a refused add still respawns
    AddCreature(600, 600, 0, 6, 0);
    EXPECT_EQ(RosterCount(), 64);
    // The respawn builds the creatures from the roster again, so x returns from 900 to the
    // recorded 100. The creature is fetched anew here, as a pointer from before the add may no
    // longer be valid.
    EXPECT_FLOAT_EQ(GetCreature(5)->x, 100);
    GetCreature(7)->renderMode = ORB_CUBE_REFLEX;
    // A changed mode on the creature alone would be lost at the next respawn; this copies it into
    // the roster entry.
    StoreRenderMode(GetCreature(7));
    EXPECT_EQ(RosterEntry(7).renderMode, ORB_CUBE_REFLEX);
}

TEST_F(RosterTest, JumpingAlternatesBetweenTheMatchingCreatures) {
    WriteTestKind({"rex", 0, 1, "", "", ""});
    WriteTestKind({"brach", 0, 1, "", "", ""});
    WriteTestEngineIni({"data\\anim\\rex.qid", "data\\anim\\brach.qid"});
    WriteTestRoster(0, {{100, 100, 0, 6, 0}, {300, 300, 0, 6, 1}, {500, 500, 0, 6, 0}});
    LoadCreatureKinds();
    // The brach in slot 1 is passed over, and after the last rex the search starts again at the
    // first, which gives 100, 500, 100.
    const float xs[] = {100, 500, 100};
    for (float want : xs) {
        JumpToCreature("rex.", g_camera);
        EXPECT_FLOAT_EQ(g_camera.x, want);
        EXPECT_EQ(g_camera.yaw, 0);
    }
    JumpToCreature("brach.", g_camera);
    EXPECT_FLOAT_EQ(g_camera.x, 300);
    const float before = g_camera.x;
    // Without a match the camera stays where it was.
    JumpToCreature("nothing.", g_camera);
    EXPECT_EQ(g_camera.x, before);
}

} // namespace

namespace {

TEST(ObstacleMapFiles, LargeStaticObjectsAreObstaclesSmallOnesAreNot) {
    TempDir dir;
    ResetStaticCatalogue();
    // The map is built once and then kept, so an earlier one must be dropped before this test's
    // objects can appear in it.
    ResetObstacleMap();
    EditRunSettings().veget = 1;
    dir.Write("data/static.dat", "// types\r\ndata\\models\\rock.qgf 5 0 0 0 0 0 0 0\r\n"
                                 "data\\models\\fern.qgf 2 0 0 0 0 0 0 0\r\n");
    // Element size 6, then a rock (type 1) at (300, 300) and a fern (type 2) at (600, 600).
    const std::string list = std::string("\x06\0\0\0", 4) + std::string("\x2c\x01\x2c\x01\x01\0", 6) +
                             std::string("\x58\x02\x58\x02\x02\0", 6);
    // The explicit lengths keep the zero bytes, which would otherwise end the strings. Each object
    // is three little-endian 16-bit values: 2c 01 is 0x012c = 300, 58 02 is 0x0258 = 600, and the
    // last is the type.
    dir.Write("data/static.lst", list);
    BuildObstacleMapOnce();
    EXPECT_GT(ObstacleMapCell(300, 300), 1.0f);
    EXPECT_GT(ObstacleValue(300.5f, 300.5f), 1.0f);
    EXPECT_EQ(ObstacleMapCell(600, 600), 0.0f);
    EXPECT_EQ(ObstacleValue(0.5f, 300), 0.0f) << "off the map's inner part";
    EXPECT_EQ(ObstacleValue(1023.5f, 300), ObstacleMapCell(1023, 300))
        << "the far edge reads no cell beyond it";
    // Both are global, so later tests must not find the rock and the fern in them.
    ResetStaticCatalogue();
    ResetObstacleMap();
}

} // namespace
