// Every file the editor saves survives the program dying between writing and renaming: a child
// process saves over a known file and is killed at that moment; the file is the old one, whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "characters/Waypoints.h"
#include "effects/PlacedEffects.h"
#include "external/terrain/TerrainFiles.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "support/TempDir.h"

namespace {

void DieBeforeRename(const char*, const char*) {
    raise(SIGKILL);
}

struct SaveCase {
    const char* name;
    const char* file;
    std::function<void()> save;
};

TEST(AtomicSave, AKilledSaveLeavesTheOldFileWhole) {
    const SaveCase cases[] = {
        {"placement grid", "data/statobj.grd",
         [] {
             PlacementFile grid;
             grid.objects.push_back({100, 200, 3, 0.5f});
             WritePlacementFile("data\\statobj.grd", grid);
         }},
        {"waypoints", "data/demo1/waypoint/anim_wp_0.lst",
         [] {
             WaypointPath keys;
             InsertWaypoint(keys, MakeWaypoint(1, 2, 3, 40, "walk"));
             SaveWaypointFile("data\\demo1\\waypoint\\anim_wp_0.lst", keys);
         }},
        {"placed effects", "data/partsys.lst",
         [] {
             AddPlacedEffect(5, 6, kPlacedEffectFire, 0, 1, 0);
             SavePlacedEffectsTo("data\\partsys.lst");
         }},
        {"map.ini", "data/map.ini", [] { WriteIniInt(1, "BFlies", "data\\map.ini"); }},
    };
    for (const SaveCase& c : cases) {
        TempDir dir;
        const std::string old = std::string("old contents of ") + c.name + "\n";
        dir.Write(c.file, old);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FsSetBeforeRenameHook(DieBeforeRename);
            c.save();
            _exit(0); // the save never reached its rename
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << c.name << ": the save wrote nothing";
        EXPECT_EQ(dir.Read(c.file), old) << c.name;
    }
}

} // namespace
