// The fly-through music: a small score in A minor played by synthesised instruments into a
// stereo mix with a room reverb, then encoded as OGG Vorbis.
#include "tools/islandgen/Music.h"

#include <algorithm>
#include <cmath>

#include "tools/islandgen/SoundSynth.h"

namespace {

constexpr float kRate = float(kMusicRate);
constexpr float kBeat = 0.625f; // 96 beats a minute
constexpr float kBar = 4 * kBeat;
constexpr int kBars = 56; // 140 s

// Sections, in bars.
constexpr int kThemeBar = 8, kDevelopBar = 24, kBuildBar = 36, kPeakBar = 44, kEndBar = 50;

float MidiHz(float midi) {
    // Note 69 is 440 Hz and every 12 steps double the frequency, so 57 gives 220 Hz.
    return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
}

struct StereoMix {
    std::vector<float> left, right;
    // Both channels start silent, and Add sums into them, so instruments may overlap freely.
    explicit StereoMix(int frames) : left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames)) {}
    int Frames() const { return int(left.size()); }
    // Adds one mono sample at frame i, panned -1 (left) .. 1 (right) with equal power.
    void Add(int i, float v, float pan) {
        // Tails that ring past the end of the piece are dropped here, which spares the instruments
        // their own range checks.
        if (i < 0 || i >= Frames()) return;
        // Maps the pan to an angle from 0 to a quarter turn. The centre gives both sides 0.707,
        // and the squares of the two gains add up to 1 at each position.
        const float a = (pan + 1) * 0.25f * kPi;
        left[size_t(i)] += v * std::cos(a);
        right[size_t(i)] += v * std::sin(a);
    }
};

int Frame(float seconds) {
    return int(seconds * kRate);
}

// tanh-like curve: linear near 0, never beyond +-1.
float SoftClip(float x) {
    // The curve reaches exactly 1 at x = 3 (3 * 36 / 108), so the cut-off joins it without a step.
    // Beyond that point the formula would keep growing.
    if (x > 3) return 1;
    if (x < -3) return -1;
    return x * (27 + x * x) / (27 + 9 * x * x);
}

// --- instruments ------------------------------------------------------------------------------

// Warm pad: three detuned saws, low-passed twice, slow swell in and out.
void Pad(StereoMix& mix, float start, float length, float midi, float level, float pan) {
    // The release is added after `length`, so a chord fades out underneath the next one. With
    // length 2.5 the pad rises until 0.9 s, holds until 2.5 s and reaches silence at 3.7 s.
    const float attack = 0.9f, release = 1.2f, total = length + release;
    const float hz = MidiHz(midi);
    // Slightly different pitches drift against each other and make the sound move. The staggered
    // starting phases keep the three saws from jumping together at the onset.
    const float detune[3] = {0.996f, 1.0f, 1.0045f};
    float phase[3] = {0, 0.33f, 0.67f};
    OnePole a, b;
    // The cutoffs rise with the pitch so that high notes are not muffled more than low ones.
    a.SetCutoff(900 + hz, kRate);
    b.SetCutoff(1400 + hz, kRate);
    const int n = Frame(total), first = Frame(start);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        float saw = 0;
        for (int k = 0; k < 3; ++k) {
            phase[k] += hz * detune[k] / kRate;
            // Phase counts cycles and is wrapped into 0 to 1, which the saw formula below needs to
            // stay between -1 and 1.
            phase[k] -= std::floor(phase[k]);
            saw += 2 * phase[k] - 1;
        }
        const float env = t < attack ? t / attack : t < length ? 1.0f : 1.0f - (t - length) / release;
        mix.Add(first + i, b(a(saw)) * env * level * 0.25f, pan);
    }
}

