// Runs the real program in editor mode on the generated island, headless, driven by scripted
// mouse and key input into its windows, and reads back what the editor saved.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "characters/RosterFile.h"
#include "characters/Timeline.h"
#include "characters/Waypoints.h"
#include "editor/WaypointTool.h"
#include "external/terrain/TerrainFiles.h"
#include "support/TempDir.h"
#include "tests/e2e/E2eSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Window titles and where their controls sit (client pixels of the default ImGui layout).
constexpr const char* kMain = "window - K-Vale Engine -\n";
constexpr const char* kStaticTool = "window Static objects\n";
constexpr const char* kCreatureTool = "window Characters\n";
constexpr const char* kEnvironmentTool = "window - Environment -\n";
constexpr const char* kTimingTool = "window Monster Way Points / Timing\n";
constexpr const char* kClickSave = "click 25 17\n";
constexpr const char* kClickPut = "click 20 197\n";
constexpr const char* kClickInfo = "click 114 17\n";
constexpr const char* kClickCam0 = "click 545 78\n";
constexpr const char* kClickAdd = "click 331 78\n";
constexpr const char* kClickEdit = "click 457 78\n";
constexpr const char* kClickPlay = "click 501 78\n";
constexpr int kStripY = 48;
constexpr float kStripWidth = 1020;
constexpr const char* kEnd = "window - K-Vale Engine -\nwait 5\nclose\n";

class EditorRun : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path program;

    void SetUp() override {
        if (!CopyIslandAndFindProgram(dir.Path(), &program))
            GTEST_SKIP() << "needs the generated island (scripts/make-island) and the program";
        std::string ini = ReadAll(fs::path(dir.Path()) / "engine.ini");
        SetKey(ini, "debug_mode", "oryx");
        SetKey(ini, "m_editor_mode", "1");
        SetKey(ini, "m_demo_mode", "1"); // the level with camera paths and timed creatures
        dir.Write("engine.ini", ini);
        dir.Write("log.ini", "");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
    }

    // One run of the program with the script; its exit code.
    // The script starts once the main loop runs (the loading screen presents a few frames).
    int Run(const std::string& script) {
        dir.Write("input.txt", std::string(kMain) + "wait 60\n" + script);
        const std::string input = "input=input.txt";
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("nodialog"),
                                   const_cast<char*>(input.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    PlacementFile Grid() const {
        PlacementFile file;
        EXPECT_TRUE(ReadPlacementFile((fs::path(dir.Path()) / "data" / kPlacementFileName).c_str(), &file));
        return file;
    }

    WaypointPath Path(const char* name) const {
        WaypointPath keys;
        LoadWaypointFile((fs::path(dir.Path()) / "data" / "demo1" / "waypoint" / name).c_str(), keys);
        return keys;
    }

    std::string Log() const { return ReadAll(fs::path(dir.Path()) / "demo.log"); }

    std::vector<RosterRecord> Roster() const {
        const std::string bytes = ReadAll(fs::path(dir.Path()) / "data" / "demo1" / "anim.lst");
        list<RosterRecord> roster;
        EXPECT_TRUE(ParseRoster(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &roster));
        std::vector<RosterRecord> out;
        for (int i = 0; i < roster.Count(); ++i) out.push_back(roster[i]);
        return out;
    }
};

bool HasObject(const PlacementFile& grid, int type, const PlacedObject* like = nullptr) {
    for (const PlacedObject& o : grid.objects)
        if (o.type == type && (!like || (o.x == like->x && o.y == like->y))) return true;
    return false;
}

TEST_F(EditorRun, ObjectPutAtTheCursorIsInTheSavedGridAfterARestart) {
    const PlacementFile before = Grid();
    // Pick the ground in front of the viewer, choose the first catalogue row, put, save.
    std::string script = std::string(kMain) + "wait 20\nclick 512 650\nwait 3\n" + kStaticTool +
                         "wait 3\nclick 60 62\nwait 3\n" + kClickPut + "wait 3\n" + kClickSave + "wait 3\n" +
                         kEnd;
    ASSERT_EQ(Run(script), 0);
    const PlacementFile after = Grid();
    ASSERT_EQ(after.objects.size(), before.objects.size() + 1) << Log();
    const PlacedObject* added = nullptr;
    for (const PlacedObject& o : after.objects)
        if (!HasObject(before, o.type, &o)) added = &o;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->type, 1);
    const PlacedObject placed = *added;

    // The next run starts from the saved grid: saving again keeps the object.
    ASSERT_EQ(Run(std::string(kStaticTool) + "wait 10\n" + kClickSave + "wait 3\n" + kEnd), 0);
    EXPECT_TRUE(HasObject(Grid(), 1, &placed));
}

