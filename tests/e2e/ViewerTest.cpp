// Runs the real program as a first-time viewer would, headless: the key list on "h", and the
// ends without a screen. Screenshots (F12) show what the screen showed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tests/e2e/E2eSupport.h"
#include "textures/JpegCodec.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The sanitizer runtime's settings (scripts/test --asan): they belong to how the tests run, not
// to what a test varies, so a cleared environment keeps them. Without them the leak check runs
// without its suppressions and its exit status replaces the program's.
constexpr const char* kSanitizerSettings[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                                              "AMBER_KEEP_LOADED"};

// The program in the test's copy of the island; its exit code, -1 when it could not run.
// `environment` replaces the whole environment (but the sanitizer settings) when not empty;
// stderr goes to errFile.
int RunIn(const fs::path& program, const std::vector<std::string>& args, std::vector<std::string> environment,
          const std::string& errFile) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!environment.empty())
        for (const char* name : kSanitizerSettings)
            if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                    environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Viewer : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path program;

    void SetUp() override {
        if (!CopyIslandAndFindProgram(dir.Path(), &program))
            GTEST_SKIP() << "needs the generated island (scripts/make-island) and the program";
        std::string ini = ReadAll(fs::path(dir.Path()) / "engine.ini");
        SetKey(ini, "m_demo_mode", "0");
        SetKey(ini, "m_full_screen", "0");
        SetKey(ini, "m_nRes", "-1"); // no entry: 640 x 480
        dir.Write("engine.ini", ini);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
    }

    // The screenshots in the order they were taken.
    std::vector<fs::path> Shots() const {
        std::vector<fs::path> shots;
        const fs::path folder = fs::path(dir.Path()) / "SShots";
        if (fs::exists(folder))
            for (const fs::directory_entry& e : fs::directory_iterator(folder)) shots.push_back(e.path());
        std::sort(shots.begin(), shots.end(), [](const fs::path& a, const fs::path& b) {
            return fs::last_write_time(a) < fs::last_write_time(b) ||
                   (fs::last_write_time(a) == fs::last_write_time(b) && a < b);
        });
        return shots;
    }
};

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb; // top row first
    // Mean brightness of a box given in fractions of the picture (top left origin).
    double Mean(double x0, double y0, double x1, double y1) const {
        double sum = 0;
        long n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x, ++n) {
                const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
                sum += (p[0] + p[1] + p[2]) / 3.0;
            }
        return n ? sum / n : 0;
    }
};

Picture Load(const fs::path& path) {
    const std::string bytes = ReadAll(path);
    Picture p;
    unsigned char* rgb =
        DecodeJpegMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 3, &p.w, &p.h);
    if (rgb) p.rgb.assign(rgb, rgb + size_t(p.w) * p.h * 3);
    FreeJPG(rgb);
    return p;
}

TEST_F(Viewer, KeyListAppearsOnHAndChangesOnlyItsCornerOfTheScreen) {
    dir.Write(
        "input.txt",
        "window - K-Vale Engine -\nwait 180\nkey F12\nwait 2\ntext h\nwait 2\nkey F12\nwait 2\nclose\n");
    ASSERT_EQ(RunIn(program, {"nodialog", "input=input.txt"}, {}, ""), 0);
    const std::vector<fs::path> shots = Shots();
    ASSERT_EQ(shots.size(), 2u);
    const Picture before = Load(shots[0]), after = Load(shots[1]);
    ASSERT_GT(before.w, 0);
    ASSERT_EQ(before.w, after.w);
    // The list darkens the upper left under its text; the middle of the right side, away from
    // the list, the minimap and the notes, stays as it was.
    const double listBefore = before.Mean(0.02, 0.08, 0.3, 0.25),
                 listAfter = after.Mean(0.02, 0.08, 0.3, 0.25);
    const double sideBefore = before.Mean(0.7, 0.55, 0.98, 0.75),
                 sideAfter = after.Mean(0.7, 0.55, 0.98, 0.75);
    EXPECT_LT(listAfter, listBefore * 0.75) << "the key list did not show";
    EXPECT_NEAR(sideAfter, sideBefore, sideBefore * 0.1) << "the key list changed more than its corner";
}

TEST_F(Viewer, WithoutAnyDisplayTheProgramSaysSoAndEndsAtOnce) {
    const std::string err = (fs::path(dir.Path()) / "stderr.txt").string();
    const char* path = std::getenv("PATH");
    const auto start = std::chrono::steady_clock::now();
    const int code =
        RunIn(program, {}, {std::string("PATH=") + (path ? path : "/usr/bin"), "ALSOFT_DRIVERS=null"}, err);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(code, 3); // the "no window" status
    EXPECT_LT(seconds, 10.0);
    const std::string text = ReadAll(err);
    EXPECT_NE(text.find("no display"), std::string::npos) << text;
    EXPECT_NE(text.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << text;
    EXPECT_NE(text.find("scripts/demo"), std::string::npos) << text;
}

TEST_F(Viewer, AFailingVideoDriverIsNamedWithItsReason) {
    const std::string err = (fs::path(dir.Path()) / "stderr.txt").string();
    const char* path = std::getenv("PATH");
    // An X display that is not there.
    const int code = RunIn(program, {"nodialog"},
                           {std::string("PATH=") + (path ? path : "/usr/bin"), "ALSOFT_DRIVERS=null",
                            "SDL_VIDEODRIVER=x11", "DISPLAY=:97"},
                           err);
    EXPECT_EQ(code, 3);
    const std::string text = ReadAll(err);
    EXPECT_NE(text.find("x11"), std::string::npos) << text;
    EXPECT_NE(text.find("Error:"), std::string::npos) << text;
}

} // namespace
