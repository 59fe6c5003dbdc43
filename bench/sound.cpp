// The player's mixing and streaming: what one second of the island's sound costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound/SoundPlayer.h"
#include "support/SoundKit.h"
#include "support/TempDir.h"

namespace {

// One second of output with the music streaming (an OGG when the island is generated, else a
// long WAV) and `state.range(0)` looping effects playing.
void MixOneSecond(benchmark::State& state) {
    TempDir dir;
    SoundSetOutput(kSoundOutputLoopback);
    SoundInit(44100, kSoundMaxChannels);
    std::string music = "song.wav";
    if (const char* island = std::getenv("AMBER_ISLAND_DIR")) {
        const std::string ogg = std::string(island) + "/data/sound/music/halvor.cmf";
        if (std::FILE* f = std::fopen(ogg.c_str(), "rb")) {
            std::fclose(f);
            music = ogg;
        }
    }
    if (music == "song.wav") dir.Write(music, WavBytes(Tone(440, 30), 1, 44100));
    SoundStream* stream = SoundStreamOpen(music.c_str());
    SoundStreamPlay(stream);
    dir.Write("loop.wav", WavBytes(Tone(700, 2), 1, 22050));
    SoundSample* loop = SoundSampleLoad("loop.wav");
    SoundSampleSetLoop(loop, true);
    for (int i = 0; i < state.range(0); ++i) SoundPlaySample(loop, 100, i * 255 / 64);
    std::vector<float> out(44100 * 2);
    for (auto _ : state) {
        SoundRender(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
    }
    SoundClose();
}
BENCHMARK(MixOneSecond)->Arg(3)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
