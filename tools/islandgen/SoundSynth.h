#pragma once
// Small synthesis kit for the generated sounds: noise, resonant filters, envelopes, a seamless
// loop join, and encoders that turn float samples into WAV or OGG Vorbis bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/islandgen/ImageKit.h"

constexpr float kPi = 3.14159265f;

// White noise in -1..1 from the generator's random source.
inline float WhiteNoise(Rng& rng) {
    return rng.Uniform() * 2.0f - 1.0f;
}

// One-pole low-pass: y += a (x - y), a from the cut-off frequency.
struct OnePole {
    float a = 1, y = 0;
    void SetCutoff(float hz, float rate);
    float operator()(float x) { return y += a * (x - y); }
};

// Biquad band-pass (constant 0 dB peak) for formants and resonances.
struct BandPass {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void Set(float hz, float q, float rate);
    float operator()(float x) {
        const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Attack-hold-release envelope over t seconds (0 outside, smooth edges).
float AttackRelease(float t, float attack, float length, float release);
// Linear interpolation through (time, value) breakpoints; holds the ends.
float Breakpoints(const float* times, const float* values, int count, float t);

// Makes a loop of `length` samples from length + fade samples: the tail past `length` is
// faded into the head with equal power, so the end runs into the start without a click.
std::vector<float> JoinLoop(const std::vector<float>& samples, int length, int fade);
// Scales so that the loudest sample reaches `peak`.
void Normalise(std::vector<float>& samples, float peak);

// 16-bit PCM WAV bytes; samples interleaved when channels is 2.
std::string EncodeWav(const std::vector<float>& samples, int channels, int rate);
// OGG Vorbis bytes at a quality of 0..1; empty when the encoder fails.
std::string EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality);
// The loudest sample of encoded sound bytes as they decode (lossy coding overshoots the input's
// peak); -1 when they cannot be read.
float EncodedPeak(const std::string& bytes);