TEST_F(EditorRun, DraggingAKeyBarMovesItsTimeInTheSavedPath) {
    const WaypointPath before = Path("camera.lst");
    ASSERT_GE(before.count, 3);
    // A bar in the middle of the path, well inside the time window 0 .. 3500.
    const int target = before.count / 2;
    const float start = 0, stop = 3500;
    ASSERT_LT(before[target].time, stop);
    const int barX = 8 + KeyStripOffset(before[target].time, start, stop, kStripWidth) + 7 + 3;
    // The click selects the key before the first one not earlier than the clicked frame.
    const float frame = KeyStripFrame(float(barX - 8 + 5), start, stop, kStripWidth);
    int selected = 0;
    while (selected < before.count && before[selected].time < frame) ++selected;
    selected = selected == 0 ? 0 : selected - 1;
    const int dx = 60;

    std::string script = std::string(kTimingTool) + "wait 20\n" + kClickCam0 + "wait 3\ndrag " +
                         std::to_string(barX) + " " + std::to_string(kStripY) + " " +
                         std::to_string(barX + dx) + " " + std::to_string(kStripY) + "\nwait 3\n" +
                         kCreatureTool + kClickSave + "wait 3\n" + kEnd;
    ASSERT_EQ(Run(script), 0);
    const WaypointPath after = Path("camera.lst");
    ASSERT_EQ(after.count, before.count);
    for (int i = 0; i < before.count; ++i) {
        const float expected = i == selected
                                   ? std::trunc((stop - start) / kStripWidth * float(dx) + before[i].time)
                                   : before[i].time;
        EXPECT_EQ(after[i].time, expected) << "key " << i << " (dragged " << selected << ")";
    }
}

TEST_F(EditorRun, ClickOnACreatureSelectsItForTheNextKey) {
    const WaypointPath creatureBefore = Path("anim_wp_0.lst"), cameraBefore = Path("camera.lst");
    // The list's "Select" puts the camera behind creature 0 looking at its centre; "Cam0" then
    // selects a camera path, so only the click can select the creature again.
    std::string script = std::string(kCreatureTool) + "wait 20\n" + kClickInfo +
                         "window List of objects in level\nwait 3\nclick 40 41\nwait 2\nclick 30 300\n" +
                         kTimingTool + "wait 3\n" + kClickCam0 + "wait 3\n" + kMain +
                         "wait 5\nclick 512 384\n" + kTimingTool + "wait 3\n" + kClickAdd +
                         "window Way point properties\nwait 3\nkey Return\n" + kCreatureTool + "wait 3\n" +
                         kClickSave + "wait 3\n" + kEnd;
    ASSERT_EQ(Run(script), 0);
    EXPECT_EQ(Path("anim_wp_0.lst").count, creatureBefore.count + 1) << Log();
    EXPECT_EQ(Path("camera.lst").count, cameraBefore.count);
}

// The "Way point properties" dialog (Add or Edit): the animation's row in the drop-down list, the time.
std::string KeyDialog(int animationRow, int time) {
    return "dialog Way point properties\nwait 3\nclick 200 36\nwait 2\nclick 150 " +
           std::to_string(41 + animationRow * 173 / 10) + "\nwait 2\nclick 145 81\nkey End\n" +
           "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntext " + std::to_string(time) +
           "\nwait 2\nkey Return\n";
}

