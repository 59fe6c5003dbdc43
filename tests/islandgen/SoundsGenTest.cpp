#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundErrors.h"
#include "support/TempDir.h"
#include "foundation/Settings.h"
#include "tools/islandgen/CreatureFiles.h"
#include "tools/islandgen/Music.h"
#include "tools/islandgen/SoundEffects.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Mean square level of frames [from, to) of a mono or stereo sound.
float Rms(const DecodedSound& s, int64_t from, int64_t to) {
    // Samples of a stereo sound are interleaved, so frame bounds are multiplied by the channel
    // count. The result is a root mean square where 1.0 is full scale; `to` must be greater than
    // `from`, or the division has no frames to divide by.
    double sum = 0;
    for (int64_t i = from * s.channels; i < to * s.channels; ++i)
        sum += double(s.pcm[size_t(i)]) * s.pcm[size_t(i)];
    return float(std::sqrt(sum / double((to - from) * s.channels)) / 32768.0);
}

// Zero crossings per second: a rough measure of how high a sound sits.
float CrossingRate(const DecodedSound& s) {
    int crossings = 0;
    for (size_t i = 1; i < s.pcm.size(); ++i) crossings += (s.pcm[i - 1] < 0) != (s.pcm[i] < 0);
    // A pure tone crosses zero twice per cycle, so 440 Hz gives about 880. Dividing by the sample
    // count makes sounds of different lengths comparable, but holds for mono only.
    return float(crossings) * float(s.rate) / float(s.pcm.size());
}

class SoundsGroup : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        ok_ = GenerateSounds(dir_->Path(), 1) && GenerateCreatures(dir_->Path(), 1);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(ok_);
        fs::current_path(dir_->Path());
    }
    static DecodedSound Decode(const std::string& path) {
        DecodedSound s;
        // A failed decode is recorded without stopping the test, and the caller then goes on with
        // whatever `s` holds.
        EXPECT_EQ(DecodeSoundFile(path.c_str(), &s), kSoundOk) << path;
        return s;
    }
    static TempDir* dir_;
    static bool ok_;
};
TempDir* SoundsGroup::dir_ = nullptr;
bool SoundsGroup::ok_ = false;

TEST_F(SoundsGroup, EveryNamedFileDecodesThroughThePlayersDecoder) {
    std::vector<std::string> paths = {AmbientLoopPath(kSurfLoop), AmbientLoopPath(kOceanLoop),
                                      AmbientLoopPath(kCricketLoop)};
    for (int kind = 0; kind < kCallKinds; ++kind)
        for (int use = 0; use < kCallUses; ++use) paths.push_back(CallPath(kind, use));
    for (const std::string& path : paths) {
        const DecodedSound s = Decode(path);
        EXPECT_EQ(s.channels, 1) << path << ": mono, so that effects can be panned";
        EXPECT_EQ(s.rate, kEffectRate) << path;
        EXPECT_GT(s.Frames(), kEffectRate / 10) << path;
        EXPECT_GT(Rms(s, 0, s.Frames()), 0.02f) << path;
        // Comparing the two searches for equality checks both directions: an ambient path must
        // contain "loop", and a call path must not.
        EXPECT_EQ(path.find("loop") != std::string::npos, path.find("Ambient") != std::string::npos)
            << path << ": only the ambient sounds may loop";
    }
}

// Every sound a creature kind's property file names is there.
TEST_F(SoundsGroup, KindsNameSoundsThatExist) {
    int named = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(dir_->Path()) / "data" / "anim")) {
        if (entry.path().extension() != ".qid") continue;
        const std::string file = "data\\anim\\" + entry.path().filename().string();
        for (const char* key : {"sound", "walk", "aggr"}) {
            for (int i = 0; i < 4; ++i) {
                // Tries sound0 to sound3, then the same for walk and aggr. The empty default marks
                // a key that is absent, which is allowed here because the total is checked at the
                // end.
                const std::string name = GetIniString((key + std::to_string(i)).c_str(), file.c_str(), "");
                if (name.empty()) continue;
                DecodedSound s;
                EXPECT_EQ(DecodeSoundFile(("data\\sound\\" + name).c_str(), &s), kSoundOk)
                    << file << " " << name;
                named++;
            }
        }
    }
    // Without this count, a directory with no property files or no names in them would pass.
    EXPECT_EQ(named, kCallKinds * kCallUses);
}