// Round bass: a sine with a little saw, plucked.
void Bass(StereoMix& mix, float start, float length, float midi, float level) {
    const float hz = MidiHz(midi);
    OnePole tone;
    tone.SetCutoff(400, kRate);
    float phase = 0, env = 1;
    // The factor for one sample; multiplied over a second it gives exp(-1.2), so about 30 percent
    // of the level is left.
    const float decay = std::exp(-1.2f / kRate);
    const int n = Frame(length + 0.2f), first = Frame(start);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        phase += hz / kRate;
        phase -= std::floor(phase);
        // Only the saw goes through the filter, leaving the sine's fundamental at full strength.
        const float v = std::sin(2 * kPi * phase) + 0.3f * tone(2 * phase - 1);
        env *= decay;
        const float gate = AttackRelease(t, 0.01f, length + 0.2f, 0.2f);
        mix.Add(first + i, v * env * gate * level * 0.5f, 0);
    }
}

// Flute-like lead: a sine with soft overtones, delayed vibrato and a breath of noise.
void Flute(StereoMix& mix, Rng& rng, float start, float length, float midi, float level, float pan) {
    const float hz = MidiHz(midi);
    OnePole breath;
    breath.SetCutoff(2500, kRate);
    float phase = 0;
    const int n = Frame(length + 0.15f), first = Frame(start);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        // The vibrato deepens over the first 0.4 s (t * 2.5 reaches 1) to 0.4 percent of the
        // pitch. It changes the step of the running phase, so the wave bends without jumps.
        const float vibrato = 1 + 0.004f * std::min(1.0f, t * 2.5f) * std::sin(2 * kPi * 5.2f * t);
        phase += hz * vibrato / kRate;
        phase -= std::floor(phase);
        const float p = 2 * kPi * phase;
        // The overtones are multiples of the same phase and so follow the vibrato exactly.
        const float v =
            std::sin(p) + 0.22f * std::sin(2 * p) + 0.08f * std::sin(3 * p) + 0.05f * breath(WhiteNoise(rng));
        mix.Add(first + i, v * AttackRelease(t, 0.06f, length + 0.15f, 0.18f) * level * 0.3f, pan);
    }
}

// Brass: two saws whose brightness opens with each note.
void Brass(StereoMix& mix, float start, float length, float midi, float level, float pan) {
    const float hz = MidiHz(midi);
    OnePole filter;
    float phase[2] = {0, 0.5f};
    const int n = Frame(length + 0.2f), first = Frame(start);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        // The cutoff changes slowly enough to be refreshed every 64 samples, starting with sample
        // 0. It opens to about 2700 Hz within a sixth of a second and then sinks towards 1960 Hz
        // while the note is held.
        if (i % 64 == 0)
            filter.SetCutoff(400 + 2600 * std::min(1.0f, t * 6) * (0.6f + 0.4f * std::exp(-t * 2)), kRate);
        float saw = 0;
        for (int k = 0; k < 2; ++k) {
            // The two saws lie 0.3 percent below and above the note: around 440 Hz they differ by
            // 2.6 Hz and beat at that rate.
            phase[k] += hz * (k ? 1.003f : 0.997f) / kRate;
            phase[k] -= std::floor(phase[k]);
            saw += 2 * phase[k] - 1;
        }
        mix.Add(first + i, filter(saw) * AttackRelease(t, 0.05f, length + 0.2f, 0.2f) * level * 0.22f, pan);
    }
}

// Plucked string (Karplus-Strong): a burst of noise circulating through a damped delay.
void Pluck(StereoMix& mix, Rng& rng, float start, float midi, float level, float pan) {
    // The delay holds one period of the note, which is what gives the noise a pitch. At least two
    // samples are needed for `next` to differ from `at`.
    const int period = std::max(2, int(kRate / MidiHz(midi)));
    std::vector<float> line(static_cast<size_t>(period));
    for (float& s : line) s = WhiteNoise(rng);
    const int n = Frame(1.2f), first = Frame(start);
    int at = 0;
    for (int i = 0; i < n; ++i) {
        const int next = (at + 1) % period;
        const float v = line[size_t(at)];
        // Averaging neighbours dulls the sound a little on each round, so high overtones die
        // first. The weights add up to 0.997, below 1, so the string fades instead of building up.
        line[size_t(at)] = 0.4985f * (v + line[size_t(next)]);
        at = next;
        mix.Add(first + i, v * level * 0.25f * AttackRelease(float(i) / kRate, 0.002f, 1.2f, 0.3f), pan);
    }
}

