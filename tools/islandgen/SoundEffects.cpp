// Synthesised ambient loops, creature calls and steps, and the group that writes them with
// the music.
#include "tools/islandgen/SoundEffects.h"

#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "tools/islandgen/IslandFiles.h"
#include "tools/islandgen/Music.h"
#include "tools/islandgen/SoundSynth.h"

const char* const kCallKindNames[kCallKinds] = {"trex", "brachio", "flyer", "swimmer", "raptor"};
const char* const kCallUseNames[kCallUses] = {"pain1", "pain2", "threat1", "threat2", "step"};

namespace {

constexpr float kRate = float(kEffectRate);
constexpr float kLoopFade = 0.5f; // seconds of tail faded into the head

int Samples(float seconds) {
    return int(seconds * kRate);
}

// --- ambient loops ----------------------------------------------------------------------------

// Breakers: two waves per loop, each a swell of low roar with a hiss at its crest.
std::vector<float> Surf(Rng& rng) {
    const float seconds = 8, wave = 4;
    const int length = Samples(seconds), total = length + Samples(kLoopFade);
    std::vector<float> out(static_cast<size_t>(total));
    float brown = 0;
    OnePole body, hissBody;
    hissBody.SetCutoff(5000, kRate);
    for (int i = 0; i < total; ++i) {
        const float t = float(i) / kRate;
        const float p = std::fmod(t / wave + 0.6f, 1.0f); // the seam falls in a wave's slow ebb
        const float s = std::sin(kPi * std::sqrt(p));     // fast rise, slow fall, periodic
        const float swell = 0.15f + 0.85f * s * s;
        brown = brown * 0.995f + WhiteNoise(rng) * 0.1f;
        body.SetCutoff(180 + 2200 * swell * swell, kRate);
        const float white = WhiteNoise(rng);
        const float hiss = white - hissBody(white);
        out[size_t(i)] = body(brown) * swell + hiss * swell * swell * swell * 0.25f;
    }
    std::vector<float> loop = JoinLoop(out, length, total - length);
    Normalise(loop, 0.8f);
    return loop;
}

// The open sea: a low, slowly breathing rumble without breakers.
std::vector<float> Ocean(Rng& rng) {
    const float seconds = 10;
    const int length = Samples(seconds), total = length + Samples(kLoopFade);
    std::vector<float> out(static_cast<size_t>(total));
    float brown = 0;
    OnePole low, mid;
    for (int i = 0; i < total; ++i) {
        const float t = float(i) / kRate;
        const float breathe =
            0.7f + 0.2f * std::sin(2 * kPi * t / seconds) + 0.1f * std::sin(2 * kPi * 3 * t / seconds);
        brown = brown * 0.998f + WhiteNoise(rng) * 0.05f;
        low.SetCutoff(250 + 250 * breathe, kRate);
        mid.SetCutoff(900, kRate);
        out[size_t(i)] = low(brown) * breathe + (mid(WhiteNoise(rng)) * 0.08f) * breathe;
    }
    std::vector<float> loop = JoinLoop(out, length, total - length);
    Normalise(loop, 0.8f);
    return loop;
}

// Three crickets chirping at their own pitch and pace over a faint far-off chorus. Every chirp
// pattern divides the loop, so the loop is seamless by construction.
std::vector<float> Crickets(Rng& rng) {
    const float seconds = 6;
    const int length = Samples(seconds), total = length + Samples(kLoopFade);
    std::vector<float> chorus(static_cast<size_t>(total));
    BandPass band;
    band.Set(4400, 6, kRate);
    for (int i = 0; i < total; ++i) {
        const float t = float(i) / kRate;
        const float flutter = 0.5f + 0.5f * std::sin(2 * kPi * 42 * t);
        chorus[size_t(i)] = band(WhiteNoise(rng)) * flutter * 0.12f;
    }
    std::vector<float> loop = JoinLoop(chorus, length, total - length);
    struct Cricket {
        float carrier, period, level;
        int pulses;
    } crickets[] = {{4300, 0.75f, 1.0f, 3}, {4800, 1.0f, 0.7f, 4}, {5200, 1.5f, 0.5f, 3}};
    const float pulse = 0.014f, gap = 0.03f;
    for (const Cricket& c : crickets) {
        const int chirps = int(std::lround(seconds / c.period));
        const float offset = rng.Range(0, c.period);
        for (int k = 0; k < chirps; ++k) {
            const float level = c.level * rng.Range(0.8f, 1.0f);
            const float start = offset + float(k) * c.period;
            for (int n = 0; n < c.pulses; ++n) {
                const float p0 = start + float(n) * gap;
                for (int j = 0; j < Samples(pulse); ++j) {
                    const float u = float(j) / float(Samples(pulse));
                    const float t = p0 + float(j) / kRate;
                    const float w = std::sin(kPi * u);
                    const int at = int(t * kRate) % length;
                    loop[size_t(at)] += level * w * w * std::sin(2 * kPi * c.carrier * t) * 0.5f;
                }
            }
        }
    }
    Normalise(loop, 0.7f);
    return loop;
}

// --- creature calls ---------------------------------------------------------------------------

// A call: a pulse source at a gliding pitch, mixed with breath noise, through three formants,
// with a growl and an envelope.
struct Voice {
    float seconds;
    float pitch[4];   // Hz at 0, 1/3, 2/3 and the end of the call
    float formant[3]; // Hz
    float q;
    float noise; // share of noise in the source
    float growlHz, growlDepth;
    float attack, release;
};

std::vector<float> Call(const Voice& v, Rng& rng) {
    static const float kTimes[4] = {0, 0.33f, 0.67f, 1};
    const int n = Samples(v.seconds);
    std::vector<float> out(static_cast<size_t>(n));
    BandPass formants[3];
    // Above the last formant the throat swallows the buzz: big kinds sound dark, small ones thin.
    OnePole dark1, dark2;
    dark1.SetCutoff(v.formant[2] * 1.3f, kRate);
    dark2.SetCutoff(v.formant[2] * 1.3f, kRate);
    OnePole jitter;
    jitter.SetCutoff(8, kRate);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate, f = t / v.seconds;
        const float pitch = Breakpoints(kTimes, v.pitch, 4, f) * (1 + 0.6f * jitter(WhiteNoise(rng)));
        phase += pitch / kRate;
        phase -= std::floor(phase);
        const float pulse = 2 * phase - 1;
        const float source = (1 - v.noise) * pulse + v.noise * WhiteNoise(rng);
        // The mouth opens with the pitch: formants rise a little as the call peaks.
        const float open = std::pow(pitch / v.pitch[0], 0.25f);
        if (i % 32 == 0)
            for (int k = 0; k < 3; ++k) formants[k].Set(v.formant[k] * open, v.q, kRate);
        const float shaped = formants[0](source) + 0.6f * formants[1](source) + 0.3f * formants[2](source);
        const float growl =
            1 - v.growlDepth + v.growlDepth * (0.5f + 0.5f * std::sin(2 * kPi * v.growlHz * t));
        out[size_t(i)] = dark2(dark1(shaped)) * growl * AttackRelease(t, v.attack, v.seconds, v.release);
    }
    // Calls come close to the camera on top of the music and the surf: they leave the mix room.
    Normalise(out, 0.75f);
    return out;
}

