// The view's projection and its under-water wobble.
#include <gtest/gtest.h>

#include "app/FrameDriver.h"

namespace {

struct WobbleCase {
    const char* name;
    float cameraZ;
    float envClock;
    bool showGround;
    float fovOffset;    // added to 95 / aspect
    float aspectOffset; // added to the window aspect
};

// Water level 10, window aspect 4:3; sin(pi/2) = 1, sin(-pi/2) = -1.
const WobbleCase kCases[] = {
    {"AboveWater", 20.0f, 1.5707964f, true, 0.0f, 0.0f},
    {"JustUnderTheSurface", 8.5f, 1.5707964f, true, 0.0f, 0.0f}, // within 2 of the surface
    {"HalfStrength", 4.0f, 1.5707964f, true, 1.5f, -0.05f},      // (10 - 2 - 4) * 0.125 = 0.5
    {"FullStrength", -20.0f, 1.5707964f, true, 3.0f, -0.1f},     // capped at 1
    {"OtherPhase", -20.0f, -1.5707964f, true, -3.0f, 0.1f},
    {"GroundHidden", -20.0f, 1.5707964f, false, 0.0f, 0.0f},
};

class ViewProjectionTest : public ::testing::TestWithParam<WobbleCase> {};

TEST_P(ViewProjectionTest, UnderWaterWobble) {
    const WobbleCase& c = GetParam();
    const float aspect = 4.0f / 3.0f;
    const ViewProjection view = ComputeViewProjection(aspect, c.cameraZ, 10.0f, c.envClock, c.showGround);
    EXPECT_NEAR(view.fovY, 95.0f / aspect + c.fovOffset, 1e-4f);
    EXPECT_NEAR(view.aspect, aspect + c.aspectOffset, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewProjectionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
