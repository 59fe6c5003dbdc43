// The program on damaged copies of the generated island: a fatal start says why on standard
// error, bad values are reported, and a close request during a long first start ends the run
// before the loading does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "external/terrain/TerrainFiles.h"
#include "support/TempDir.h"
#include "tests/e2e/E2eSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The island copied into the test's directory with its times, set windowed; `withCaches` false
// leaves out what the first start made (a first start again). False without island or program.
bool CopyIsland(const TempDir& dir, bool withCaches, fs::path* program) {
    const fs::path island = Env("AMBER_ISLAND_DIR");
    *program = fs::path(Env("AMBER_BIN_DIR")) / "amber-reach";
    if (island.empty() || !fs::exists(island / ".complete") || !fs::exists(*program)) return false;
    const auto generated = fs::last_write_time(island / ".complete");
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(island)) {
        if (!e.is_regular_file()) continue;
        const bool settings = e.path().filename() == "engine.ini"; // put back after the first start
        if (!withCaches && !settings && e.last_write_time() > generated) continue;
        const fs::path to = fs::path(dir.Path()) / fs::relative(e.path(), island);
        fs::create_directories(to.parent_path());
        fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
        fs::last_write_time(to, e.last_write_time()); // a cache is used only when not older
    }
    std::string ini = ReadAll(fs::path(dir.Path()) / "engine.ini");
    SetKey(ini, "m_full_screen", "0");
    SetKey(ini, "m_nRes", "6");
    dir.Write("engine.ini", ini);
    dir.Write("log.ini", "");
    return true;
}

pid_t Start(const fs::path& program, const std::vector<std::string>& args) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status; -1 after a signal, -2 when it never ended (a guard, not a time limit).
int Wait(pid_t pid) {
    for (int i = 0; i < 1800; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -2;
}

struct DamageCase {
    const char* name;
    const char* file;
    int keepBytes; // the file cut to this many bytes
    int status;
    const char* stderrText;
};

const DamageCase kDamage[] = {
    {"cut placement grid", "data/statobj.grd", 100, 8, "Data\\statobj.grd is missing or not a terrain file"},
    {"empty placement grid", "data/statobj.grd", 0, 8, "Data\\statobj.grd is missing or not a terrain file"},
    {"cut height grid", "data/terrain.hgt", 1000, 8, "terrain.hgt is missing or not a terrain file"},
};

class FatalStart : public ::testing::TestWithParam<DamageCase> {};

TEST_P(FatalStart, SaysWhyOnStandardError) {
    const DamageCase& c = GetParam();
    TempDir dir;
    fs::path program;
    if (!CopyIsland(dir, true, &program)) GTEST_SKIP() << "needs the generated island and the program";
    fs::resize_file(fs::path(dir.Path()) / c.file, c.keepBytes);
    const pid_t pid = Start(program, {"nodialog", "bench=2"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), c.status);
    const std::string err = dir.Read("stderr.txt");
    EXPECT_NE(err.find("Start-up failed (exit status " + std::to_string(c.status) + ")"), std::string::npos)
        << err;
    EXPECT_NE(err.find(c.stderrText), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Table, FatalStart, ::testing::ValuesIn(kDamage), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// A first start makes its caches for several seconds; SIGTERM in the middle ends it there, through
// the shutdown, with status 0, and the next start makes what is missing and runs.
TEST(LoadingClose, SignalEndsAFirstStartBeforeTheLoadingEnds) {
    TempDir dir;
    fs::path program;
    if (!CopyIsland(dir, false, &program)) GTEST_SKIP() << "needs the generated island and the program";
    const pid_t pid = Start(program, {"nodialog", "bench=2"});
    ASSERT_GT(pid, 0);
    bool loading = false;
    for (int i = 0; i < 1200 && !loading; ++i) {
        loading = dir.Read("demo.log").find(" sprite views") != std::string::npos;
        if (!loading) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(loading) << dir.Read("demo.log");
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0) << dir.Read("stderr.txt");
    std::string log = dir.Read("demo.log");
    EXPECT_NE(log.find("Closed while loading"), std::string::npos) << log;
    EXPECT_EQ(log.find("Entering mainloop"), std::string::npos) << log;

    const pid_t again = Start(program, {"nodialog", "bench=2"});
    ASSERT_GT(again, 0);
    EXPECT_EQ(Wait(again), 0) << dir.Read("stderr.txt");
    EXPECT_NE(dir.Read("demo.log").find("Entering mainloop"), std::string::npos);
}

// Objects placed with a type the catalogue leaves empty, and lifts beyond the limit: the run goes
// on and the log says what it did with them.
TEST(BadValues, ObjectsOfAnEmptySlotAndEndlessLiftsAreReported) {
    TempDir dir;
    fs::path program;
    if (!CopyIsland(dir, true, &program)) GTEST_SKIP() << "needs the generated island and the program";
    PlacementFile grid;
    ASSERT_TRUE(ReadPlacementFile("data\\statobj.grd", &grid));
    grid.objects.push_back({1000, 1000, 60, 0.0f});
    grid.objects.push_back({1001, 1000, 60, 0.0f});
    grid.objects.push_back({1002, 1000, grid.objects[0].type, -std::numeric_limits<float>::infinity()});
    ASSERT_TRUE(WritePlacementFile("data\\statobj.grd", grid));
    const pid_t pid = Start(program, {"nodialog", "bench=2"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0) << dir.Read("stderr.txt");
    const std::string log = dir.Read("demo.log");
    EXPECT_NE(log.find("2 object(s) of type 60, a slot data\\static.dat leaves empty; not drawn"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("1 object lift(s) beyond -1000 .. 1000 held at the limit"), std::string::npos);
}

} // namespace
