// Synthesis helpers and the WAV / OGG Vorbis encoders (libsndfile into memory).
#include "tools/islandgen/SoundSynth.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ByteOrder.h"

// Shapes generated sound and turns float samples into WAV or Ogg Vorbis bytes held in memory. The
// filter setters turn frequencies into per-sample coefficients, while the envelopes and the loop
// join work on plain floats. Both encoders go through Encode, which gives libsndfile a ByteSink
// and five callbacks in place of a file. Vorbis bytes then have their pages patched, and
// EncodedPeak reads finished bytes back through the same callbacks.
void OnePole::SetCutoff(float hz, float rate) {
    a = 1.0f - std::exp(-2.0f * kPi * hz / rate);
}

void BandPass::Set(float hz, float q, float rate) {
    const float w = 2.0f * kPi * hz / rate;
    const float alpha = std::sin(w) / (2.0f * q);
    const float a0 = 1.0f + alpha;
    // Dividing by a0 here spares the per-sample operator a division. The middle feed-forward term
    // of this filter is zero, so there is no b1. The x and y history is left alone, so a filter
    // can be retuned while it runs.
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2.0f * std::cos(w) / a0;
    a2 = (1.0f - alpha) / a0;
}

float AttackRelease(float t, float attack, float length, float release) {
    // With these bounds checked first, an attack or release of 0 never reaches its division below.
    if (t < 0 || t > length) return 0;
    float e = 1;
    if (t < attack) e = t / attack;
    // Taking the smaller ramp lets attack and release overlap in a short sound: with all three
    // times 1, t = 0.5 gives e = 0.5 from both ramps, and the smoothed result is 0.5.
    if (t > length - release) e = std::min(e, (length - t) / release);
    return e * e * (3 - 2 * e);
}

float Breakpoints(const float* times, const float* values, int count, float t) {
    if (t <= times[0]) return values[0];
    for (int i = 1; i < count; ++i) {
        // Times must ascend and count be at least 1. Here times[i - 1] <= t < times[i], so the
        // divisor is positive; two equal times make a jump that takes the later value.
        if (t < times[i]) {
            const float f = (t - times[i - 1]) / (times[i] - times[i - 1]);
            return values[i - 1] + f * (values[i] - values[i - 1]);
        }
    }
    return values[count - 1];
}

std::vector<float> JoinLoop(const std::vector<float>& samples, int length, int fade) {
    std::vector<float> loop(samples.begin(), samples.begin() + length);
    for (int i = 0; i < fade; ++i) {
        const float f = (float(i) + 0.5f) / float(fade);
        // The squares of the two gains sum to 1. At i = 0 the tail dominates (with fade 4, f =
        // 0.125: in 0.195, out 0.981), and samples[length] is what followed the loop's last
        // sample. Needs fade <= length.
        const float in = std::sin(0.5f * kPi * f), out = std::cos(0.5f * kPi * f);
        loop[size_t(i)] = samples[size_t(i)] * in + samples[size_t(length + i)] * out;
    }
    return loop;
}

void Normalise(std::vector<float>& samples, float peak) {
    float loudest = 0;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // Empty or silent input stays as it is, which avoids dividing by zero.
    if (loudest <= 0) return;
    const float k = peak / loudest;
    for (float& s : samples) s *= k;
}

