// Entry of every test binary: the environment the tests rely on, whether they are started by
// CTest or by hand, then GoogleTest.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Headless GL on Mesa, silent sound; an explicit setting in the caller's environment wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("AMBER_ISLAND_DIR", AMBER_TEST_ISLAND_DIR, 0);
    setenv("AMBER_BIN_DIR", AMBER_TEST_BIN_DIR, 0);
    setenv("AMBER_SOURCE_DIR", AMBER_TEST_SOURCE_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