// Bell: inharmonic partials that ring away.
void Bell(StereoMix& mix, float start, float midi, float level, float pan) {
    static const float kPartials[4] = {1, 2.76f, 5.40f, 8.93f};
    static const float kLevels[4] = {1, 0.5f, 0.25f, 0.12f};
    const float hz = MidiHz(midi);
    const int n = Frame(3.5f), first = Frame(start);
    for (int k = 0; k < 4; ++k) {
        float env = kLevels[k];
        // Higher partials fade faster, at rates of 1.2, 2.7, 4.2 and 5.7 per second, so the strike
        // is bright and the tail is left to the fundamental.
        const float decay = std::exp(-(1.2f + 1.5f * float(k)) / kRate);
        const float w = 2 * kPi * hz * kPartials[k] / kRate;
        for (int i = 0; i < n; ++i) {
            mix.Add(first + i, std::sin(w * float(i)) * env * level * 0.12f, pan);
            env *= decay;
        }
    }
}

// The values index kShapes in Hit, so both lists must keep the same order.
enum Drum { kKick, kSnare, kShaker, kTom, kTimpani };

void Hit(StereoMix& mix, Rng& rng, Drum drum, float start, float level) {
    struct Shape {
        float seconds, decay, fromHz, toHz, sweep, noise, tone, pan;
    };
    static const Shape kShapes[] = {
        {0.45f, 9, 130, 45, 25, 0.05f, 1.0f, 0},      // kick
        {0.25f, 16, 220, 180, 30, 0.8f, 0.35f, 0.1f}, // snare
        {0.07f, 60, 0, 0, 0, 0.5f, 0, -0.3f},         // shaker
        {0.6f, 6, 140, 85, 12, 0.1f, 0.9f, 0.25f},    // tom
        {1.8f, 2.2f, 75, 65, 4, 0.12f, 1.0f, -0.15f}, // timpani
    };
    const Shape& s = kShapes[drum];
    OnePole body;
    body.SetCutoff(drum == kShaker ? 9000 : 3500, kRate);
    OnePole low;
    low.SetCutoff(drum == kShaker ? 3000 : 150, kRate);
    float phase = 0, env = 1;
    const float decay = std::exp(-s.decay / kRate);
    const int n = Frame(s.seconds), first = Frame(start);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        // The pitch falls exponentially from fromHz towards toHz: the kick starts at 130 Hz and is
        // near 52 Hz after 0.1 s.
        const float hz = s.toHz + (s.fromHz - s.toHz) * std::exp(-t * s.sweep);
        // The phase is left unwrapped, unlike in the other instruments: the timpani's second
        // partial runs at one and a half times the pitch, and taking a whole cycle off would flip
        // its sign and click.
        phase += hz / kRate;
        const float tone =
            std::sin(2 * kPi * phase) + (drum == kTimpani ? 0.4f * std::sin(3 * kPi * phase) : 0.0f);
        float noise = body(WhiteNoise(rng));
        if (drum == kShaker || drum == kSnare) noise -= low(noise); // keep only the hiss
        mix.Add(first + i, (tone * s.tone + noise * s.noise) * env * level * 0.5f, s.pan);
        env *= decay;
    }
}

