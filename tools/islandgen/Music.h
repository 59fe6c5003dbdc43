#pragma once
// The music of the fly-through: a synthesised piece of about 140 s (the movie's 3500 steps of
// 40 ms) in A minor -- a quiet opening on the sea, a theme, a rising development, a build
// towards the volcano with drums and brass, and a closing cadence -- as OGG Vorbis.
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kMusicPath = "data\\sound\\music\\halvor.cmf";
constexpr int kMusicRate = 44100;
constexpr float kMusicSeconds = 140.0f;
// The loudest the decoded music gets (about -2 dB below full scale).
constexpr float kMusicPeak = 0.8f;

// The piece as interleaved stereo floats.
std::vector<float> RenderMusic(uint32_t seed);
// The encoded file; empty when encoding failed.
std::string MusicFileBytes(uint32_t seed);
