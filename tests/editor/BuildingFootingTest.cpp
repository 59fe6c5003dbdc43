// A building put with the editor stands on the ground: its footing reaches the lowest ground
// under it and its floor clears the highest.
#include <gtest/gtest.h>

#include "editor/BuildingFooting.h"

namespace {

TEST(BuildingFooting, TheFootingReachesTheGroundAndTheFloorClearsIt) {
    constexpr float kLine = 2.1f; // a hut: its footing reaches 2.1 below its ground line
    struct Case {
        const char* name;
        GroundUnder ground;
        float groundLine;
        float lift;
    } cases[] = {
        {"flat: the ground line on the ground, as the generator stands it", {0, 0}, kLine, -kLine},
        {"a little rise stays under the floor", {0.3f, 0}, kLine, -kLine},
        {"a slope: raised until the high side clears", {1.0f, 1.0f}, kLine, 0.65f - kLine},
        {"falling away: still on the ground line", {0, 1.8f}, kLine, -kLine},
        {"steeper than the footing: the low side still touches", {3.0f, 3.0f}, kLine, -3.0f},
        {"a model without footing sits on the lowest ground", {0.5f, 1.0f}, 0, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float lift = FootingLift(c.ground, c.groundLine);
        EXPECT_NEAR(lift, c.lift, 1e-5f);
        // Never floating: the model's lowest point is at or below the lowest ground.
        EXPECT_LE(lift, -c.ground.drop + 1e-5f);
    }
}

} // namespace
