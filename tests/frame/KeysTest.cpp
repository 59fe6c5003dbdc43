// Key, character and mouse handling driven by synthetic events.
#include <gtest/gtest.h>

#include "app/FrameDriver.h"
#include "app/Keys.h"
#include "app/RunSettings.h"
#include "camera/Camera.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

namespace {

class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSwitches();
        StopExitFlight();
        EditRunSettings() = RunSettings{};
        g_userControl = 1;
        g_musicWanted = true;
        ForceConsoleWindow(true);
        ClearConsole();
        // A quit message left in the queue would make QuitPosted true before the test has pressed
        // a key.
        DrainQuit();
    }
    void TearDown() override {
        StopExitFlight();
        EditRunSettings() = RunSettings{};
        DrainQuit();
        ForceConsoleWindow(false);
        ForgetDeveloperMode();
    }
    // The answer is remembered once read, so it has to be forgotten after the file is written. The
    // ASSERT leaves only this helper on failure, and the calling test goes on.
    void DeveloperMode(bool on) {
        dir_.Write("engine.ini", on ? "debug_mode=oryx\r\n" : "debug_mode=none\r\n");
        ForgetDeveloperMode();
        ASSERT_EQ(IsDeveloperMode(), on);
    }
    // Peeking leaves the message in the queue, so the result stays true until DrainQuit. Only the
    // message at the front is looked at.
    static bool QuitPosted() {
        WinMessage m;
        return WinPeekMessage(0, &m) && m.type == WinMessageType::Quit;
    }
    // Peeks before each WinGetMessage, so a get is never made on an empty queue.
    static void DrainQuit() {
        WinMessage m;
        while (WinPeekMessage(0, &m) && m.type != WinMessageType::None) WinGetMessage(0, &m);
    }
    TempDir dir_;
};

// developerOnly marks keys that must leave their value alone outside developer mode.
struct ToggleCase {
    char c;
    int* value;
    bool developerOnly;
};

// 'L' and 'l' flip the same switch, but only 'l' works for an ordinary user.
const ToggleCase kToggles[] = {
    {'A', &g_switches.bAnimObj, true},     {'B', &g_switches.bSkyBox, true},
    {'D', &g_switches.bDetailTex, true},   {'E', &g_switches.bShowTime, true},
    {'F', &g_switches.bGLFog, true},       {'G', &g_switches.bShowGround, true},
    {'H', &g_switches.bShadows, true},     {'I', &g_switches.bShowFPS, true},
    {'L', &g_switches.bLightTest, true},   {'O', &g_switches.bStopAll, true},
    {'S', &g_switches.bSkyON, true},       {'T', &g_switches.bVeget, true},
    {'V', &g_switches.bVegetPH, true},     {'X', &g_switches.bRecalcThisPVS, true},
    {'`', &g_switches.bShowConsole, true}, {'l', &g_switches.bLightTest, false},
    {'r', &g_switches.bRipling, false},    {'t', &g_switches.bSunRefl, false},
};

TEST_F(Keys, TogglesFollowTheirTables) {
    for (bool developer : {false, true}) {
        DeveloperMode(developer);
        for (const ToggleCase& k : kToggles) {
            SCOPED_TRACE(std::string(1, k.c) + (developer ? " developer" : " user"));
            const int before = *k.value;
            OnChar(k.c);
            // A key that may not act must leave the value exactly as it was. One that acts turns
            // any nonzero value into 0 and 0 into 1.
            const bool acts = developer || !k.developerOnly;
            EXPECT_EQ(*k.value, acts ? !before : before);
            *k.value = before;
        }
    }
}

TEST_F(Keys, ViewerKeysWorkAlsoWhileTheMovieHasTheControls) {
    for (int control : {1, 0}) {
        SCOPED_TRACE(control ? "user control" : "movie");
        // Both passes expect the first 'h' to show the list, so the state left by the previous
        // pass has to go.
        ResetViewerKeys();
        g_userControl = control;
        OnChar('h');
        EXPECT_TRUE(KeyListShown());
        OnChar('?');
        EXPECT_FALSE(KeyListShown());
        OnChar('f');
        EXPECT_TRUE(FrameRateShown());
        // These keys print nothing, and the console was cleared in SetUp.
        EXPECT_STREQ(ConsoleLine(0), "");
    }
    ResetViewerKeys();
}