// The kinds' voices: pain calls are short and high, threats long and low.
Voice KindVoice(int kind, bool threat) {
    switch (kind) {
    case 0: // T-Rex: a deep roar with a heavy growl
        return threat ? Voice{2.2f, {60, 85, 70, 40}, {280, 650, 1500}, 4, 0.45f, 24, 0.5f, 0.25f, 0.7f}
                      : Voice{1.3f, {80, 120, 90, 55}, {320, 760, 1700}, 4, 0.4f, 30, 0.4f, 0.08f, 0.5f};
    case 1: // Brachiosaur: a long, hollow bellow
        return threat ? Voice{2.6f, {42, 60, 55, 36}, {200, 430, 950}, 6, 0.2f, 6, 0.25f, 0.4f, 0.9f}
                      : Voice{1.6f, {55, 75, 60, 45}, {230, 480, 1050}, 6, 0.25f, 9, 0.3f, 0.15f, 0.6f};
    case 2: // flyer: a thin screech
        return threat
                   ? Voice{1.0f, {700, 1150, 1000, 650}, {1600, 3000, 4400}, 5, 0.35f, 40, 0.3f, 0.03f, 0.35f}
                   : Voice{0.7f, {900, 1300, 800, 600}, {1800, 3200, 4600}, 5, 0.4f, 55, 0.3f, 0.02f, 0.3f};
    case 3: // swimmer: a watery, bubbling grunt
        return threat ? Voice{1.5f, {90, 110, 80, 60}, {260, 620, 1300}, 5, 0.3f, 14, 0.6f, 0.1f, 0.5f}
                      : Voice{0.9f, {110, 130, 90, 70}, {300, 700, 1400}, 5, 0.3f, 18, 0.6f, 0.05f, 0.4f};
    default: // raptor: a sharp screech / a rattling hiss
        return threat
                   ? Voice{0.9f, {300, 420, 380, 260}, {1100, 2500, 3700}, 3, 0.65f, 32, 0.7f, 0.04f, 0.3f}
                   : Voice{0.6f, {380, 850, 700, 320}, {1200, 2700, 3800}, 4, 0.35f, 45, 0.3f, 0.02f, 0.25f};
    }
}