// A low rumble that grows under the build: the volcano waking.
void Rumble(StereoMix& mix, Rng& rng, float start, float length, float level) {
    OnePole a, b;
    a.SetCutoff(70, kRate);
    b.SetCutoff(120, kRate);
    float brown = 0;
    const int n = Frame(length), first = Frame(start);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate, f = t / length;
        // Summing noise gives a slow random walk. The factor just below 1 lets old values leak
        // away, so the sum does not wander off.
        brown = brown * 0.999f + WhiteNoise(rng) * 0.05f;
        // Rises with the square of the position and falls back to zero at the end, peaking at
        // about 0.62 some 85 percent of the way through. The last factor makes it heave slowly
        // between 0.4 and 1.
        const float swell = f * f * (1 - std::pow(f, 12.0f)) * (0.7f + 0.3f * std::sin(2 * kPi * 0.3f * t));
        mix.Add(first + i, b(a(brown)) * swell * level * 2.5f, 0);
    }
}

// --- the score --------------------------------------------------------------------------------

// Chords by bar: the root (MIDI, around A2) and its three chord tones above it.
struct Chord {
    int root;
    // Semitones above the root, not pitches: {0, 3, 7} is minor and {0, 4, 7} major. kAm on 45
    // stands for 45, 48 and 52.
    int tones[3];
};
constexpr int A = 45, Bb = 46, C = 48, D = 50, E = 52, F = 53, G = 55;
constexpr Chord kAm{A, {0, 3, 7}}, kF{F, {0, 4, 7}}, kC{C, {0, 4, 7}}, kG{G, {0, 4, 7}}, kDm{D, {0, 3, 7}},
    kE{E, {0, 4, 7}}, kBb{Bb, {0, 4, 7}}, kGm{G, {0, 3, 7}}, kA{A, {0, 4, 7}};

// The rows match the section constants: 8 + 16 + 12 + 8 + 6 + 6 = 56 bars. A list shorter than
// kBars would still compile and leave its last chords with root 0.
const Chord kProgression[kBars] = {
    kAm, kAm, kF,  kF,  kC,  kC,  kG,  kE,                                    // opening on the sea
    kAm, kF,  kC,  kG,  kAm, kF,  kDm, kE, kAm, kF, kC, kG, kAm, kF, kDm, kE, // theme, twice
    kDm, kBb, kF,  kC,  kDm, kBb, kGm, kA, kF,  kG, kE, kE,                   // development
    kAm, kG,  kF,  kE,  kAm, kG,  kF,  kE,                                    // build
    kF,  kG,  kAm, kAm, kF,  kE,                                              // peak
    kAm, kF,  kDm, kE,  kA,  kA,                                              // close
};

// Melody notes: bar, beat, length in beats, MIDI pitch.
struct Note {
    // Counted from the firstBar given to PlayLine, which lets the theme be placed twice.
    int bar;
    float beat, beats;
    int midi;
};

// The theme over eight bars (played twice, the second time doubled an octave up).
const Note kTheme[] = {
    {0, 0, 1.5f, 76},    {0, 1.5f, 0.5f, 74}, {0, 2, 1, 72},       {0, 3, 1, 69}, {1, 0, 1, 72},
    {1, 1, 1, 74},       {1, 2, 0.5f, 72},    {1, 2.5f, 0.5f, 69}, {1, 3, 1, 65}, {2, 0, 1.5f, 67},
    {2, 1.5f, 0.5f, 72}, {2, 2, 2, 76},       {3, 0, 1, 74},       {3, 1, 1, 71}, {3, 2, 2, 67},
    {4, 0, 1, 76},       {4, 1, 1.5f, 81},    {4, 2.5f, 0.5f, 79}, {4, 3, 1, 76}, {5, 0, 1.5f, 77},
    {5, 1.5f, 0.5f, 76}, {5, 2, 2, 72},       {6, 0, 1, 74},       {6, 1, 1, 77}, {6, 2, 1, 81},
    {6, 3, 1, 77},       {7, 0, 3, 76},       {7, 3, 1, 68},
};

