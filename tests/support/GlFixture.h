#pragma once
// The shared offscreen GL test fixture: one hidden SDL window with a GL compatibility context
// (Mesa llvmpipe under SDL_VIDEODRIVER=offscreen), created once per test binary and made
// current before every test. Tests draw into the back buffer and read it back.
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/Gl.h"

using Rgba8 = std::array<uint8_t, 4>;

class GlFixture : public ::testing::Test {
  public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    // The whole back buffer (for helpers outside a test body).
    static std::vector<uint8_t> ReadPixelsForCheck() { return ReadPixels(0, 0, kWidth, kHeight); }

    // Creates (once) the window and the context and installs the GL layer on it; false with a
    // reason in *why when no context could be made. Usable from benchmarks as well.
    static bool EnsureContext(const char** why = nullptr);

  protected:
    // Makes the context current, drains old errors, restores a plain base state (viewport over
    // the whole window, identity matrices, black clear colour, depth test off) and clears.
    void SetUp() override;
    // Fails the test when GL errors are pending.
    void TearDown() override;

    // Pixels of the back buffer, rows bottom-up, RGBA 8 bits each.
    static std::vector<uint8_t> ReadPixels(int x, int y, int w, int h);
    static Rgba8 ReadPixel(int x, int y);
    // Draws one quad covering the whole viewport in immediate mode with identity matrices;
    // texture coordinates (0,0)..(1,1) on every unit in 0..units-1.
    static void DrawFullQuad(int units = 1);
};

// Component-wise closeness of two colours within tol (in 1/255 steps).
::testing::AssertionResult ColourNear(const Rgba8& got, const Rgba8& want, int tol);
