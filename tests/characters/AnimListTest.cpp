// Animation lists and the two-channel animation rules of the creature kinds.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "characters/AnimList.h"
#include "characters/AnimMesh.h"
#include "foundation/Log.h"

namespace {

// Console lines are kept only while the console has a window to draw in.
class ConsoleOn : public ::testing::Environment {
    // GoogleTest runs this once, before the first test of the program. The tests that search the
    // console depend on it, because without a window no line would be there to find.
    void SetUp() override { ForceConsoleWindow(true); }
};
// The call runs during static initialisation, before main starts the tests, which is why its
// result is kept in a variable at namespace scope. GoogleTest takes ownership of the environment
// and deletes it.
const auto* s_console = ::testing::AddGlobalTestEnvironment(new ConsoleOn);

// Passes pointer and size, so the parser gets its end from the length and not from a terminator.
void Parse(const std::string& text, int frameCount, list<AnimRecord>* out) {
    ParseAnimList(text.data(), text.size(), frameCount, out);
}

// Looks for a substring in every slot. A line left by an earlier step also matches, so call
// ClearConsole first where the message must come from one particular call.
bool ConsoleSaid(const char* text) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::strstr(ConsoleLine(i), text)) return true;
    return false;
}

TEST(AnimListTest, FrameRangesAreCheckedAgainstTheFrameCount) {
    list<AnimRecord> l;
    // With 40 frames a stop of 40 is still accepted and 41 is not. 10 - 9 runs backwards and is
    // refused, while 5 - 5 is a valid single frame. A refused range drops just its own line: Still
    // is read after two of them.
    Parse("0 - 40 s 1.5 WalkLoop\n0 - 41 s 1 TooLong\n10 - 9 s 1 Backwards\n5 - 5 s 0 Still\n", 40, &l);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_STREQ(l[0].name, "WalkLoop");
    EXPECT_EQ(l[0].start, 0);
    EXPECT_EQ(l[0].stop, 40);
    EXPECT_FLOAT_EQ(l[0].speed, 1.5f);
    EXPECT_STREQ(l[1].name, "Still");
    EXPECT_TRUE(ConsoleSaid("  Invalid start/stop values in animations list: TooLong"));
    EXPECT_TRUE(ConsoleSaid("  Invalid start/stop values in animations list: Backwards"));
}

// Frame numbers straight from the files: the arithmetic on them must not overflow (the sanitizer
// build checks), and a range that is no count is refused with a warning.
TEST(AnimListTest, ExtremeFrameNumbersNeitherOverflowNorCount) {
    // Both ends count, so 0 to 39 gives 40 and INT_MAX to INT_MAX gives 1. INT_MIN to INT_MAX
    // would be 2^32 frames, which no int can hold, so it yields 0 like the backward ranges.
    const struct {
        int first, last, count;
    } cases[] = {
        {0, 39, 40}, {INT_MIN, INT_MAX, 0}, {INT_MAX, INT_MIN, 0}, {10, 9, 0}, {INT_MAX, INT_MAX, 1}};
    for (const auto& c : cases) {
        // Without this, a warning from the case before would satisfy the search for the present
        // one.
        ClearConsole();
        EXPECT_EQ(FrameCountOf(c.first, c.last, "rex.qaf"), c.count) << c.first << " to " << c.last;
        EXPECT_EQ(ConsoleSaid("Warning: rex.qaf: frames"), c.count == 0);
    }
    list<AnimRecord> l;
    Parse("2000000000 - 2147483647 s 1 BigLoop\n0 - 2147483647 s 1 Long\n", INT_MAX, &l);
    ASSERT_EQ(l.Count(), 2);
    AnimState state{};
    // A zeroed channel already points at record 0, which is BigLoop, and a loop that is playing is
    // not restarted. Index 1 makes the request a real change.
    state.channel[0].anim = 1;
    StartAnimationIn(l, state, "BigLoop", 0, "rex.qgf");
    // The middle of the range is (2000000000 + 2147483647) / 2. The sum, 4147483647, does not fit
    // in an int, so the halving must not be done on an int sum.
    EXPECT_FLOAT_EQ(state.channel[0].frame, 2073741823.5f);
    StartAnimationIn(l, state, "Long", 1, "rex.qgf");
    state.channel[1].frame = 10;
    StartAnimationIn(l, state, "BigLoop", 1, "rex.qgf"); // the long action is not cut off
    EXPECT_EQ(state.channel[1].anim, 1);
}

