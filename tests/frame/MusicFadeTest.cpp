/*
 * Plays a generated tone through the loopback output and checks its loudness after a partial fade
 * as a ratio to full volume, so the tone's own level cancels out.
 */
#include <gtest/gtest.h>

#include "app/FrameDriver.h"
#include "foundation/FrameTiming.h"
#include "foundation/RunValues.h"
#include "sound/Sound.h"
#include "support/SoundKit.h"
#include "support/TempDir.h"

namespace {

// As at start-up: the music starts silent and the frame driver's fade brings it in.
TEST(MusicFade, StartUpMusicFadesIn) {
    TempDir dir;
    dir.Write("data/sound/music/halvor.cmf", WavBytes(Tone(440, 3.0f), 1, 44100));
    EditRunSettings() = RunSettings{};
    EditRunSettings().music = 1;
    UseSoundLoopbackOutput(true);
    InitSound();
    SetMusicVolume(1);
    PlayMusic("data\\sound\\music\\halvor.cmf", 0);
    // This stretch is discarded; only the next 0.1 s is measured.
    Render(0.05f);
    const float full = Render(0.1f).Rms();
    PlayMusic("data\\sound\\music\\halvor.cmf", 0);
    SetMusicVolume(0);
    Render(0.05f);
    EXPECT_LT(Render(0.1f).Rms(), 1e-4f);
    g_frameClock.timeFactor = 1;
    g_musicWanted = true;
    g_musicVolume = 0;
    for (int frame = 0; frame < 50; ++frame) StepMusicFade(false); // ten steps of 0.02
    Render(0.05f);
    // Ten steps from 0 give 0.2; the tolerance is half a step, so 0.18 or 0.22 fails.
    EXPECT_NEAR(Render(0.1f).Rms() / full, 0.2f, 0.01f);
    ShutdownSound();
    UseSoundLoopbackOutput(false);
    EditRunSettings().music = 0;
}

} // namespace
