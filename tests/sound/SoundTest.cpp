/*
 * Plays test-written tones through the sound player into its loopback output and measures what was
 * mixed, so that levels, sides, caching and music position are checked by numbers. A test writes
 * WAV data into its own temporary directory, starts playback, then calls Render to mix the next
 * stretch and hand it back for measuring. The console lines are the second source of evidence,
 * showing whether a file was loaded, restarted or refused. Player, run settings, camera and
 * console are global state, so the fixture puts them into a known state before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/RunValues.h"
#include "camera/Camera.h"
#include "foundation/Log.h"
#include "platform/sound/SoundPlayer.h"
#include "sound/Sound.h"
#include "support/SoundKit.h"
#include "support/TempDir.h"

namespace {

// Console lines (newest first) that start with `prefix`.
int ConsoleCount(const char* prefix) {
    int n = 0;
    // Every slot is compared, used or not, so ConsoleLine has to return a valid string for each
    // index below kConsoleSlots.
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::strncmp(ConsoleLine(i), prefix, std::strlen(prefix)) == 0) n++;
    return n;
}

// Compares the whole line, leading blanks included, where ConsoleCount accepts any line with the
// given beginning.
bool ConsoleHas(const char* line) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::strcmp(ConsoleLine(i), line) == 0) return true;
    return false;
}

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ForceConsoleWindow(true);
        Start(1, 1, 1);
    }
    // The player is shut down before its output is switched back. dir_ is destroyed only after
    // TearDown, so the WAV files still exist at that point.
    void TearDown() override {
        ShutdownSound();
        UseSoundLoopbackOutput(false);
        ForceConsoleWindow(false);
    }
    // Restarts the player with other switches; tests may call it again after SetUp. Settings,
    // camera and loopback choice are in place before InitSound runs, and the reset to
    // RunSettings{} comes first because it would wipe the three values set after it.
    void Start(int snd, int music, int demoMode) {
        ShutdownSound();
        EditRunSettings() = RunSettings{};
        EditRunSettings().demoMode = demoMode;
        EditRunSettings().snd = snd;
        EditRunSettings().music = music;
        // Facing +x: +y is on the left.
        g_camera = Camera{};
        // The positional tests measure from this point: a sound at 100, 100, 20 is at the camera.
        g_camera.x = 100, g_camera.y = 100, g_camera.z = 20, g_camera.yaw = 90;
        // Cleared before InitSound, so the initialisation lines stay readable and lines from an
        // earlier start are not counted.
        ClearConsole();
        UseSoundLoopbackOutput(true);
        InitSound();
    }
    // Takes the path as the player is given it, with backslashes, and turns them into slashes for
    // the disk so that TempDir creates real folders. The tone is mono at Tone's default amplitude
    // of 0.5.
    void WriteTone(const char* path, float hz, float seconds) {
        std::string disk = path;
        for (char& c : disk)
            if (c == '\\') c = '/';
        dir_.Write(disk, WavBytes(Tone(hz, seconds), 1, 44100));
    }
    TempDir dir_;
};

TEST_F(SoundTest, InitialisationNamesThePlayerAndItsDriver) {
    EXPECT_TRUE(ConsoleHas("  Amber Sound Version 1.00"));
    EXPECT_TRUE(ConsoleHas("  Amber Sound Driver: Loopback"));
    EXPECT_EQ(ConsoleCount("Amber Sound Init Error!"), 0);
}

// Level of a positional sound by distance: full at the camera, half at 85 units, started
// silent at 170 and not even loaded beyond.
TEST_F(SoundTest, EffectsFadeOverOneHundredSeventyUnits) {
    WriteTone("data\\sound\\blip.wav", 1000, 0.2f);
    PlaySound3D("blip.wav", 100, 100, 20);
    const float full = Render(0.1f).Rms();
    Render(0.2f);
    // The levels below are divided by this one, so a nearly silent reference must stop the test.
    ASSERT_GT(full, 0.05f);
    // The expected level is 1 - distance / 170: 42.5 units give 1 - 0.25 = 0.75, and 85 units give
    // 0.5.
    struct Case {
        float distance, level;
        bool loaded;
    } cases[] = {{85, 0.5f, true}, {42.5f, 0.75f, true}, {170, 0, true}, {171, 0, false}};
    for (const Case& c : cases) {
        // Restarting the player drops its loaded samples; a sample still held would print no load
        // line, and the check of `loaded` would fail from the second case on.
        ShutdownSound();
        ClearConsole();
        InitSound();
        PlaySound3D("blip.wav", 100 + c.distance, 100, 20); // straight ahead
        const float level = Render(0.1f).Rms();
        EXPECT_NEAR(level / full, c.level, 0.02f) << c.distance;
        EXPECT_EQ(ConsoleHas("Sample loaded: data\\sound\\blip.wav"), c.loaded) << c.distance;
    }
}

TEST_F(SoundTest, EffectsPanByTheirSideOfTheView) {
    WriteTone("data\\sound\\blip.wav", 1000, 0.2f);
    // With the camera at 100, 100 looking along +x, y = 150 is 50 units to the left. `louder`
    // doubles as the side index for Rms, 0 left and 1 right.
    struct Case {
        const char* what;
        float x, y, z;
        int louder; // -1 both alike
    } cases[] = {{"left", 100, 150, 20, 0},
                 {"right", 100, 50, 20, 1},
                 {"ahead", 150, 100, 20, -1},
                 {"straight above", 100, 100, 60, -1},
                 {"behind left", 60, 130, 20, 0}};
    for (const Case& c : cases) {
        PlaySound3D("blip.wav", c.x, c.y, c.z);
        const Heard h = Render(0.1f);
        // Together with the 0.1 s just measured this passes the end of the 0.2 s tone, so no case
        // hears the one before it.
        Render(0.2f);
        ASSERT_GT(h.Rms(), 0.01f) << c.what;
        // Alike means within 5% of the overall level; otherwise the near side must be more than
        // twice as loud as the other, which is side 1 - louder.
        if (c.louder < 0)
            EXPECT_NEAR(h.Rms(0), h.Rms(1), 0.05f * h.Rms()) << c.what;
        else
            EXPECT_GT(h.Rms(c.louder), 2 * h.Rms(1 - c.louder)) << c.what;
    }
}

TEST_F(SoundTest, ALoopStartsOnceAndIsOnlyReLevelled) {
    WriteTone("data\\sound\\Ambient\\hum_loop.wav", 700, 0.25f);
    PlaySample("data\\sound\\Ambient\\hum_loop.wav", 1.0f, -1.0f);
    const Heard first = Render(0.1f);
    // The same file again with a quarter of the volume. A second voice on top of the first would
    // raise the level instead of bringing it down to 0.25.
    PlaySample("data\\sound\\Ambient\\hum_loop.wav", 0.25f, 1.0f);
    Render(0.05f); // the mixer glides to the new level
    const Heard second = Render(0.3f);
    EXPECT_NEAR(first.Rms(0), first.Rms(1), 0.02f * first.Rms()) << "loops play centred";
    EXPECT_NEAR(second.Rms() / first.Rms(), 0.25f, 0.02f) << "one loop, re-levelled, not a second one";
    EXPECT_EQ(ConsoleCount("Sample loaded: "), 1);
}

TEST_F(SoundTest, AmbientLoopsFollowTheDistanceFromTheIslandCentre) {
    WriteTone("data\\sound\\Ambient\\4SA_SEA3_loop.WAV", 300, 0.5f);
    WriteTone("data\\sound\\Ambient\\OCEAN_loop.WAV", 500, 0.5f);
    WriteTone("data\\sound\\Ambient\\4A_CRIC2_loop.WAV", 3000, 0.5f);
    g_camera.x = 512, g_camera.y = 512 + 128, g_camera.z = 55; // a quarter of the way out
    // The loops are touched only on every 17th call, so 16 calls must leave the output silent.
    for (int i = 0; i < 16; ++i) UpdateAmbientSounds();
    EXPECT_LT(Render(0.05f).Rms(), 1e-4f) << "nothing before the 17th call";
    UpdateAmbientSounds();
    const Heard h = Render(0.2f);
    const float sea = h.Strength(300), ocean = h.Strength(500), crickets = h.Strength(3000);
    // At 128 of 512 units out the fraction is 0.25: the ocean plays at 0.25, the crickets at 1 -
    // 0.25 = 0.75 and the sea at a steady 0.5. Comparing ratios cancels any gain common to all
    // three.
    EXPECT_NEAR(ocean / sea, 0.25f / 0.5f, 0.03f);
    EXPECT_NEAR(crickets / sea, 0.75f / 0.5f, 0.05f);
    EXPECT_EQ(ConsoleCount("Sample loaded: "), 3);

    // Later calls only re-level: at the centre the ocean falls silent.
    g_camera.y = 512;
    // The count starts over after an update, so another full 17 calls are needed before the new
    // position is heard.
    for (int i = 0; i < 17; ++i) UpdateAmbientSounds();
    Render(0.05f);
    const Heard centre = Render(0.2f);
    EXPECT_LT(centre.Strength(500), 0.01f * centre.Strength(300));
    EXPECT_NEAR(centre.Strength(3000) / centre.Strength(300), 2.0f, 0.1f);
    EXPECT_EQ(ConsoleCount("Sample loaded: "), 3);
}

// The ninth sample takes the first one's cache entry: the first must fall silent, never play
// on from a freed buffer.
TEST_F(SoundTest, NinthSampleSilencesTheEntryItReplaces) {
    WriteTone("data\\sound\\first_loop.wav", 300, 0.25f);
    PlaySample("data\\sound\\first_loop.wav", 1, 0);
    // Seven more files fill the remaining cache entries. Their tones last 0.01 s, so they are over
    // before the loop is measured.
    for (int i = 2; i <= 8; ++i) {
        const std::string name = "data\\sound\\s" + std::to_string(i) + ".wav";
        WriteTone(name.c_str(), 2000, 0.01f);
        PlaySample(name.c_str(), 1, 0);
    }
    Render(0.05f);
    ASSERT_GT(Render(0.1f).Strength(300), 0.1f) << "eight entries: the loop still plays";
    WriteTone("data\\sound\\ninth.wav", 1200, 0.5f);
    PlaySample("data\\sound\\ninth.wav", 1, 0);
    const Heard h = Render(0.1f);
    EXPECT_LT(h.Strength(300), 0.005f);
    EXPECT_GT(h.Strength(1200), 0.1f);
    // The replaced file is loaded afresh when asked for again.
    ClearConsole();
    // The console was cleared just before, so the load line can only come from this call and
    // proves that the entry was really given up.
    PlaySample("data\\sound\\first_loop.wav", 1, 0);
    EXPECT_TRUE(ConsoleHas("Sample loaded: data\\sound\\first_loop.wav"));
}

TEST_F(SoundTest, MissingSampleIsReportedAndSilent) {
    // PlaySound3D takes a bare file name and looks under data\sound, as the reported path shows;
    // PlaySample takes the whole path.
    PlaySound3D("nothing.wav", 100, 100, 20);
    EXPECT_TRUE(ConsoleHas("Error loading sample: data\\sound\\nothing.wav"));
    EXPECT_LT(Render(0.05f).Rms(), 1e-6f);
    PlayMusic("data\\sound\\music\\none.cmf", 0);
    EXPECT_TRUE(ConsoleHas("Amber Sound error: File not found"));
    EXPECT_EQ(GetMusicTime(), -1);
}

TEST_F(SoundTest, EffectsOffMusicOn) {
    Start(0, 1, 1);
    WriteTone("data\\sound\\blip.wav", 1000, 0.3f);
    WriteTone("data\\sound\\Ambient\\4SA_SEA3_loop.WAV", 300, 0.5f);
    WriteTone("data\\sound\\music\\halvor.cmf", 440, 2.0f);
    PlaySound3D("blip.wav", 100, 100, 20);
    PlaySample("data\\sound\\blip.wav", 1, 0);
    // 40 calls pass the 17-call update point twice, so silence here is due to the switch and not
    // to the wait.
    for (int i = 0; i < 40; ++i) UpdateAmbientSounds();
    EXPECT_EQ(ConsoleCount("Sample loaded: "), 0);
    PlayMusic("data\\sound\\music\\halvor.cmf", 0);
    SetMusicVolume(1);
    const Heard h = Render(0.5f);
    EXPECT_GT(h.Strength(440), 0.2f);
    EXPECT_LT(h.Strength(1000), 0.005f);
    EXPECT_LT(h.Strength(300), 0.005f);
    // The position is in milliseconds: 0.5 s rendered reads as about 500.
    EXPECT_NEAR(GetMusicTime(), 500, 30);
}

TEST_F(SoundTest, MusicFollowsItsSwitchAndTheDemoMode) {
    struct Case {
        int music, demoMode;
        bool plays;
    } cases[] = {{1, 0, true}, {1, 1, true}, {0, 1, false}, {1, 2, false}, {1, 4, false}};
    WriteTone("data\\sound\\music\\halvor.cmf", 440, 3.0f);
    for (const Case& c : cases) {
        // A fresh start for each case closes the previous stream, which would otherwise still
        // report a position.
        Start(1, c.music, c.demoMode);
        EXPECT_EQ(GetMusicTime(), -1) << "no stream yet";
        PlayMusic("data\\sound\\music\\halvor.cmf", 0);
        Render(0.25f);
        const int t = GetMusicTime();
        if (c.plays)
            EXPECT_NEAR(t, 250, 30) << c.music << " " << c.demoMode;
        else
            EXPECT_EQ(t, -1) << c.music << " " << c.demoMode;
    }
}

TEST_F(SoundTest, MusicRestartsSeeksStopsAndKeepsItsVolume) {
    WriteTone("data\\sound\\music\\halvor.cmf", 440, 3.0f);
    PlayMusic("data\\sound\\music\\halvor.cmf", 0);
    EXPECT_TRUE(ConsoleHas("Starting song: data\\sound\\music\\halvor.cmf"));
    SetMusicVolume(0.5f);
    // Gives the new volume time to settle before the reference level is measured.
    Render(0.2f);
    const float half = Render(0.2f).Rms();
    // A position other than 0 moves the open stream without restarting it.
    ClearConsole();
    PlayMusic("data\\sound\\music\\halvor.cmf", 2000);
    EXPECT_NEAR(GetMusicTime(), 2000, 30);
    EXPECT_EQ(ConsoleCount("Starting song: "), 0);
    // Position 0 restarts the stream at the faded level.
    PlayMusic("data\\sound\\music\\halvor.cmf", 0);
    EXPECT_EQ(ConsoleCount("Starting song: "), 1);
    EXPECT_LT(GetMusicTime(), 30);
    // SetMusicVolume is not called again, so an equal level shows that the volume outlives the
    // restart.
    EXPECT_NEAR(Render(0.2f).Rms(), half, 0.03f * half);
    StopMusic();
    EXPECT_EQ(GetMusicTime(), -1);
    EXPECT_LT(Render(0.1f).Rms(), 1e-4f);
    // Started beyond its end: reported, and played from the start.
    ClearConsole();
    PlayMusic("data\\sound\\music\\halvor.cmf", 9000);
    EXPECT_TRUE(ConsoleHas("Amber Sound error: An invalid parameter was passed to this function"));
    Render(0.2f);
    // About 200 ms after rendering 0.2 s means that playback began at 0 despite the refused
    // position.
    EXPECT_NEAR(GetMusicTime(), 200, 30);
}

} // namespace