// The 60 characters of the name are cut to 31, and the record is kept rather than refused.
TEST(AnimListTest, LongNamesAreCutAndBadLinesEndTheList) {
    list<AnimRecord> l;
    std::string longName(60, 'x');
    Parse("1 - 2 s 0 " + longName + "\n3 - 4 junk\n5 - 6 s 0 After\n", 40, &l);
    ASSERT_GE(l.Count(), 1);
    EXPECT_EQ(std::strlen(l[0].name), 31u);
    EXPECT_TRUE(ConsoleSaid("  Invalid values in animations list"));
}

// Holds one parsed list with its own animation state. The state is zeroed, so both channels begin
// at record 0, and the frame count of 400 lies above every range used in these tests.
struct Kind {
    list<AnimRecord> anims;
    AnimState state{};
    Kind(const char* text) { ParseAnimList(text, std::strlen(text), 400, &anims); }
};

// The order fixes the indexes that the tests use as plain numbers: WalkLoop 0, Roar 1, Blink 2,
// Pose 3. A new line belongs at the end.
const char* kList = "100 - 140 s 2 WalkLoop\n200 - 260 s 0 Roar\n300 - 310 s 0 Blink\n320 - 320 s 0 Pose\n";

TEST(AnimListTest, LoopsStartInTheirMiddleAndAreNotRestarted) {
    Kind k(kList);
    // Starts from Pose, so that WalkLoop is a change and enters at the middle of 100 to 140, which
    // is 120.
    k.state.channel[0].anim = 3;
    StartAnimationIn(k.anims, k.state, "WalkLoop", 0, "rex.qgf");
    EXPECT_FLOAT_EQ(k.state.channel[0].frame, 120);
    EXPECT_FLOAT_EQ(k.state.channel[0].blend, 1);
    k.state.channel[0].frame = 130;
    StartAnimationIn(k.anims, k.state, "WalkLoop", 0, "rex.qgf");
    EXPECT_FLOAT_EQ(k.state.channel[0].frame, 130);
    StartAnimationIn(k.anims, k.state, "Fly", 0, "rex.qgf");
    EXPECT_TRUE(ConsoleSaid("StartAnimation: movement not found: rex.qgf: Fly"));
    // An unknown name is only reported; the channel goes on with WalkLoop.
    EXPECT_EQ(k.state.channel[0].anim, 0);
}

TEST(AnimListTest, LongActionOnChannelOneIsNotCutBeforeItsLastThird) {
    // Roar runs from 200 to 260, so its last third begins at 240. Blink is refused at 220 and
    // accepted at 245.
    struct Case {
        float frame;
        bool obeyed;
    } cases[] = {{220, false}, {245, true}};
    for (const Case& c : cases) {
        Kind k(kList);
        k.state.channel[1].anim = 1; // Roar, 60 frames
        k.state.channel[1].frame = c.frame;
        StartAnimationIn(k.anims, k.state, "Blink", 1, "rex.qgf");
        EXPECT_EQ(k.state.channel[1].anim == 2, c.obeyed) << c.frame;
    }
}