// A loop's end must run into its start as smoothly as any two neighbouring samples inside it,
// and at the same level.
TEST_F(SoundsGroup, AmbientLoopsJoinWithoutAClick) {
    for (AmbientLoop loop : {kSurfLoop, kOceanLoop, kCricketLoop}) {
        const DecodedSound s = Decode(AmbientLoopPath(loop));
        const int64_t n = s.Frames();
        ASSERT_GT(n, kEffectRate) << AmbientLoopPath(loop);
        std::vector<int> steps;
        for (int64_t i = 1; i < n; ++i) steps.push_back(std::abs(s.pcm[size_t(i)] - s.pcm[size_t(i - 1)]));
        std::sort(steps.begin(), steps.end());
        // The step that 99.9% of neighbours stay within, so a few sharp jumps cannot loosen the
        // limit. With 50000 steps this is index 49950, leaving 49 at or above it.
        const int typical = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::abs(s.pcm[0] - s.pcm[size_t(n - 1)]), typical) << AmbientLoopPath(loop);
        const int64_t edge = kEffectRate / 20;
        const float head = Rms(s, 0, edge), tail = Rms(s, n - edge, n);
        // Compares the first and last twentieth of a second; neither may be twice as loud as the
        // other. The floor avoids dividing by zero when one edge is silent.
        EXPECT_LT(std::max(head, tail) / std::max(1e-6f, std::min(head, tail)), 2.0f)
            << AmbientLoopPath(loop);
    }
}

TEST_F(SoundsGroup, KindsSoundTheirSize) {
    // The flyer's screech sits far above the T-Rex's roar and the Brachiosaur's bellow.
    const float flyer = CrossingRate(Decode(CallPath(2, 0)));
    EXPECT_GT(flyer, 2 * CrossingRate(Decode(CallPath(0, 0))));
    EXPECT_GT(flyer, 2 * CrossingRate(Decode(CallPath(1, 2))));
    // Variants differ.
    EXPECT_FALSE(ReadBytes(fs::path(dir_->Path()) / "data/sound/trex_pain1.wav") ==
                 ReadBytes(fs::path(dir_->Path()) / "data/sound/trex_pain2.wav"));
}

// The music is OGG Vorbis under its own name, as long as the movie, quiet at its start, loudest
// in the build towards the volcano, and fading out at its end.
TEST_F(SoundsGroup, MusicIsAWholePieceAsLongAsTheMovie) {
    const std::string bytes = ReadBytes(fs::path(dir_->Path()) / "data/sound/music/halvor.cmf");
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), "OggS");
    const DecodedSound s = Decode(kMusicPath);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.rate, kMusicRate);
    EXPECT_NEAR(double(s.Frames()) / s.rate, 140.0, 0.5);
    // Headroom: the decoded piece stays below full scale, so the mix has room for the calls.
    float peak = 0;
    for (int16_t v : s.pcm) peak = std::max(peak, std::fabs(float(v)) / 32768.0f);
    EXPECT_LE(peak, kMusicPeak + 0.01f);
    EXPECT_GT(peak, 0.5f * kMusicPeak);
    auto level = [&](float from, float to) { return Rms(s, int64_t(from * s.rate), int64_t(to * s.rate)); };
    const float opening = level(1, 19), theme = level(22, 58), build = level(95, 122), last = level(139, 140);
    EXPECT_GT(opening, 0.01f);
    EXPECT_GT(theme, opening);
    EXPECT_GT(build, 1.3f * theme);
    EXPECT_LT(last, 0.1f * build);
}

TEST_F(SoundsGroup, SameSeedSameBytes) {
    TempDir again;
    ASSERT_TRUE(GenerateSounds(again.Path(), 1));
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(again.Path())) {
        if (!entry.is_regular_file()) continue;
        const fs::path rel = fs::relative(entry.path(), again.Path());
        // A file missing from the fixture's directory reads as empty and so fails against any file
        // with content. The walk covers the second run, which has no creature files, so those are
        // not compared.
        EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(fs::path(dir_->Path()) / rel)) << rel;
        ++compared;
    }
    EXPECT_EQ(compared, 3 + kCallKinds * kCallUses + 1); // loops, calls, music
}

} // namespace
