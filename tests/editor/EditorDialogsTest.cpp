// The editor's modal dialogs driven by scripted input on the offscreen driver, and the rules of
// the timing window and the environment tool that need no window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/EditorDialogs.h"
#include "editor/EnvironmentSettings.h"
#include "editor/WaypointTool.h"
#include "platform/window/InputScript.h"
#include "platform/window/Window.h"

namespace {

// Return twice (OK), then Escape: a dialog that closes at the first OK leaves actions unplayed.
constexpr const char* kOkOkCancel =
    "window Way point properties\nwait 3\nkey Return\nwait 5\nkey Return\nwait 5\nkey Escape\n";

TEST(WaypointDialog, OkClosesOnlyWithAnAnimationChosen) {
    if (!WinInitVideo()) GTEST_SKIP() << "no video driver";
    struct Case {
        std::vector<std::string> animations;
        bool closedByOk;
        const char* name;
    };
    const Case cases[] = {
        {{}, false, ""},                  // a creature without a kind: only Cancel ends it
        {{"walk", "roar"}, true, "walk"}, // the first entry is chosen for a key without a name
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(InputScriptLoadText(kOkOkCancel));
        WaypointDialogValues v;
        v.time = 120;
        const bool ok = RunWaypointDialog(&v, c.animations, 10, 20);
        EXPECT_EQ(ok, c.closedByOk);
        EXPECT_EQ(InputScriptActive(), c.closedByOk) << "the dialog stayed open for every action";
        if (ok) {
            EXPECT_EQ(v.name, c.name);
            EXPECT_EQ(v.time, 120);
        }
    }
}

TEST(WaypointDialog, PositionButtonTakesTheEditorCursor) {
    if (!WinInitVideo()) GTEST_SKIP() << "no video driver";
    // "X" beside the position sits right of the three position fields.
    ASSERT_TRUE(
        InputScriptLoadText("window Way point properties\nwait 3\nclick 350 59\nwait 3\nkey Return\n"));
    WaypointDialogValues v;
    v.x = 1;
    v.y = 2;
    ASSERT_TRUE(RunWaypointDialog(&v, {"none"}, 300, 400));
    EXPECT_EQ(v.x, 300);
    EXPECT_EQ(v.y, 400);
}

TEST(TimingWindow, ClockTextPadsBothParts) {
    struct Case {
        float clock;
        const char* steps;
        const char* seconds;
    };
    const Case cases[] = {
        {0, "0", "00:00"}, {25, "25", "01:00"}, {1512.6f, "1512", "60:50"}, {3, "3", "00:12"}};
    for (const Case& c : cases) {
        char steps[16], seconds[16];
        FormatTimelineClock(c.clock, steps, sizeof steps, seconds, sizeof seconds);
        EXPECT_STREQ(steps, c.steps);
        EXPECT_STREQ(seconds, c.seconds) << c.clock;
    }
}

TEST(TimingWindow, SuggestedTimeKeepsThePreviousSegmentsSpeed) {
    WaypointPath path;
    // A straight path: 10 units in 100 steps, then 20 units.
    InsertWaypoint(path, MakeWaypoint(0, 0, 0, 0, "a"));
    InsertWaypoint(path, MakeWaypoint(10, 0, 0, 100, "b"));
    InsertWaypoint(path, MakeWaypoint(30, 0, 0, 150, "c"));
    EXPECT_NEAR(SuggestedKeyTime(path, 2), 300, 3);
    EXPECT_EQ(SuggestedKeyTime(path, 1), 0);
}

TEST(TimingWindow, StripClickAndBarOffsetsUseTheFixedFactors) {
    EXPECT_EQ(KeyStripOffset(1750, 0, 3500, 1020), 496);
    EXPECT_NEAR(KeyStripFrame(14, 500, 1500, 1000), 515.46f, 0.01f);
}

TEST(TimingWindow, SliderPagesAndTicksAreTwentyFiveSteps) {
    const struct {
        int position, pages, start, stop, to;
    } pages[] = {
        {100, 1, 0, 30000, 125},     {100, -1, 0, 30000, 75}, {10, -1, 0, 30000, 0},
        {29990, 1, 0, 30000, 30000}, {600, 3, 500, 650, 650}, {520, -2, 500, 650, 500},
    };
    for (const auto& c : pages)
        EXPECT_EQ(SliderPageStep(c.position, c.pages, c.start, c.stop), c.to) << c.position << " " << c.pages;
    EXPECT_EQ(SliderTicks(100, 160), (std::vector<int>{100, 125, 150}));
    EXPECT_EQ(SliderTicks(0, 50), (std::vector<int>{0, 25}));
    EXPECT_EQ(SliderTicks(0, 30000).size(), 1200u);
    EXPECT_TRUE(SliderTicks(50, 50).empty());
}

TEST(EnvironmentTool, ChosenSkyImageGivesItsFolder) {
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::string chosen;
        const char* sky;
    };
    const Case cases[] = {
        {"data\\Textures\\sky2\\5.jpg", "data\\Textures\\sky2"},
        {cwd + "/data/Textures/sky2/5.jpg", "data/Textures/sky2"},
        {"5.jpg", ""},
    };
    for (const Case& c : cases) {
        char sky[kSkyPathBytes];
        SkyPathFromChosenFile(c.chosen.c_str(), sky, sizeof sky);
        EXPECT_STREQ(sky, c.sky) << c.chosen;
    }
}

} // namespace