// The development's long singing line over twelve bars.
const Note kDevelop[] = {
    {0, 0, 2, 81}, {0, 2, 2, 77}, {1, 0, 2, 74}, {1, 2, 1, 77},  {1, 3, 1, 79},  {2, 0, 3, 81},
    {2, 3, 1, 84}, {3, 0, 4, 79}, {4, 0, 2, 81}, {4, 2, 2, 86},  {5, 0, 1, 86},  {5, 1, 1, 84},
    {5, 2, 2, 82}, {6, 0, 2, 79}, {6, 2, 2, 82}, {7, 0, 2, 85},  {7, 2, 2, 81},  {8, 0, 2, 81},
    {8, 2, 2, 84}, {9, 0, 2, 83}, {9, 2, 2, 86}, {10, 0, 4, 80}, {11, 0, 2, 83}, {11, 2, 2, 76},
};

// Build and peak: the brass's call over the descending cadence, then the climb.
const Note kBuild[] = {
    {0, 0, 2, 81},  {0, 2, 2, 84},  {1, 0, 2, 83},  {1, 2, 2, 79},  {2, 0, 2, 81},  {2, 2, 2, 77},
    {3, 0, 4, 80},  {4, 0, 2, 84},  {4, 2, 2, 88},  {5, 0, 2, 86},  {5, 2, 2, 83},  {6, 0, 2, 84},
    {6, 2, 2, 81},  {7, 0, 4, 83},  {8, 0, 4, 84},  {9, 0, 4, 86},  {10, 0, 4, 88}, {11, 0, 2, 88},
    {11, 2, 1, 86}, {11, 3, 1, 84}, {12, 0, 2, 81}, {12, 2, 2, 84}, {13, 0, 4, 83},
};

// The close: the theme's opening, slowed, resolving to A major.
const Note kClose[] = {
    {0, 0, 2, 76}, {0, 2, 2, 72}, {1, 0, 2, 69}, {1, 2, 2, 72}, {2, 0, 2, 77},
    {2, 2, 2, 74}, {3, 0, 2, 76}, {3, 2, 2, 68}, {4, 0, 8, 69},
};

float BarTime(int bar, float beat = 0) {
    // Bars and beats both count from 0: bar 8, beat 2 is 20 + 1.25 = 21.25 s.
    return float(bar) * kBar + beat * kBeat;
}

// How loud the piece is at a bar: quiet opening, growing to the peak, settling at the close.
float Dynamics(int bar) {
    if (bar < kThemeBar) return 0.55f;
    if (bar < kDevelopBar) return 0.7f;
    if (bar < kBuildBar) return 0.8f;
    // Climbs bar by bar from 0.8 at bar 36 through 0.9 at bar 43 to about 0.99 at bar 49, then
    // drops to the level of the close.
    if (bar < kEndBar) return 0.8f + 0.2f * float(bar - kBuildBar) / float(kEndBar - kBuildBar);
    return 0.7f;
}

bool SameChord(const Chord& a, const Chord& b) {
    // Root and third are enough: the third tells kAm from kA, and the fifth is 7 in all the chords
    // used.
    return a.root == b.root && a.tones[1] == b.tones[1];
}

void PlayChords(StereoMix& mix) {
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = kProgression[bar];
        // A chord held over repeated bars plays as one long swell.
        if (bar > 0 && SameChord(kProgression[bar - 1], c)) continue;
        // Counts how long the chord lasts. Bars 0 and 1 are both kAm, so bar 0 plays two bars and
        // bar 1 is skipped by the test above.
        int bars = 1;
        while (bar + bars < kBars && SameChord(kProgression[bar + bars], c)) bars++;
        const bool last = bar + bars >= kBars;
        // A little extra length blends the pad into the next chord; the last chord has none to
        // blend into and gets more level instead.
        const float length = float(bars) * kBar + (last ? 0.0f : 0.3f);
        const float level = Dynamics(bar) * (last ? 1.2f : 1.0f);
        for (int k = 0; k < 3; ++k)
            Pad(mix, BarTime(bar), length, float(c.root + 12 + c.tones[k]), level, -0.4f + 0.4f * float(k));
        // From the theme onwards the root is doubled an octave below the chord, at half level.
        if (bar >= kThemeBar) Pad(mix, BarTime(bar), length, float(c.root), level * 0.5f, 0);
    }
}