TEST_F(Keys, KeyListNamesTheKeysOfEachMode) {
    int count = 0;
    const KeyListRow* rows = KeyListRows(&count);
    // modes is a bit mask, so one row can serve several modes. Each mode needs at least one row,
    // and all but the developer mode must also list the help key.
    for (unsigned mode : {kKeysWalk, kKeysFlyThrough, kKeysEditor, kKeysDeveloper}) {
        bool listed = false, help = false;
        for (int i = 0; i < count; ++i)
            if (rows[i].modes & mode) {
                listed = true;
                help = help || std::string(rows[i].keys) == "h or ?";
            }
        EXPECT_TRUE(listed) << mode;
        EXPECT_TRUE(help || mode == kKeysDeveloper) << mode;
    }
    EditRunSettings().editorMode = true;
    // The developer bit is masked out because this test does not set developer mode. What remains
    // must be exactly one mode: editor first, then fly-through once user control is off.
    EXPECT_EQ(CurrentKeyListModes() & ~unsigned(kKeysDeveloper), unsigned(kKeysEditor));
    EditRunSettings().editorMode = false;
    g_userControl = 0;
    EXPECT_EQ(CurrentKeyListModes() & ~unsigned(kKeysDeveloper), unsigned(kKeysFlyThrough));
}

TEST_F(Keys, TogglePrintsNameAndNewValue) {
    DeveloperMode(true);
    g_switches.bShowTime = 0;
    OnChar('E');
    EXPECT_STREQ(ConsoleLine(0), "bShowTime 1");
    OnChar('`'); // the console key prints nothing
    EXPECT_STREQ(ConsoleLine(0), "bShowTime 1");
}

TEST_F(Keys, UppercaseAndLowercaseDiffer) {
    DeveloperMode(true);
    g_switches.bLightTest = 0;
    g_switches.bRipling = 1;
    OnChar('R'); // texture reload, not the ripple switch
    EXPECT_EQ(g_switches.bRipling, 1);
    OnChar('r');
    EXPECT_EQ(g_switches.bRipling, 0);
}

TEST_F(Keys, PolygonModeSwitchesSilently) {
    DeveloperMode(true);
    OnChar('P');
    EXPECT_TRUE(IsWireframe());
    OnChar('P');
    EXPECT_EQ(g_switches.polygonMode, GL_FILL);
    EXPECT_STREQ(ConsoleLine(0), "");
}