namespace {

// libsndfile writes through these into a growing string.
struct ByteSink {
    std::string bytes;
    sf_count_t pos = 0;
};

sf_count_t SinkLength(void* user) {
    return sf_count_t(static_cast<ByteSink*>(user)->bytes.size());
}
sf_count_t SinkSeek(sf_count_t offset, int whence, void* user) {
    ByteSink* s = static_cast<ByteSink*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? s->pos
                            : whence == SEEK_END ? sf_count_t(s->bytes.size())
                                                 : 0;
    // A refused seek leaves pos unchanged. Seeking past the end is allowed: a read there returns 0
    // and a write fills the gap with zero bytes.
    if (base + offset < 0) return -1;
    s->pos = base + offset;
    return s->pos;
}
sf_count_t SinkRead(void* out, sf_count_t count, void* user) {
    ByteSink* s = static_cast<ByteSink*>(user);
    const sf_count_t left = sf_count_t(s->bytes.size()) - s->pos;
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, left));
    if (n > 0) std::memcpy(out, s->bytes.data() + s->pos, size_t(n));
    s->pos += n;
    return n;
}
sf_count_t SinkWrite(const void* data, sf_count_t count, void* user) {
    ByteSink* s = static_cast<ByteSink*>(user);
    // Grows but never shrinks, so libsndfile can seek back and overwrite a header: 10 bytes
    // written at pos 40 of 100 leave the size at 100.
    if (size_t(s->pos + count) > s->bytes.size()) s->bytes.resize(size_t(s->pos + count));
    std::memcpy(&s->bytes[size_t(s->pos)], data, size_t(count));
    s->pos += count;
    return count;
}
sf_count_t SinkTell(void* user) {
    return static_cast<ByteSink*>(user)->pos;
}

std::string Encode(const std::vector<float>& samples, int channels, int rate, int format, double quality) {
    SF_VIRTUAL_IO io = {SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
    ByteSink sink;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) return {};
    // A negative quality means the format has no such setting, as EncodeWav passes. It has to be
    // set before the first samples are written.
    if (quality >= 0) sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    // In blocks: the Vorbis encoder takes a whole write into one analysis buffer.
    const sf_count_t frames = sf_count_t(samples.size()) / channels, block = 4096;
    bool ok = true;
    for (sf_count_t at = 0; ok && at < frames; at += block) {
        // The last block is the remainder: 10000 frames go out as 4096, 4096 and 1808.
        const sf_count_t n = std::min(block, frames - at);
        ok = sf_writef_float(file, samples.data() + at * channels, n) == n;
    }
    // Closing flushes what the encoder still holds into the sink, so sink.bytes is complete only
    // after this.
    sf_close(file);
    return ok ? sink.bytes : std::string();
}

} // namespace

std::string EncodeWav(const std::vector<float>& samples, int channels, int rate) {
    return Encode(samples, channels, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16, -1);
}

namespace {

// CRC-32 of Ogg pages: polynomial 0x04C11DB7, no reflection, zero start.
uint32_t OggCrc(const unsigned char* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // Each byte enters at the top of the register because the bits are taken highest first.
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The encoder picks a random stream serial number; a fixed one makes the file the same on every
// run. Every page gets the serial and its checksum again.
void FixOggSerial(std::string& bytes, uint32_t serial) {
    size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        unsigned char* page = reinterpret_cast<unsigned char*>(&bytes[at]);
        // A page is a 27-byte header, a table of segment sizes, then the segments. Sizes 255 and
        // 10 give 27 + 2 + 265 = 294 bytes. A page cut short ends the walk before it is touched.
        const size_t segments = page[26];
        if (at + 27 + segments > bytes.size()) return;
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i) length += page[27 + i];
        if (at + length > bytes.size()) return;
        PutLeU32(page + 14, serial);
        // The checksum is defined over the page with its own field zero, and it covers the serial,
        // so these three writes must keep their order.
        PutLeU32(page + 22, 0);
        PutLeU32(page + 22, OggCrc(page, length));
        at += length;
    }
}

} // namespace

std::string EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality) {
    std::string bytes = Encode(samples, channels, rate, SF_FORMAT_OGG | SF_FORMAT_VORBIS, quality);
    FixOggSerial(bytes, 0x416D6272u);
    return bytes;
}

float EncodedPeak(const std::string& bytes) {
    SF_VIRTUAL_IO io = {SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
    ByteSink source;
    source.bytes = bytes;
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &source);
    if (!file) return -1;
    // Decoded as floats without libsndfile's own normalising, so overshoots above 1 show.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    std::vector<float> block(size_t(4096) * size_t(std::max(info.channels, 1)));
    float peak = 0;
    sf_count_t n = 0;
    while ((n = sf_readf_float(file, block.data(), 4096)) > 0)
        for (sf_count_t i = 0; i < n * info.channels; i++) peak = std::max(peak, std::fabs(block[size_t(i)]));
    sf_close(file);
    return peak;
}
