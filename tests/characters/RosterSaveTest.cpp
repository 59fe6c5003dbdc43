// The creature save writes the roster, every creature's key points and the camera paths as one
// save: a failed flush, a full disk or a kill before the renames leaves every old file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "characters/CreatureKinds.h"
#include "characters/Creatures.h"
#include "external/anim/OrbAnim.h"
#include "foundation/List.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "tests/characters/CreatureFiles.h"

namespace {

bool ConsoleSaid(const char* text) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::strstr(ConsoleLine(i), text)) return true;
    return false;
}

std::string s_box;
void KeepBox(const char* title, const char* text) {
    s_box = std::string(title) + ": " + text;
}

// The third flushed file and every one after it fail as on a full disk.
int s_flushes = 0;
int FailFromTheThirdFlush(const char*) {
    return ++s_flushes >= 3 ? ENOSPC : 0;
}

void DieBeforeRename(const char*, const char*) {
    raise(SIGKILL);
}

class RosterSaveTest : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        ForceConsoleWindow(true);
        ClearConsole();
        ForgetCreatureKinds();
        EditRunSettings().animObj = 1;
        EditRunSettings().demoMode = 0;
        EditRunSettings().editorMode = false;
        InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
        s_box.clear();
        s_flushes = 0;
        SetListErrorBox(KeepBox);
        // Five creatures with a key each, saved once: these are the old files.
        WriteTestKind({"rex", 0, 1, "", "", ""});
        WriteTestEngineIni({"data\\anim\\rex.qid"});
        std::vector<RosterRecord> five;
        for (int i = 0; i < 5; ++i) five.push_back({100 + 10 * i, 100, 0, 6, 0});
        WriteTestRoster(0, five);
        LoadCreatureKinds();
        for (int i = 0; i < 5; ++i)
            InsertWaypoint(GetCreature(i)->waypoints, MakeWaypoint(float(i), 0, 0, 0, "WalkLoop"));
        EXPECT_TRUE(SaveRoster());
        DeleteCreature(GetCreature(0)); // saves the four left
        // A key file of an empty slot, which a successful save removes.
        dir_.Write("data/demo0/waypoint/anim_wp_4.lst", "stale");
        old_ = Files();
        EXPECT_EQ(old_.size(), 10u) << "anim.lst, four key files, the stale one, four camera paths";
        // The edit the failed save must not lose or half-write: more keys for everyone.
        for (int i = 0; i < 4; ++i)
            for (int k = 1; k < 4; ++k)
                InsertWaypoint(GetCreature(i)->waypoints, MakeWaypoint(float(k), 1, 0, float(k), "WalkLoop"));
        ClearConsole();
    }
    void TearDown() override {
        FsSetFlushFaultHook(nullptr);
        SetListErrorBox(nullptr);
        ForgetCreatureKinds();
        GlFixture::TearDown();
    }
    // Every file of the level's folder and its contents, siblings included.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator("data/demo0"))
            if (e.is_regular_file()) files[e.path().string()] = dir_.Read(e.path().string());
        return files;
    }
    TempDir dir_;
    std::map<std::string, std::string> old_;
};

TEST_F(RosterSaveTest, AFailedFlushKeepsEveryOldFileAndSaysWhichAndWhy) {
    FsSetFlushFaultHook(FailFromTheThirdFlush);
    EXPECT_FALSE(SaveRoster());
    EXPECT_EQ(Files(), old_) << "no file replaced, none removed, no sibling left";
    EXPECT_FALSE(ConsoleSaid("Save successful"));
    const char* why = "cannot write data\\demo0\\waypoint\\anim_wp_2.lst: No space left on device";
    EXPECT_TRUE(ConsoleSaid(why)) << ConsoleLine(0);
    EXPECT_NE(s_box.find(why), std::string::npos) << s_box;

    // Once the disk takes the files again, the same edit saves whole.
    FsSetFlushFaultHook(nullptr);
    EXPECT_TRUE(SaveRoster());
    EXPECT_TRUE(ConsoleSaid("Save successful"));
    EXPECT_FALSE(FsExists("data\\demo0\\waypoint\\anim_wp_4.lst")) << "the empty slot's file goes";
    WaypointPath keys;
    ASSERT_TRUE(LoadWaypointFile("data\\demo0\\waypoint\\anim_wp_3.lst", keys));
    EXPECT_EQ(keys.Count(), 4);
}

// A real write error, not a hook: a file-size limit makes the longer files fail to be written.
TEST_F(RosterSaveTest, AWriteErrorOfTheSystemKeepsEveryOldFile) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200, 200}; // the old key files (84 bytes) fit, the new ones (324) do not
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = SaveRoster();
        const bool named = ConsoleSaid("cannot write data\\demo0\\waypoint\\anim_wp_0.lst: File too large");
        _exit(!saved && named && !ConsoleSaid("Save successful") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the save failed, named the file, claimed nothing";
    EXPECT_EQ(Files(), old_);
}

// Killed when every new file is written and the first rename is next: all the old files are there.
TEST_F(RosterSaveTest, AKillBetweenTheWritesAndTheRenamesKeepsEveryOldFile) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FsSetBeforeRenameHook(DieBeforeRename);
        SaveRoster();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save never came to its renames";
    std::map<std::string, std::string> now = Files();
    int siblings = 0;
    for (auto it = now.begin(); it != now.end();)
        if (it->first.size() > 4 && it->first.compare(it->first.size() - 4, 4, ".new") == 0) {
            ++siblings;
            it = now.erase(it);
        } else {
            ++it;
        }
    EXPECT_EQ(now, old_);
    EXPECT_EQ(siblings, 9) << "four key files, four camera paths and the roster, all written first";
    // The next start removes what the killed run left.
    EXPECT_EQ(FsRemoveLeftoverSiblings(""), 9);
    EXPECT_EQ(Files(), old_);
}

} // namespace