TEST_F(Keys, CountersWrapAndPrint) {
    DeveloperMode(false);
    // The modes wrap from 2 to 0, and a start of -1 steps up to 0. The bump factor does not wrap:
    // it stops at 1 and 10, and a key press at the limit still prints the value.
    struct Case {
        char c;
        int* value;
        int start, after;
        const char* message;
    } cases[] = {
        {'b', &g_switches.anim_render_mode, -1, 0, "anim_render_mode 0"},
        {'b', &g_switches.anim_render_mode, 1, 2, "anim_render_mode 2"},
        {'b', &g_switches.anim_render_mode, 2, 0, "anim_render_mode 0"},
        {'s', &g_switches.anim_specular_on, 1, 0, "anim_specular_on 0"},
        {'w', &g_switches.anim_polygon_mode, 2, 0, "anim_polygon_mode 0"},
        {'+', &g_switches.anim_bump_factor, 10, 10, "anim_bump_factor 10"},
        {'-', &g_switches.anim_bump_factor, 1, 1, "anim_bump_factor 1"},
        {'-', &g_switches.anim_bump_factor, 5, 4, "anim_bump_factor 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        *c.value = c.start;
        OnChar(c.c);
        EXPECT_EQ(*c.value, c.after);
        EXPECT_STREQ(ConsoleLine(0), c.message);
    }
}

TEST_F(Keys, PageKeysNeedDeveloperMode) {
    DeveloperMode(false);
    OnKeyDown(VK_NEXT);
    EXPECT_EQ(g_switches.test_int, 0);
    DeveloperMode(true);
    // Two steps up and one down leave 1. The ignored press before developer mode must not count,
    // or the result would be 2.
    OnKeyDown(VK_NEXT);
    OnKeyDown(VK_NEXT);
    OnKeyDown(VK_PRIOR);
    EXPECT_EQ(g_switches.test_int, 1);
    EXPECT_STREQ(ConsoleLine(0), "test_int 1");
}

TEST_F(Keys, UserControlOffIgnoresCharactersButNotEscape) {
    DeveloperMode(true);
    // Developer mode is on, so only the missing user control can stop 'r' and 'E' here.
    g_userControl = 0;
    g_switches.bRipling = 1;
    g_switches.bShowTime = 0;
    OnChar('r');
    OnChar('E');
    EXPECT_EQ(g_switches.bRipling, 1);
    EXPECT_EQ(g_switches.bShowTime, 0);
    OnChar(27);
    EXPECT_TRUE(ExitFlightRunning());
}

TEST_F(Keys, EscapeStartsTheExitFlightAndASecondOneQuits) {
    g_camera.x = 300;
    g_camera.y = 400;
    g_camera.z = 80; // above ground + 14 (no terrain loaded: ground 0)
    // The first Escape takes the controls, asks for the music to stop and turns fly mode on, but
    // posts no quit. The second one ends the program without waiting for the flight to arrive.
    OnChar(27);
    EXPECT_TRUE(ExitFlightRunning());
    EXPECT_FALSE(g_musicWanted);
    EXPECT_EQ(g_userControl, 0);
    EXPECT_TRUE(g_switches.flyMode);
    EXPECT_FALSE(QuitPosted());
    OnChar(27);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(Keys, EscapeInFlyModeQuitsAtOnce) {
    // With fly mode already on there is no flight to start, so one Escape is enough.
    g_switches.flyMode = true;
    OnChar(27);
    EXPECT_FALSE(ExitFlightRunning());
    EXPECT_TRUE(QuitPosted());
}

TEST_F(Keys, ExitFlightReachesItsTargetAndQuits) {
    g_camera.x = 300;
    g_camera.y = 400;
    g_camera.z = 2; // the flight climbs to the ground height + 14 (no terrain: 14)
    g_camera.yaw = 0;
    g_camera.pitch = 0;
    OnChar(27);
    ASSERT_TRUE(ExitFlightRunning());
    g_frameClock.timeFactor = 1.0f;
    int frames = 0;
    // The limit of 5000 frames turns a flight that never arrives into a failure instead of an
    // endless loop.
    while (!QuitPosted() && frames < 5000) {
        StepExitFlight();
        frames++;
    }
    ASSERT_TRUE(QuitPosted());
    // 16 units shrink by 0.125 % a frame: about 785 frames until less than 6 remain.
    EXPECT_NEAR(frames, 785, 2);
    // The target is 16 units toward -x, at 284. The flight ends with about 6 units left, at x =
    // 290, hence 284 - 290 = -6.
    EXPECT_NEAR(300 - 16 - g_camera.x, -6.0f, 0.01f);
    EXPECT_FLOAT_EQ(g_camera.y, 400.0f);
    EXPECT_GT(g_camera.z, 2.0f);
    // The camera turns toward -x, which is yaw -90 in this program's angles.
    EXPECT_NEAR(g_camera.yaw, -90.0f, 1.0f);
}

// Walking (forwards, backwards, sideways) when Escape comes: the flight still ends the program
// in its usual time, since the keys' push stops with user control.
TEST_F(Keys, ExitFlightEndsWhateverTheViewerWasDoing) {
    struct Walk {
        const char* name;
        CameraKeys keys;
    } walks[] = {{"backwards", {}}, {"forwards", {}}, {"sideways", {}}};
    walks[0].keys.down = true;
    walks[1].keys.up = true;
    walks[2].keys.left = true;
    for (const Walk& walk : walks) {
        // The previous walk ended with fly mode on and user control off. If fly mode stayed on,
        // Escape would quit at once and no flight would start.
        ResetCameraMotion();
        StopExitFlight();
        g_switches.flyMode = false;
        g_userControl = 1;
        g_camera.x = 300, g_camera.y = 400, g_camera.z = 14, g_camera.yaw = 0, g_camera.pitch = 0;
        g_frameClock.timeFactor = 1.0f;
        // One frame of walking before Escape gives the camera motion that the flight has to cope
        // with.
        KeyMoveWith(walk.keys);
        UpdateCamera();
        OnChar(27);
        ASSERT_TRUE(ExitFlightRunning());
        int frames = 0;
        while (!QuitPosted() && frames < 5000) {
            // The camera update runs on every frame of the flight too, so leftover walking motion
            // can act on it.
            UpdateCamera();
            StepExitFlight();
            frames++;
        }
        // A flight from rest takes about 785 frames, which leaves some 115 for the walking motion
        // to cost.
        EXPECT_LT(frames, 900) << walk.name;
        // Without this the next walk would find the old quit message and finish after 0 frames.
        DrainQuit();
    }
}

TEST_F(Keys, DeveloperCameraKeys) {
    DeveloperMode(true);
    // Starts away from (512, 512), so the check shows that ')' moved the camera.
    g_camera.x = g_camera.y = 10;
    OnChar(')');
    EXPECT_EQ(g_camera.x, 512.0f);
    EXPECT_EQ(g_camera.y, 512.0f);
    EXPECT_EQ(g_camera.z, 2.0f); // no terrain: ground 0, + 2
    OnChar('c');
    EXPECT_STREQ(ConsoleLine(0), "Camera position stored");
    g_camera.x = 1;
    OnChar('C');
    EXPECT_STREQ(ConsoleLine(0), "Camera position restored");
}

} // namespace
