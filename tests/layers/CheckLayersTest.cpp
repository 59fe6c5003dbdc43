// scripts/check-layers: an include that runs back up the layers is named with its file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace {

// Runs the layer checker as a child process and judges it by its exit status and printed text. One
// test runs it without an argument and expects status 0. The other plants a single source file in
// a temporary tree for each table row and passes that tree as the argument. Both helpers read
// AMBER_SOURCE_DIR, which has to be set before either is called.
struct CheckRun {
    int status;
    std::string output;
};

// Runs the checker of this source tree on `root` (the checker's own tree when empty).
CheckRun CheckLayers(const std::string& root) {
    const std::string source = std::getenv("AMBER_SOURCE_DIR");
    // The single quotes keep a space in either path from splitting the command, and 2>&1 sends the
    // error stream down the same pipe, so the output holds both streams.
    const std::string command =
        "'" + source + "/scripts/check-layers' " + (root.empty() ? "" : "'" + root + "'") + " 2>&1";
    // An exit code is never negative, so -1 matches neither the 0 nor the 1 the tests expect. It
    // stays when popen fails and is set again when the child ends without exiting normally.
    CheckRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    // pclose waits for the child and returns a wait status, not the exit code, so the macros below
    // have to unpack it.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A tree with the project's own layer table and one planted source file.
std::string PlantedTree(const TempDir& dir, const std::string& file, const std::string& include) {
    const std::string source = std::getenv("AMBER_SOURCE_DIR");
    FILE* in = std::fopen((source + "/CMakeLists.txt").c_str(), "rb");
    std::string cmake;
    if (in) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) cmake.append(buffer, n);
        std::fclose(in);
    }
    dir.Write("tree/CMakeLists.txt", cmake);
    // The planted include is the fourth line, after the comment, the system include and the blank
    // line. The test searches for ":4:", so a change to these lines has to change that text too.
    dir.Write("tree/" + file, "// planted\n#include <cstdio>\n\n#include \"" + include + "\"\n");
    return dir.Path() + "/tree";
}

} // namespace

TEST(CheckLayers, TheProgramsOwnTreePasses) {
    const CheckRun run = CheckLayers("");
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(CheckLayers, NamesTheFileAndTheIncludeThatRunsBackUp) {
    struct Case {
        const char* file;
        const char* include;
        bool upward;
    };
    // Some pairs stand in both directions: camera may not include sound, but sound may include
    // camera. The rows with false also show that the planted system include is not reported.
    const Case cases[] = {
        {"foundation/Planted.cpp", "app/FrameDriver.h", true},
        {"render/Planted.h", "environment/Water.h", true},
        {"textures/Planted.cpp", "external/terrain/TerrainDLL.h", true},
        {"world/Planted.cpp", "editor/EditorOverlay.h", true},
        {"platform/fs/Planted.cpp", "platform/window/Window.h", true}, // the longer folder decides
        {"platform/gl/Planted.cpp", "render/Caps.h", true},
        {"platform/gl/Planted.cpp", "platform/window/Window.h", false}, // same layer
        // The scene, bottom to top: camera, sound, effects, environment, world, characters.
        {"camera/Planted.cpp", "sound/Sound.h", true},
        {"sound/Planted.cpp", "characters/Timeline.h", true},
        {"effects/Planted.h", "environment/Water.h", true},
        {"environment/Planted.cpp", "characters/Creatures.h", true},
        {"world/Planted.cpp", "characters/Creatures.h", true},
        {"world/Planted.cpp", "environment/Water.h", false},
        {"characters/Planted.cpp", "world/StaticCatalogue.h", false},
        {"sound/Planted.cpp", "camera/Camera.h", false},
        {"editor/Planted.cpp", "external/anim/OrbAnim.h", false}, // below
        {"app/Planted.cpp", "editor/EditorOverlay.h", false},
        {"camera/Planted.cpp", "IntegritySums.h", false}, // outside the layers
    };
    for (const Case& c : cases) {
        // Built anew for each row and still alive while the checker reads the tree under it.
        TempDir dir;
        const CheckRun run = CheckLayers(PlantedTree(dir, c.file, c.include));
        if (c.upward) {
            EXPECT_EQ(run.status, 1) << c.file << " " << c.include << "\n" << run.output;
            // For the first row this is foundation/Planted.cpp:4: includes "app/FrameDriver.h". It
            // is searched as a substring, so other text around it does not matter.
            const std::string named = std::string(c.file) + ":4: includes \"" + c.include + "\"";
            EXPECT_NE(run.output.find(named), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.status, 0) << c.file << " " << c.include << "\n" << run.output;
        }
    }
}
