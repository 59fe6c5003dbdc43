// WAV fixtures and loopback measurements for the sound tests.
#include "support/SoundKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/sound/SoundPlayer.h"

namespace {
// Makes sound input for tests and measures what the player mixes from it. Tone supplies samples,
// WavBytes packs them into a file image through the little-endian writers, and Render collects
// loopback output in a Heard, whose Rms and Strength reduce it to a level or to the amplitude of
// one frequency.
void Put16(std::string& s, int v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
} // namespace

std::string WavBytes(const std::vector<float>& samples, int channels, int rate) {
    std::string s = "RIFF";
    // The RIFF size leaves out its own first eight bytes: 36 bytes of headers remain, plus two per
    // sample.
    Put32(s, uint32_t(36 + samples.size() * 2));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, channels);
    Put32(s, uint32_t(rate));
    Put32(s, uint32_t(rate * channels * 2));
    Put16(s, channels * 2);
    Put16(s, 16);
    s += "data";
    Put32(s, uint32_t(samples.size() * 2));
    for (float v : samples) {
        // Without the clamp a loud sample would wrap in 16 bits; 1.5 becomes 32767 and -1.5
        // becomes -32767.
        const float c = v < -1 ? -1 : v > 1 ? 1 : v;
        Put16(s, int(std::lround(c * 32767)));
    }
    return s;
}

std::vector<float> Tone(float hz, float seconds, float amplitude, int rate) {
    std::vector<float> out(size_t(seconds * float(rate)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * float(std::sin(2 * M_PI * double(hz) * double(i) / rate));
    return out;
}

float Heard::Rms(int side) const {
    double sum = 0;
    for (int i = 0; i < Frames(); ++i)
        sum += double(stereo[size_t(i) * 2 + size_t(side)]) * stereo[size_t(i) * 2 + size_t(side)];
    return Frames() ? float(std::sqrt(sum / Frames())) : 0.0f;
}

float Heard::Rms() const {
    return std::sqrt(0.5f * (Rms(0) * Rms(0) + Rms(1) * Rms(1)));
}

// Runs the recurrence over each side, scales the magnitude by 2 / frames and averages the sides,
// so a 0.5 tone on the left alone gives about 0.25.
float Heard::Strength(float hz) const {
    const double w = 2 * M_PI * double(hz) / rate, k = 2 * std::cos(w);
    double total = 0;
    for (int side = 0; side < 2; ++side) {
        double s1 = 0, s2 = 0;
        for (int i = 0; i < Frames(); ++i) {
            const double s0 = stereo[size_t(i) * 2 + size_t(side)] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Rounding can push a power near zero below it, hence the max before the square root.
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        total += 2 * std::sqrt(std::max(power, 0.0)) / std::max(1, Frames());
    }
    return float(total / 2);
}

Heard Render(float seconds) {
    Heard h;
    h.stereo.resize(size_t(seconds * float(h.rate)) * 2);
    SoundRender(h.stereo.data(), h.Frames());
    return h;
}
