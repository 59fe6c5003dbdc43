// The frame driver's eye drop and music fade, and the profiler table.
#include <gtest/gtest.h>

#include <cstring>

#include "app/FrameDriver.h"
#include "foundation/RunValues.h"
#include "render/Profiler.h"

namespace {

// Steps the frame driver's global clocks by hand with timeFactor 1, so each change has a fixed
// size, and fills the profiler's table through ProfileMark. The eye drop, music volume and
// profiler slots outlive a test, so each test first sets or empties what it uses.
TEST(FrameClocks, EyeDropStaysWithinItsRange) {
    g_frameClock.timeFactor = 1.0f;
    g_eyeDrop = 0.0f;
    // Ten rising steps reach the upper limit of 0.9. A falling step takes 0.2, so ten more from
    // 0.7 would pass zero if not held there.
    for (int i = 0; i < 10; i++) StepEyeDrop(true);
    EXPECT_FLOAT_EQ(g_eyeDrop, 0.9f);
    StepEyeDrop(false);
    EXPECT_NEAR(g_eyeDrop, 0.7f, 1e-6f);
    for (int i = 0; i < 10; i++) StepEyeDrop(false);
    EXPECT_EQ(g_eyeDrop, 0.0f);
}

TEST(FrameClocks, MusicFadesOnlyEveryFifthFrameAndNotInTheEditor) {
    g_frameClock.timeFactor = 1.0f;
    g_musicWanted = true;
    g_musicVolume = 0.0f;
    // 50 calls make 10 volume steps of 0.02, giving 0.2.
    for (int i = 0; i < 50; i++) StepMusicFade(false);
    EXPECT_NEAR(g_musicVolume, 10 * 0.02f, 1e-5f);
    for (int i = 0; i < 50; i++) StepMusicFade(true);
    EXPECT_NEAR(g_musicVolume, 10 * 0.02f, 1e-5f);
    g_musicWanted = false;
    for (int i = 0; i < 500; i++) StepMusicFade(false);
    EXPECT_EQ(g_musicVolume, 0.0f);
    g_musicWanted = true;
}

TEST(Profiler, SlotsArePositionalAndEmptyAtTheDisplayCall) {
    // An empty name clears the table, including marks left by earlier code.
    ProfileMark("", false);
    ProfileMark("one", false);
    ProfileMark("two", false);
    EXPECT_EQ(ProfileSlotCount(), 2);
    EXPECT_STREQ(ProfileSlotName(1), "two");
    ProfileMark("", false);
    EXPECT_EQ(ProfileSlotCount(), 0);
    // A long name is cut to the slot size.
    ProfileMark("a-name-much-longer-than-thirty-one-characters", false);
    EXPECT_EQ(std::strlen(ProfileSlotName(0)), size_t(kProfileNameBytes - 1));
    ProfileMark("", false);
}

TEST(Profiler, ThirtySixthMarkEmptiesTheTable) {
    ProfileMark("", false);
    for (int i = 0; i < kProfileSlots; i++) ProfileMark("m", false);
    EXPECT_EQ(ProfileSlotCount(), kProfileSlots);
    // A mark on a full table empties it and is not stored itself.
    ProfileMark("extra", false);
    EXPECT_EQ(ProfileSlotCount(), 0);
}

} // namespace