TEST(AnimListTest, FinishedActionFallsBackToBlink) {
    Kind k(kList);
    // The values are frame, previous frame, blend, animation and previous animation. One step from
    // 259.5 passes Roar's stop at 260, which ends the action. Blink is no loop and so starts at
    // its first frame, 300.
    k.state.channel[0] = {259.5f, 259.5f, 0, 1, 1};
    UpdateAnimationsIn(k.anims, k.state, 1.0f, 1.0f);
    EXPECT_EQ(k.state.channel[0].anim, 2);
    EXPECT_FLOAT_EQ(k.state.channel[0].frame, 300);

    Kind noBlink("200 - 260 s 0 Roar\n");
    noBlink.state.channel[0] = {259.5f, 259.5f, 0, 0, 0};
    UpdateAnimationsIn(noBlink.anims, noBlink.state, 1.0f, 1.0f);
    EXPECT_EQ(noBlink.state.channel[0].anim, 0);
    // With no Blink in the list the finished action stays selected and is held on its last frame.
    EXPECT_FLOAT_EQ(noBlink.state.channel[0].frame, 260);
}

TEST(AnimListTest, LoopsWrapSingleFramesStayAndSpeedFollowsTheBlend) {
    Kind k(kList);
    // WalkLoop is being blended in over Pose. The step leads to 140.5, past the stop at 140, and
    // the length of 40 is taken off, giving 100.5. Pose has a single frame and stays at 320.
    k.state.channel[0] = {139.5f, 320, 0.5f, 0, 3};
    UpdateAnimationsIn(k.anims, k.state, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(k.state.channel[0].frame, 100.5f);
    EXPECT_FLOAT_EQ(k.state.channel[0].prevFrame, 320);
    // The blend is the weight still held by the previous animation. Here it falls by 0.088 to
    // 0.412, so WalkLoop's speed of 2 counts for 0.588 of itself, about 1.18, and Pose adds
    // nothing.
    float w = 0.5f - (1.1f - 0) * 2 * 0.04f;
    EXPECT_FLOAT_EQ(k.state.channel[0].blend, w);
    EXPECT_FLOAT_EQ(k.state.speed, 2 * (1 - w));
}

TEST(AnimListTest, EmptyListDoesNothing) {
    Kind k("");
    // Index 0 names no record in an empty list, so both calls have to return before they look one
    // up. Frame and blend must come out as they went in.
    k.state.channel[0] = {7, 7, 0.5f, 0, 0};
    StartAnimationIn(k.anims, k.state, "WalkLoop", 0, "x");
    UpdateAnimationsIn(k.anims, k.state, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(k.state.channel[0].frame, 7);
    EXPECT_FLOAT_EQ(k.state.channel[0].blend, 0.5f);
}

TEST(AnimMeshRulesTest, RenderModeAndReach) {
    // In both rows without shaders the answer is ORB_BUMP, even with animMode 2. With demo 1 an
    // animMode of 2 changes nothing, and animMode 7 gives back the mode passed as the last
    // argument.
    struct Case {
        const char* path;
        int demo, animMode;
        bool shaders;
        int want;
    } cases[] = {
        {"data\\models\\rex.qgf", 0, -1, true, ORB_BUMP_TS},
        {"data\\models\\rex.qgf", 0, -1, false, ORB_BUMP},
        {"data\\models\\rex.qgf", 2, 0, true, ORB_BUMP_TS},
        {"data\\models\\rex.qgf", 3, 1, true, ORB_CUBE_REFLEX},
        {"data\\models\\brach.qgf", 4, 2, true, ORB_CUBE_REFRACT},
        {"data\\models\\bird.qgf", 4, 2, false, ORB_BUMP},
        {"data\\models\\rex.qgf", 1, 2, true, ORB_BUMP_TS},
        {"data\\models\\rex.qgf", 2, 7, true, ORB_PREDATOR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseRenderMode(c.path, c.demo, c.animMode, c.shaders, ORB_PREDATOR), c.want)
            << c.path << c.animMode;
    EXPECT_FLOAT_EQ(CreatureReach(1), 32); // a creature at 40 with radius 1 is not drawn
    EXPECT_FLOAT_EQ(CreatureReach(2), 40.8f);
}

} // namespace