// A palm and a hut at picked cursors, a new T-Rex with three keys (the last one changed in the
// edit dialog), saved; after a restart the files hold them and playing walks the T-Rex along them.
TEST_F(EditorRun, PalmsHutAndAWalkingTRexSurviveARestart) {
    const PlacementFile gridBefore = Grid();
    const size_t rosterBefore = Roster().size();
    ASSERT_LT(rosterBefore, 16u);
    const std::string put = kClickPut + std::string("wait 3\n");
    // Catalogue row 0 is a palm, row 27 the hut in slot 28 (the list scrolled down first).
    std::string script = std::string(kMain) + "wait 20\nclick 512 650\n" + kStaticTool +
                         "wait 3\nclick 60 62\n" + put + kMain + "wait 3\nclick 300 650\n" + kStaticTool +
                         "wait 3\nclick 60 62\n" + put + kMain + "wait 3\nclick 700 650\n" + kStaticTool +
                         "wait 3\nmove 60 100\nwheel -6\n" + "wait 3\nclick 60 131\nwait 3\n" + put +
                         kClickSave + "wait 3\n";
    // The T-Rex (kind row 0): the question, then "Monster properties" with its first mode.
    script += std::string(kCreatureTool) + "wait 3\nclick 60 62\nwait 3\n" + kClickPut +
              "dialog Characters\nwait 3\nkey Return\ndialog Monster properties\nwait 3\nkey Return\n" +
              kCreatureTool + "wait 5\n" + kClickInfo + "window List of objects in level\nwait 3\nclick 40 " +
              std::to_string(41 + int(rosterBefore) * 17) + "\nwait 2\nclick 30 300\n";
    // Three keys at three cursors: WalkLoop at 10, RunLoop at 80, ShowAggr at 150; the last
    // (selected once added) then becomes LookLeft at 160 through Edit.
    const int cursors[3][2] = {{400, 500}, {512, 620}, {650, 500}};
    const int rows[3] = {2, 3, 4}, times[3] = {10, 80, 150};
    for (int k = 0; k < 3; ++k)
        script += std::string(kMain) + "wait 5\nclick " + std::to_string(cursors[k][0]) + " " +
                  std::to_string(cursors[k][1]) + "\n" + kTimingTool + "wait 3\n" + kClickAdd +
                  KeyDialog(rows[k], times[k]);
    script += std::string(kTimingTool) + "wait 3\n" + kClickEdit + KeyDialog(5, 160) + kCreatureTool +
              "wait 3\n" + kClickSave + "wait 3\n" + kEnd;
    ASSERT_EQ(Run(script), 0);

    // After the restart (the files are read back as the next run would read them).
    const std::vector<RosterRecord> roster = Roster();
    ASSERT_EQ(roster.size(), rosterBefore + 1) << Log();
    EXPECT_EQ(roster.back().kind, 0); // the T-Rex
    const PlacementFile grid = Grid();
    EXPECT_EQ(grid.objects.size(), gridBefore.objects.size() + 3) << Log();
    int palms = 0, huts = 0;
    std::string added;
    for (const PlacedObject& o : grid.objects)
        if (!HasObject(gridBefore, o.type, &o)) {
            palms += o.type == 1;
            huts += o.type == 28;
            added += " " + std::to_string(o.type);
            // The hut stands on the ground: its stone footing (2.1 deep) reaches below the
            // ground, it does not stand on the footing's lowest point (a lift of 0).
            if (o.type == 28) EXPECT_LT(o.dz, -1.0f) << "the hut's lift";
        }
    EXPECT_EQ(palms, 2) << "added types:" << added;
    EXPECT_EQ(huts, 1) << "added types:" << added;
    const std::string file = "anim_wp_" + std::to_string(rosterBefore) + ".lst";
    const WaypointPath keys = Path(file.c_str());
    ASSERT_EQ(keys.count, 3) << Log();
    const char* names[3] = {"WalkLoop", "RunLoop", "LookLeft"};
    const float saved[3] = {10, 80, 160};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(keys[k].time, saved[k]) << k;
        EXPECT_STREQ(keys[k].animation, names[k]) << k;
    }

    // Restarted, Play walks the new T-Rex: its trace follows the saved path at two clock times.
    // Frame capture makes every frame one step of the clock, so 150 frames of play reach past
    // the first keys on any machine (in real time a fast one would play only a second).
    dir.Write("avi.ini", "");
    ASSERT_EQ(Run(std::string(kTimingTool) + "wait 20\n" + kClickPlay + kMain + "wait 150\n" + kTimingTool +
                  kClickPlay + "wait 3\n" + kEnd),
              0);
    const std::string log = Log();
    const std::regex trace("Timeline ([0-9.]+) creature " + std::to_string(rosterBefore) +
                           " at ([-0-9.]+) ([-0-9.]+) [-0-9.]+");
    std::vector<Vector3> seen;
    for (std::sregex_iterator m(log.begin(), log.end(), trace), end; m != end; ++m) {
        const float t = std::stof((*m)[1]);
        const Vector3 expected = ProcessKeyPoints(keys, t);
        const Vector3 at{std::stof((*m)[2]), std::stof((*m)[3]), 0};
        EXPECT_NEAR(at.x, expected.x, 0.02f) << "clock " << t;
        EXPECT_NEAR(at.y, expected.y, 0.02f) << "clock " << t;
        if (t > saved[0] && t < saved[2]) seen.push_back(at);
    }
    ASSERT_GE(seen.size(), 2u) << log;
    EXPECT_GT(std::hypot(seen.back().x - seen.front().x, seen.back().y - seen.front().y), 1.0f);
}