// A variant of a voice: a little higher or lower, longer or shorter.
Voice Varied(Voice v, Rng& rng) {
    const float pitch = rng.Range(0.88f, 1.12f), length = rng.Range(0.9f, 1.15f);
    for (float& p : v.pitch) p *= pitch;
    for (float& f : v.formant) f *= rng.Range(0.95f, 1.05f);
    v.seconds *= length;
    return v;
}

// A footfall: a falling thump with some grit; light kinds tap, the flyer beats its wings and
// the swimmer splashes.
std::vector<float> Step(int kind, Rng& rng) {
    const float heavy = kind == 1 ? 1.0f : kind == 0 ? 0.8f : 0.2f;
    const float seconds = 0.25f + 0.3f * heavy;
    const int n = Samples(seconds);
    std::vector<float> out(static_cast<size_t>(n));
    OnePole grit;
    grit.SetCutoff(kind == 3 ? 2500 : kind == 2 ? 700 : 400 + 1200 * (1 - heavy), kRate);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        const float decay = std::exp(-t * (8 + 14 * (1 - heavy)));
        const float pitch = (30 + 50 * (1 - heavy)) * (1 + 2 * std::exp(-t * 30));
        phase += pitch / kRate;
        const float thump = std::sin(2 * kPi * phase) * (kind == 2 || kind == 3 ? 0.2f : 1.0f);
        float noise = grit(WhiteNoise(rng));
        if (kind == 2) noise *= 0.5f + 0.5f * std::sin(2 * kPi * 9 * t); // wing beats
        if (kind == 3) noise *= 0.6f + 0.4f * std::sin(2 * kPi * 23 * t + 4 * std::sin(2 * kPi * 7 * t));
        out[size_t(i)] = (thump + noise * 1.5f) * decay * AttackRelease(t, 0.004f, seconds, 0.05f);
    }
    Normalise(out, 0.8f);
    return out;
}

bool WriteWav(const std::string& outDir, const std::string& path, const std::vector<float>& samples) {
    const std::string bytes = EncodeWav(samples, 1, kEffectRate);
    if (bytes.empty()) {
        ReportWriteFailure(path, "WAV encoding failed");
        return false;
    }
    return WriteIslandFile(outDir, path.c_str(), bytes);
}

} // namespace

std::string AmbientLoopPath(AmbientLoop loop) {
    static const char* const kPaths[] = {"data\\sound\\Ambient\\4SA_SEA3_loop.WAV",
                                         "data\\sound\\Ambient\\OCEAN_loop.WAV",
                                         "data\\sound\\Ambient\\4A_CRIC2_loop.WAV"};
    return kPaths[loop];
}

std::string CallPath(int kind, int use) {
    return std::string("data\\sound\\") + kCallKindNames[kind] + "_" + kCallUseNames[use] + ".wav";
}

bool GenerateSounds(const std::string& outDir, uint32_t seed) {
    // The music takes longest (synthesis and Vorbis encoding): it runs beside the effects.
    // Only the bytes are made there; every file is written from this thread.
    std::string musicBytes;
    std::thread music([&] { musicBytes = MusicFileBytes(seed); });
    Rng rng(uint64_t(seed) * 0x9E3779B97F4A7C15ull + 0x50D5);
    bool ok = WriteWav(outDir, AmbientLoopPath(kSurfLoop), Surf(rng)) &&
              WriteWav(outDir, AmbientLoopPath(kOceanLoop), Ocean(rng)) &&
              WriteWav(outDir, AmbientLoopPath(kCricketLoop), Crickets(rng));
    for (int kind = 0; ok && kind < kCallKinds; ++kind) {
        for (int use = 0; ok && use < 4; ++use) {
            const bool threat = use >= 2;
            ok = WriteWav(outDir, CallPath(kind, use), Call(Varied(KindVoice(kind, threat), rng), rng));
        }
        ok = ok && WriteWav(outDir, CallPath(kind, 4), Step(kind, rng));
    }
    music.join();
    if (musicBytes.empty()) {
        ReportWriteFailure(kMusicPath, "music encoding failed");
        return false;
    }
    return ok && WriteIslandFile(outDir, kMusicPath, musicBytes);
}
