// The environment tool's check boxes follow the settings the sky reload reads again.
#include <gtest/gtest.h>

#include <string>

#include "editor/EditorTools.h"
#include "effects/Rain.h"
#include "foundation/RunValues.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

class EnvironmentToolGl : public GlFixture {};

// "SkyBox" (no screen: the file dialog is cancelled) writes the sky path and reloads the sky
// images, which read `rain` again; the box then shows that value either way.
TEST_F(EnvironmentToolGl, SkyReloadRefreshesTheRainBox) {
    const int savedRain = g_rain, savedGround = g_switches.bShowGround;
    g_switches.bShowGround = 1;
    for (int rain : {1, 0}) {
        SCOPED_TRACE(rain);
        TempDir dir;
        dir.Write("data/map.ini", "rain=" + std::to_string(rain) + "\r\n");
        g_rain = 1 - rain;
        OnEnvironmentCommand(1041);
        EXPECT_EQ(g_rain, rain);
        EXPECT_EQ(EnvironmentToolRainBox(), rain != 0);
    }
    g_rain = savedRain;
    g_switches.bShowGround = savedGround;
}

} // namespace
