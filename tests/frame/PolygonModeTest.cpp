// The "P" key's wireframe reaches the scene at the view setup, and a second press fills it again.
#include <gtest/gtest.h>

#include "app/FrameDriver.h"
#include "app/Keys.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

class PolygonModeTest : public GlFixture {
  protected:
    // A white quad over the whole window, drawn in the scene's polygon mode: only its outline
    // in wireframe, every pixel when filled.
    static Rgba8 SceneCentreAfterViewSetup() {
        ApplyScenePolygonMode();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        DrawFullQuad();
        return ReadPixel(kWidth / 2, kHeight / 2);
    }
};

TEST_F(PolygonModeTest, EachPressReachesTheNextFrame) {
    TempDir dir;
    dir.Write("engine.ini", "debug_mode=oryx\r\n");
    ForgetDeveloperMode();
    ResetSwitches();
    const Rgba8 black{0, 0, 0, 255}, white{255, 255, 255, 255};
    EXPECT_TRUE(ColourNear(SceneCentreAfterViewSetup(), white, 1));
    OnChar('P');
    EXPECT_TRUE(ColourNear(SceneCentreAfterViewSetup(), black, 1)) << "wireframe after the first press";
    OnChar('P');
    EXPECT_TRUE(ColourNear(SceneCentreAfterViewSetup(), white, 1)) << "filled again after the second";
    ResetSwitches();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    ForgetDeveloperMode();
}

} // namespace