void PlayBass(StereoMix& mix) {
    for (int bar = kThemeBar; bar < kBars - 1; ++bar) {
        const int root = kProgression[bar].root - 12;
        const float level = Dynamics(bar);
        if (bar >= kBuildBar && bar < kEndBar) {
            // Driving eighths under the build.
            for (int e = 0; e < 8; ++e)
                Bass(mix, BarTime(bar, 0.5f * float(e)), 0.28f, float(root + (e == 7 ? 7 : 0)), level);
        } else {
            Bass(mix, BarTime(bar), 2 * kBeat - 0.05f, float(root), level);
            // Odd bars move to the fifth for their second note, even bars repeat the root. The
            // 0.05 s taken off each length separates the notes.
            Bass(mix, BarTime(bar, 2), 2 * kBeat - 0.05f, float(root + (bar % 2 ? 7 : 0)), level);
        }
    }
    Bass(mix, BarTime(kBars - 2), 2 * kBar, float(kA.root - 12), 0.8f);
}

void PlayLine(StereoMix& mix, Rng& rng, const Note* notes, int count, int firstBar, int octave, bool brass,
              float level) {
    // `octave` is added in semitones, so -12 means one octave down. Loudness follows the bar in
    // which a note starts and does not change while it is held.
    for (int i = 0; i < count; ++i) {
        const Note& n = notes[i];
        const int bar = firstBar + n.bar;
        // Notes sound for 95 percent of their written length, so a repeated pitch is heard as two
        // notes.
        const float start = BarTime(bar, n.beat), length = n.beats * kBeat * 0.95f;
        const float l = level * Dynamics(bar);
        if (brass)
            Brass(mix, start, length, float(n.midi + octave), l, 0.15f);
        else
            Flute(mix, rng, start, length, float(n.midi + octave), l, -0.1f);
    }
}

void PlayArpeggios(StereoMix& mix, Rng& rng) {
    for (int bar = kDevelopBar; bar < kEndBar; ++bar) {
        const Chord& c = kProgression[bar];
        static const int kOrder[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int e = 0; e < 8; ++e) {
            // The second half of the bar moves up an octave. Over kAm the eight notes are 69, 72,
            // 76, 72, 81, 88, 84, 88, alternating between left and right.
            const int midi = c.root + 24 + c.tones[kOrder[e]] + (e >= 4 ? 12 : 0);
            Pluck(mix, rng, BarTime(bar, 0.5f * float(e)), float(midi), Dynamics(bar) * 0.7f,
                  e % 2 ? 0.5f : -0.5f);
        }
    }
}

void PlayBells(StereoMix& mix) {
    // Far chimes over the opening, and one at the very end.
    const int opening[][2] = {{1, 76}, {2, 81}, {3, 79}, {5, 76}, {6, 74}, {7, 80}};
    for (const auto& b : opening) Bell(mix, BarTime(b[0], 1), float(b[1]), 0.8f, b[0] % 2 ? 0.6f : -0.6f);
    Bell(mix, BarTime(kBars - 2), 81, 1.0f, 0.3f);
    // Two hundredths of a beat, 12.5 ms, after the bell above, so the closing pair sounds slightly
    // spread.
    Bell(mix, BarTime(kBars - 2, 0.02f), 76, 0.7f, -0.3f);
}