// A palm put at the cursor: pick the ground in front of the viewer, first catalogue row, "Put".
std::string PutPalm(int x) {
    return std::string(kMain) + "wait 5\nclick " + std::to_string(x) + " 650\n" + kStaticTool +
           "wait 3\nclick 60 62\nwait 3\n" + kClickPut + "wait 3\n";
}
// "Discard" in the "Save changes?" question (its key).
constexpr const char* kClickDiscard = "text d\n";

// Ctrl+Z takes the palm back before Ctrl+S saves; Ctrl+Y puts it back, and Escape's question
// saves it; Escape's question can also throw an edit away.
TEST_F(EditorRun, UndoRedoAndTheQuestionBeforeQuittingKeepWhatTheUserMeans) {
    const PlacementFile before = Grid();
    // Put, undo, save all: the saved grid does not hold the undone palm. Then another palm and
    // Escape: the question keeps the program running until Discard, which saves nothing.
    std::string script = std::string(kMain) + "wait 15\n" + PutPalm(512) + kMain +
                         "wait 3\nkey Ctrl+z\nwait 3\n" + "key Ctrl+s\nwait 3\n" + PutPalm(300) + kMain +
                         "wait 3\nkey Escape\n" + "dialog Save changes?\nwait 20\n" + kClickDiscard +
                         "wait 3\n";
    ASSERT_EQ(Run(script), 0);
    EXPECT_EQ(Grid().objects.size(), before.objects.size()) << Log();
    EXPECT_NE(Log().find("Undo: Put"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Changes discarded"), std::string::npos) << Log();

    // Put, undo, redo, then Escape and Enter (Save) in the question: the palm is saved.
    script = std::string(kMain) + "wait 15\n" + PutPalm(512) + kMain + "wait 3\nkey Ctrl+z\nwait 3\n" +
             "key Ctrl+y\nwait 3\nkey Escape\ndialog Save changes?\nwait 5\nkey Return\nwait 3\n";
    ASSERT_EQ(Run(script), 0);
    EXPECT_EQ(Grid().objects.size(), before.objects.size() + 1) << Log();
    EXPECT_NE(Log().find("Saved Data\\statobj.grd"), std::string::npos) << Log();
}

// The butterfly switch is read back from the key it is written to; an old file with only
// bBFlies is read too.
TEST_F(EditorRun, ButterflySwitchRoundTripsThroughMapIni) {
    dir.Write("data/map.ini", "rain=0\r\nbBFlies=1\r\n");
    const std::string toggle = std::string(kEnvironmentTool) + "wait 20\nclick 75 40\nwait 3\n" + kEnd;
    ASSERT_EQ(Run(toggle), 0);
    std::string ini = dir.Read("data/map.ini");
    EXPECT_NE(ini.find("BFlies=0"), std::string::npos) << ini;
    ASSERT_EQ(Run(toggle), 0);
    ini = dir.Read("data/map.ini");
    EXPECT_NE(ini.find("\nBFlies=1"), std::string::npos) << ini;
}

} // namespace
