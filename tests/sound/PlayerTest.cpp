/*
 * Plays generated tones through the loopback output and judges the result by loudness, by the
 * strength of single frequencies and by the error codes left behind. The fixture opens the player
 * before each of its tests and closes it afterwards; in between, a test writes a WAV file, loads
 * or opens it, starts it and renders a stretch of time to hear what came out. Different pitches
 * tell sounds, or places in one stream, apart. The tests at the end do without the fixture: one
 * leaves a child process with the player open, the others check error texts and decoded sample
 * values directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundErrors.h"
#include "platform/sound/SoundPlayer.h"
#include "support/SoundKit.h"
#include "support/TempDir.h"

namespace {

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The output has to be chosen before SoundInit, since an open player refuses the change. A
        // failed assertion here also keeps the test body from running.
        ASSERT_TRUE(SoundSetOutput(kSoundOutputLoopback));
        ASSERT_TRUE(SoundInit(44100, kSoundMaxChannels)) << SoundErrorText(SoundGetError());
    }
    void TearDown() override { SoundClose(); }

    // Writes a mono tone as a WAV file and loads it back, so each sample passes through the real
    // decoder. A failed load is reported and gives null. The loop flag is set before the sample is
    // first played.
    SoundSample* ToneSample(const char* name, float hz, float seconds, bool loop = false) {
        dir_.Write(name, WavBytes(Tone(hz, seconds), 1, 44100));
        SoundSample* s = SoundSampleLoad(name);
        EXPECT_TRUE(s) << name << ": " << SoundErrorText(SoundGetError());
        if (s && loop) SoundSampleSetLoop(s, true);
        return s;
    }
    TempDir dir_;
};

TEST_F(PlayerTest, VolumeAndPanMapping) {
    SoundSample* s = ToneSample("tone.wav", 1000, 1.0f, true);
    int channel = SoundPlaySample(s, 255, kSoundCentrePan);
    // The reference: full volume, centred. Later levels are ratios to it, so the tone's own
    // loudness does not matter.
    const Heard full = Render(0.1f);
    SoundStopChannel(channel);
    // Stops here on silence, because full.Rms() is the divisor below.
    ASSERT_GT(full.Rms(), 0.05f);
    EXPECT_NEAR(full.Rms(0), full.Rms(1), 0.02f * full.Rms());

    struct Case {
        int volume, pan;
        // -1 leaves the level unchecked, as in the panned cases, where only the balance between
        // the sides counts.
        float level;    // expected of the full centred level (both sides)
        int louderSide; // -1 none, 0 left, 1 right
    } cases[] = {
        {127, 128, 127.0f / 255, -1}, {0, 128, 0, -1}, {255, 0, -1, 0}, {255, 255, -1, 1}, {255, 64, -1, 0},
    };
    for (const Case& c : cases) {
        channel = SoundPlaySample(s, c.volume, c.pan);
        const Heard h = Render(0.1f);
        SoundStopChannel(channel);
        const std::string what = "volume " + std::to_string(c.volume) + " pan " + std::to_string(c.pan);
        if (c.level >= 0) {
            EXPECT_NEAR(h.Rms() / full.Rms(), c.level, 0.02f) << what;
        }
        if (c.louderSide >= 0) {
            // 1 - louderSide is the opposite side. Even pan 64, halfway to the left, must make the
            // left more than twice as loud.
            const float louder = h.Rms(c.louderSide), quieter = h.Rms(1 - c.louderSide);
            EXPECT_GT(louder, 2 * quieter) << what;
        }
    }
}

TEST_F(PlayerTest, SamplesPlayOnceOrLoop) {
    SoundSample* once = ToneSample("once.wav", 500, 0.1f);
    SoundSample* loop = ToneSample("loop.wav", 2000, 0.1f, true);
    const int a = SoundPlaySample(once, 255, 128), b = SoundPlaySample(loop, 255, 128);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Runs well past the 0.1 second length: the plain sample ends, the looped one starts over.
    // What is heard in this stretch is thrown away.
    Render(0.3f);
    const Heard later = Render(0.2f);
    EXPECT_FALSE(SoundChannelPlaying(a));
    EXPECT_TRUE(SoundChannelPlaying(b));
    // The two pitches are far apart, so each sample can be measured separately in the mixed
    // output.
    EXPECT_LT(later.Strength(500), 0.01f);
    EXPECT_GT(later.Strength(2000), 0.1f);
}

TEST_F(PlayerTest, ChannelsAreReusedAndOldNumbersGoStale) {
    SoundSample* blip = ToneSample("blip.wav", 800, 0.05f);
    const int first = SoundPlaySample(blip, 255, 128);
    // 0.1 seconds outlasts the 0.05 second blip, so its channel is free again.
    Render(0.1f);
    const int second = SoundPlaySample(blip, 255, 128);
    ASSERT_GE(second, 0);
    // The low byte names the channel slot, and the rest of the number changes with each use. That
    // is how a number kept from an earlier sound is told from the current one in the same slot.
    EXPECT_EQ(first & 0xFF, second & 0xFF) << "the finished channel is taken again";
    EXPECT_NE(first, second);
    EXPECT_FALSE(SoundSetVolume(first, 10)) << "an old number never reaches the new sound";
    EXPECT_EQ(SoundGetError(), kSoundErrInvalidParam);
    EXPECT_TRUE(SoundSetVolume(second, 10));

    // Every channel busy: the next sound is refused with its own error.
    SoundSample* hum = ToneSample("hum.wav", 100, 0.2f, true);
    // One fewer than the maximum, because the second blip still holds its channel: nothing has
    // been rendered since it started.
    for (int i = 0; i < kSoundMaxChannels - 1; ++i) ASSERT_GE(SoundPlaySample(hum, 10, 128), 0) << i;
    EXPECT_EQ(SoundPlaySample(hum, 10, 128), -1);
    EXPECT_EQ(SoundGetError(), kSoundErrChannelAlloc);
    EXPECT_STREQ(SoundErrorText(SoundGetError()), "Failed to allocate a new channel");
}

TEST_F(PlayerTest, FreeingAPlayingSampleSilencesItsChannel) {
    SoundSample* loop = ToneSample("drone.wav", 600, 0.2f, true);
    const int channel = SoundPlaySample(loop, 255, 128);
    // Shows the sample is audible first; otherwise the silence checked after the free would prove
    // nothing.
    ASSERT_GT(Render(0.05f).Strength(600), 0.1f);
    SoundSampleFree(loop);
    EXPECT_FALSE(SoundChannelPlaying(channel));
    EXPECT_LT(Render(0.1f).Rms(), 1e-4f);
    // The freed handle is refused, not played.
    EXPECT_EQ(SoundPlaySample(loop, 255, 128), -1);
}

// A stream of three one-second tones, named like the music: recognised by its content.
TEST_F(PlayerTest, StreamPositionAdvancesSeeksAndLoops) {
    // Each second has its own pitch, so the pitch heard gives the position: 440 Hz from 0 to 1 s,
    // 660 Hz up to 2 s, 880 Hz up to 3 s.
    std::vector<float> song;
    for (float hz : {440.0f, 660.0f, 880.0f}) {
        const std::vector<float> part = Tone(hz, 1.0f);
        song.insert(song.end(), part.begin(), part.end());
    }
    dir_.Write("data/sound/music/song.cmf", WavBytes(song, 1, 44100));
    // Opened with backslashes although written with forward slashes, so the player has to accept
    // both kinds of path.
    SoundStream* stream = SoundStreamOpen("data\\sound\\music\\song.cmf");
    ASSERT_TRUE(stream) << SoundErrorText(SoundGetError());
    // Lengths and times are in milliseconds.
    EXPECT_EQ(SoundStreamGetLength(stream), 3000);
    EXPECT_EQ(SoundStreamGetTime(stream), 0);
    const int channel = SoundStreamPlay(stream);
    ASSERT_GE(channel, 0);

    const Heard start = Render(0.5f);
    EXPECT_NEAR(SoundStreamGetTime(stream), 500, 30);
    EXPECT_GT(start.Strength(440), 0.2f);

    // 2200 lies in the 880 Hz second, and half a second of rendering ends at 2700, before the
    // wrap.
    ASSERT_TRUE(SoundStreamSetTime(stream, 2200));
    EXPECT_NEAR(SoundStreamGetTime(stream), 2200, 30);
    const Heard moved = Render(0.5f);
    EXPECT_GT(moved.Strength(880), 0.2f);
    EXPECT_LT(moved.Strength(440), 0.02f);

    // Past the end it runs on from the start.
    Render(0.5f);
    // From 2700, 0.5 s more passes the end at 3000 and reaches 200; this 0.3 s then ends at 500,
    // all within the 440 Hz part.
    const Heard wrapped = Render(0.3f);
    EXPECT_NEAR(SoundStreamGetTime(stream), 500, 40);
    EXPECT_GT(wrapped.Strength(440), 0.2f);

    EXPECT_TRUE(SoundSetVolume(channel, 0));
    Render(0.05f); // the mixer glides to a new level
    EXPECT_LT(Render(0.1f).Rms(), 1e-3f);
    // The length itself is already out of range: the last valid time is below 3000.
    EXPECT_FALSE(SoundStreamSetTime(stream, 3000)) << "beyond the end";
    EXPECT_TRUE(SoundStreamClose(stream));
    // A closed stream's handle is still recognised as invalid and answers -1.
    EXPECT_EQ(SoundStreamGetTime(stream), -1);
}

TEST_F(PlayerTest, OnlyOneInitialisationAndOutputBeforeIt) {
    // The fixture has already opened the player, so a second opening is refused as busy, and the
    // driver stays the loopback one.
    EXPECT_FALSE(SoundInit(44100, 64));
    EXPECT_EQ(SoundGetError(), kSoundErrBusy);
    EXPECT_FALSE(SoundSetOutput(kSoundOutputDevice));
    EXPECT_STREQ(SoundDriverName(), "Loopback");
    SoundClose();
    EXPECT_EQ(SoundSampleLoad("none.wav"), nullptr);
    // No such file exists either, but the closed player is reported first.
    EXPECT_EQ(SoundGetError(), kSoundErrUninitialized);
    // Opened again so that TearDown finds the player as the fixture left it.
    SoundSetOutput(kSoundOutputLoopback);
    SoundInit(44100, 64);
}

std::string Header(const std::string& wav, size_t bytes) {
    return wav.substr(0, bytes);
}

// Damaged and foreign files, through the decoder and the player's two entries.
TEST_F(PlayerTest, DamagedFilesGiveClearErrors) {
    const std::string wav = WavBytes(Tone(440, 0.2f), 1, 44100);
    // 4000 values make 1000 frames of four channels.
    std::string fourChannels = WavBytes(std::vector<float>(4 * 1000, 0.25f), 4, 44100);
    std::string hugeRate = wav;
    // Bytes 24 to 27 hold the sample rate, low byte first, giving 0x7FFFFFFF, about 2.1 billion.
    hugeRate[24] = char(0xFF), hugeRate[25] = char(0xFF), hugeRate[26] = char(0xFF),
    hugeRate[27] = char(0x7F);
    struct Case {
        const char* what;
        std::string bytes;
        // The code expected from the decoder; the sample loader must report the same one.
        int error;
    } cases[] = {
        {"zero length", "", kSoundErrFileFormat},
        {"foreign text", "Hello, this is not a sound at all.\n", kSoundErrFileFormat},
        {"a JPEG", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(200, '\0'),
         kSoundErrFileFormat},
        {"header cut short", Header(wav, 30), kSoundErrFileBad},
        {"no sample data", Header(wav, 44), kSoundErrFileBad},
        {"absurd sample rate", hugeRate, kSoundErrFileBad},
        {"data cut short", Header(wav, 44 + 1000), kSoundOk},
        {"four channels, mixed down", fourChannels, kSoundOk},
    };
    for (const Case& c : cases) {
        DecodedSound decoded;
        const int got = DecodeSoundBytes(c.bytes.data(), c.bytes.size(), &decoded);
        EXPECT_EQ(got, c.error) << c.what << ": " << SoundErrorText(got);
        if (got == kSoundOk) {
            EXPECT_EQ(decoded.channels, 1) << c.what;
        }

        dir_.Write("bad.wav", c.bytes);
        SoundSample* sample = SoundSampleLoad("bad.wav");
        // The loader must succeed exactly when the decoder does. A file with 1000 of its data
        // bytes left counts as good and plays what is there.
        EXPECT_EQ(sample != nullptr, got == kSoundOk) << c.what;
        if (sample) {
            SoundSampleFree(sample);
        } else {
            EXPECT_EQ(SoundGetError(), got) << c.what;
        }
        SoundStream* stream = SoundStreamOpen("bad.wav");
        // Opening may succeed or fail here; a stream that does open is played briefly, so that its
        // data really gets read.
        if (stream) {
            SoundStreamPlay(stream);
            Render(0.05f);
            SoundStreamClose(stream);
        }
    }
    EXPECT_EQ(SoundSampleLoad("missing.wav"), nullptr);
    EXPECT_EQ(SoundGetError(), kSoundErrFileNotFound);
    EXPECT_EQ(SoundStreamOpen("missing.cmf"), nullptr);
    EXPECT_STREQ(SoundErrorText(SoundGetError()), "File not found");
}

// A process that exits with the device open and the music streaming ends cleanly.
TEST(PlayerDeathTest, ExitWithoutClosingEndsCleanly) {
    TempDir dir;
    dir.Write("song.wav", WavBytes(Tone(440, 2.0f), 1, 44100));
    // EXPECT_EXIT runs the block in a child process. std::exit runs the static destructors and
    // exit handlers while the stream is still playing, and a crash there would show as something
    // other than exit code 0. The empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            SoundSetOutput(kSoundOutputDevice);
            SoundInit(44100, 8);
            SoundStreamPlay(SoundStreamOpen("song.wav"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SoundErrorTexts, TableAndOutsideIt) {
    const struct {
        int code;
        const char* text;
    } cases[] = {{0, "No errors"},           {3, "Error initializing output device."},
                 {9, "File not found"},      {10, "Unknown file format"},
                 {12, "Not enough memory "}, {19, "Required Mediaplayer codec is not installed"},
                 {20, "Unknown error"},      {-1, "Unknown error"}};
    // Codes on both sides of the table, -1 and 20, fall back to "Unknown error". The space at the
    // end of the text for 12 is part of it.
    for (const auto& c : cases) EXPECT_STREQ(SoundErrorText(c.code), c.text) << c.code;
}

// A mono WAV of 32-bit floats (format 3), as OpenAL Soft's wave writer and some tools make.
std::string FloatWavBytes(const std::vector<float>& samples, int rate) {
    // Appends the lowest `bytes` bytes of v, low byte first, as RIFF files store numbers: 16 in
    // four bytes becomes 10 00 00 00 in hex.
    auto put = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) s.push_back(char((v >> (8 * i)) & 0xFF));
    };
    std::string s = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data chunk's header make 36, plus the samples.
    put(s, uint32_t(36 + samples.size() * 4), 4);
    s += "WAVEfmt ";
    put(s, 16, 4);
    put(s, 3, 2);
    put(s, 1, 2);
    put(s, uint32_t(rate), 4);
    put(s, uint32_t(rate * 4), 4);
    put(s, 4, 2);
    put(s, 32, 2);
    s += "data";
    put(s, uint32_t(samples.size() * 4), 4);
    for (float v : samples) {
        uint32_t bits = 0;
        // Copies the bit pattern; converting the value to an integer would turn 0.25 into 0.
        std::memcpy(&bits, &v, 4);
        put(s, bits, 4);
    }
    return s;
}

// A file plays at its own level: a quiet float file stays quiet (not raised to full scale), a
// 16-bit file comes back sample for sample, and a float beyond full scale is clipped.
TEST(SoundDecoderLevels, FilesKeepTheirOwnLevel) {
    const struct {
        const char* what;
        std::string bytes;
        // A quarter of full scale is 8192. If the decoder raised quiet files to full scale, the
        // peak would come out near 32767 instead.
        int16_t first, peak;
    } cases[] = {
        {"16-bit at a quarter", WavBytes({0.25f, -0.25f, 0.125f}, 1, 22050), 8192, 8192},
        {"float at a quarter", FloatWavBytes({0.25f, -0.25f, 0.125f}, 22050), 8192, 8192},
        {"float beyond full scale", FloatWavBytes({1.5f, -1.5f, 0.5f}, 22050), 32767, 32767},
    };
    for (const auto& c : cases) {
        DecodedSound d;
        ASSERT_EQ(DecodeSoundBytes(c.bytes.data(), c.bytes.size(), &d), kSoundOk) << c.what;
        ASSERT_EQ(d.Frames(), 3) << c.what;
        int peak = 0;
        for (int16_t v : d.pcm) peak = std::max(peak, std::abs(int(v)));
        EXPECT_NEAR(d.pcm[0], c.first, 1) << c.what;
        // The tolerance of 1 covers scaling by 32767 or 32768, and a clipped -1.5 stored as
        // -32768, whose magnitude is one more than 32767.
        EXPECT_NEAR(peak, c.peak, 1) << c.what;
    }
}

} // namespace