void PlayDrums(StereoMix& mix, Rng& rng) {
    for (int bar = kThemeBar; bar < kEndBar; ++bar) {
        const float level = Dynamics(bar);
        const bool build = bar >= kBuildBar;
        for (int beat = 0; beat < 4; ++beat) {
            // The kick thickens by section: the first beat during the theme, the third as well
            // from the development on, and all four from the build to the end of the peak.
            if (beat == 0 || (beat == 2 && bar >= kDevelopBar) || build)
                Hit(mix, rng, kKick, BarTime(bar, float(beat)), level);
            if (build && (beat == 1 || beat == 3))
                Hit(mix, rng, kSnare, BarTime(bar, float(beat)), level * 0.8f);
        }
        // The shaker enters at bar 16, where the theme repeats.
        if (bar >= kThemeBar + 8)
            for (int e = 0; e < 8; ++e)
                Hit(mix, rng, kShaker, BarTime(bar, 0.5f * float(e)), level * (e % 2 ? 0.5f : 0.8f));
        // Every fourth bar ends in a tom fill on its last beat. This lines up with the phrases
        // because the development begins at bar 24, a multiple of 4.
        if (bar >= kDevelopBar && bar % 4 == 3)
            for (int k = 0; k < 3; ++k) Hit(mix, rng, kTom, BarTime(bar, 3 + 0.33f * float(k)), level * 0.8f);
    }
    // Timpani rolls grow into the peak and mark the last chord.
    for (int bar : {kPeakBar - 1, kEndBar - 1}) {
        // Sixteen strokes a quarter beat apart grow from 0.3 to 1. Each rings for 1.8 s, far
        // longer than the gap, so they merge into a roll.
        for (int k = 0; k < 16; ++k)
            Hit(mix, rng, kTimpani, BarTime(bar, 0.25f * float(k)), 0.3f + 0.7f * float(k) / 15);
    }
    Hit(mix, rng, kTimpani, BarTime(kBars - 2), 1.0f);
}

// Stereo room: four combs and two all-passes per side with different lengths.
void Reverb(StereoMix& mix, float wet) {
    // Delays in samples. Within a side they differ so that their echoes do not pile up at one
    // pitch, and the right side's are 23 longer throughout, which makes the room sound wide.
    const int combs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    const int passes[2][2] = {{556, 441}, {579, 464}};
    std::vector<float>* sides[2] = {&mix.left, &mix.right};
    for (int side = 0; side < 2; ++side) {
        std::vector<float>& x = *sides[side];
        // The combs all read the dry signal, so their sum is gathered separately and x stays
        // unchanged until the last loop.
        std::vector<float> out(x.size());
        for (int c = 0; c < 4; ++c) {
            std::vector<float> line(static_cast<size_t>(combs[side][c]));
            float damp = 0;
            size_t at = 0;
            for (size_t i = 0; i < x.size(); ++i) {
                // Read before it is overwritten, so each sample returns one full line length
                // later. The smoothed value fed back loses highs on every round, and the factor
                // 0.82 makes the echoes die away.
                const float y = line[at];
                damp = y * 0.6f + damp * 0.4f;
                line[at] = x[i] + damp * 0.82f;
                out[i] += y;
                if (++at == line.size()) at = 0;
            }
        }
        for (int p = 0; p < 2; ++p) {
            std::vector<float> line(static_cast<size_t>(passes[side][p]));
            size_t at = 0;
            for (size_t i = 0; i < x.size(); ++i) {
                const float b = line[at];
                // The line must take out[i] before the next statement replaces it. This stage
                // smears the echoes in time without favouring any pitch.
                line[at] = out[i] + b * 0.5f;
                out[i] = b - out[i];
                if (++at == line.size()) at = 0;
            }
        }
        for (size_t i = 0; i < x.size(); ++i) x[i] += out[i] * wet * 0.25f;
    }
}

} // namespace

