#pragma once
// Sound fixtures and measurements for tests: WAV files written by the test itself, and what
// the player's loopback output rendered (levels per side, the strength of one frequency).
#include <string>
#include <vector>

// 16-bit PCM WAV bytes of interleaved samples in -1..1.
std::string WavBytes(const std::vector<float>& samples, int channels, int rate);
// A sine of `hz` at `amplitude` for `seconds` (mono).
std::vector<float> Tone(float hz, float seconds, float amplitude = 0.5f, int rate = 44100);

// Interleaved stereo as the loopback renders it.
struct Heard {
    std::vector<float> stereo;
    int rate = 44100;
    int Frames() const { return int(stereo.size() / 2); }
    float Rms(int side) const; // 0 left, 1 right
    float Rms() const;         // both sides
    // Amplitude of the component at `hz` in both sides together (Goertzel).
    float Strength(float hz) const;
};
// Mixes the next `seconds` through the player's loopback output.
Heard Render(float seconds);