std::vector<float> RenderMusic(uint32_t seed) {
    // One generator passes through all the players that use noise. The same seed therefore gives
    // the same music only while their order stays fixed: an added drum hit changes the noise of
    // everything after it.
    Rng rng(uint64_t(seed) * 0xD1B54A32D192ED03ull + 0x4D55);
    StereoMix mix(Frame(kMusicSeconds));
    PlayChords(mix);
    PlayBass(mix);
    PlayBells(mix);
    PlayLine(mix, rng, kTheme, int(sizeof kTheme / sizeof kTheme[0]), kThemeBar, 0, false, 1.0f);
    PlayLine(mix, rng, kTheme, int(sizeof kTheme / sizeof kTheme[0]), kThemeBar + 8, 0, false, 0.9f);
    // The repeat is doubled an octave up at about half the level, so it colours the lead instead
    // of covering it.
    PlayLine(mix, rng, kTheme, int(sizeof kTheme / sizeof kTheme[0]), kThemeBar + 8, 12, false, 0.45f);
    PlayLine(mix, rng, kDevelop, int(sizeof kDevelop / sizeof kDevelop[0]), kDevelopBar, -12, false, 1.0f);
    PlayArpeggios(mix, rng);
    PlayLine(mix, rng, kBuild, int(sizeof kBuild / sizeof kBuild[0]), kBuildBar, -12, true, 1.0f);
    PlayLine(mix, rng, kBuild, int(sizeof kBuild / sizeof kBuild[0]), kBuildBar, -24, true, 0.6f);
    PlayLine(mix, rng, kClose, int(sizeof kClose / sizeof kClose[0]), kEndBar, 0, false, 1.0f);
    PlayDrums(mix, rng);
    // Runs from bar 36 to the end of bar 50, 37.5 s, and so dies away within the first bar of the
    // close.
    Rumble(mix, rng, BarTime(kBuildBar), BarTime(kEndBar + 1) - BarTime(kBuildBar), 1.0f);
    // Works on the finished mix, so every player has to come before it. It also precedes the fade,
    // which takes the echoes down with the notes.
    Reverb(mix, 1.0f);

    // Fade the last seconds to silence so that the loop back to the start is quiet too.
    const int frames = mix.Frames(), fade = Frame(5);
    std::vector<float> stereo(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // Falls in a straight line over the last 5 s and is then squared: halfway through the fade
        // the level is 0.25.
        const float left = i > frames - fade ? float(frames - i) / float(fade) : 1.0f;
        const float tail = left * left;
        // A 50 ms rise from zero keeps the first samples from clicking.
        const float head = std::min(1.0f, float(i) / float(Frame(0.05f)));
        stereo[size_t(i) * 2] = mix.left[size_t(i)] * tail * head;
        stereo[size_t(i) * 2 + 1] = mix.right[size_t(i)] * tail * head;
    }
    // Bring the quiet passages up and round off the loudest hits: level the whole to a fixed
    // loudness, then a soft clip, then the final peak.
    double energy = 0;
    for (float v : stereo) energy += double(v) * v;
    // Measured over both channels together and after the fades, so one gain serves left and right
    // and the stereo balance is kept.
    const float rms = float(std::sqrt(energy / double(stereo.size())));
    // An average level of 0.05 gives a gain of 4, which takes a 0.5 peak to 2, and SoftClip brings
    // that to about 0.98. A silent mix keeps a gain of 1 instead of dividing by zero.
    const float gain = rms > 0 ? 0.2f / rms : 1.0f;
    for (float& v : stereo) v = SoftClip(v * gain);
    Normalise(stereo, 0.89f);
    return stereo;
}

std::string MusicFileBytes(uint32_t seed) {
    // Lossy coding rings above the input's peak: measure the decoded file and turn the piece
    // down until it keeps its headroom (the program mixes calls and surf on top of it).
    std::vector<float> music = RenderMusic(seed);
    std::string bytes;
    for (int attempt = 0; attempt < 4; attempt++) {
        bytes = EncodeOggVorbis(music, 2, kMusicRate, 0.3f);
        const float peak = EncodedPeak(bytes);
        if (bytes.empty() || peak < 0 || peak <= kMusicPeak) break;
        for (float& v : music) v *= kMusicPeak / peak * 0.98f;
    }
    return bytes;
}
