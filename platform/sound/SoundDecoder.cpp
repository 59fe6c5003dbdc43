// Sound file decoding on libsndfile through virtual I/O, so that files are opened with the
// program's paths and recognised by their bytes alone.
#include "platform/sound/SoundDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/fs/Fs.h"
#include "platform/sound/SoundErrors.h"

namespace {

// Decodes sound from a file or a memory block into 16-bit PCM through libsndfile, which fetches
// its bytes by callbacks on a ByteSource. Both open functions fill a ByteSource and share
// OpenSource, which checks the format and frees the decoder on failure. ReadSoundFrames then
// delivers chunks, mixing wide files to mono, and the whole-file functions loop over it. Those
// close the decoder themselves, while a caller of the open functions must do so with
// CloseSoundDecoder.
constexpr int kMaxChannels = 64;
constexpr int kMinRate = 1000, kMaxRate = 384000;
// Counted in frames, so a stereo chunk is 32768 samples.
constexpr int kReadChunk = 16384;

// The position is kept here for both kinds of source, and for a file it has to match the FILE's
// own offset, because reads don't seek first.
struct ByteSource {
    FILE* file = nullptr;                // either a file ...
    const unsigned char* data = nullptr; // ... or bytes in memory
    sf_count_t size = 0;
    sf_count_t pos = 0;
};

sf_count_t SourceLength(void* user) {
    return static_cast<ByteSource*>(user)->size;
}

sf_count_t SourceSeek(sf_count_t offset, int whence, void* user) {
    ByteSource* s = static_cast<ByteSource*>(user);
    sf_count_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    sf_count_t to = base + offset;
    // The end itself is a valid position. With 100 bytes, SEEK_END and -10 lead to 90, while
    // SEEK_END and 1 fail and leave pos unchanged.
    if (to < 0 || to > s->size) return -1;
    if (s->file && std::fseek(s->file, long(to), SEEK_SET) != 0) return -1;
    s->pos = to;
    return s->pos;
}

sf_count_t SourceRead(void* out, sf_count_t count, void* user) {
    ByteSource* s = static_cast<ByteSource*>(user);
    if (count <= 0) return 0;
    // Cuts the request to what is left: at position 90 of 100, asking for 32 bytes gives 10.
    sf_count_t n = count < s->size - s->pos ? count : s->size - s->pos;
    if (n <= 0) return 0;
    if (s->file) {
        n = sf_count_t(std::fread(out, 1, size_t(n), s->file));
    } else {
        std::memcpy(out, s->data + s->pos, size_t(n));
    }
    // Advances by what arrived, so a short fread still leaves pos right.
    s->pos += n;
    return n;
}

// Fills the write entry of the callback table; sources are opened with SFM_READ only.
sf_count_t SourceWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t SourceTell(void* user) {
    return static_cast<ByteSource*>(user)->pos;
}

SF_VIRTUAL_IO kVirtualIo = {SourceLength, SourceSeek, SourceRead, SourceWrite, SourceTell};

} // namespace

struct SoundDecoder {
    ByteSource source;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    int outChannels = 0;
    std::vector<float> floats; // the frames as read, before conversion (and mixing beyond stereo)
};

namespace {

// libsndfile's failure to recognise a file is "unknown format"; everything else it refuses
// (a damaged header, an unsupported encoding) counts as a damaged file.
int OpenError(int sfError) {
    return sfError == SF_ERR_UNRECOGNISED_FORMAT ? kSoundErrFileFormat : kSoundErrFileBad;
}

SoundDecoder* OpenSource(SoundDecoder* d, int* error) {
    d->file = sf_open_virtual(&kVirtualIo, SFM_READ, &d->info, &d->source);
    if (!d->file) {
        *error = d->source.size == 0 ? kSoundErrFileFormat : OpenError(sf_error(nullptr));
        CloseSoundDecoder(d);
        return nullptr;
    }
    const SF_INFO& i = d->info;
    if (i.channels < 1 || i.channels > kMaxChannels || i.samplerate < kMinRate || i.samplerate > kMaxRate) {
        *error = kSoundErrFileBad;
        CloseSoundDecoder(d);
        return nullptr;
    }
    d->outChannels = i.channels <= 2 ? i.channels : 1;
    *error = kSoundOk;
    return d;
}

} // namespace

SoundDecoder* OpenSoundFile(const char* path, int* error) {
    FILE* f = path ? FsOpen(path, "rb") : nullptr;
    if (!f) {
        *error = kSoundErrFileNotFound;
        return nullptr;
    }
    SoundDecoder* d = new SoundDecoder;
    d->source.file = f;
    if (std::fseek(f, 0, SEEK_END) == 0) d->source.size = std::ftell(f);
    // Rewinds so that the FILE starts where pos does, at 0.
    std::fseek(f, 0, SEEK_SET);
    // ftell returns -1 on failure, which is then treated as an empty file.
    if (d->source.size < 0) d->source.size = 0;
    return OpenSource(d, error);
}

SoundDecoder* OpenSoundBytes(const void* data, size_t size, int* error) {
    SoundDecoder* d = new SoundDecoder;
    d->source.data = static_cast<const unsigned char*>(data);
    d->source.size = data ? sf_count_t(size) : 0;
    return OpenSource(d, error);
}

void CloseSoundDecoder(SoundDecoder* decoder) {
    if (!decoder) return;
    // Goes first because libsndfile may still use the callbacks, which need source and its FILE.
    if (decoder->file) sf_close(decoder->file);
    if (decoder->source.file) std::fclose(decoder->source.file);
    delete decoder;
}

int SoundDecoderChannels(const SoundDecoder* decoder) {
    return decoder->outChannels;
}
int SoundDecoderRate(const SoundDecoder* decoder) {
    return decoder->info.samplerate;
}

int64_t SoundDecoderFrames(const SoundDecoder* decoder) {
    const sf_count_t frames = decoder->info.frames;
    // SF_COUNT_MAX is libsndfile's mark for an unknown length.
    return frames > 0 && frames < SF_COUNT_MAX ? int64_t(frames) : 0;
}

int ReadSoundFrames(SoundDecoder* decoder, int16_t* out, int frames) {
    if (frames <= 0) return 0;
    // Read as floats (full scale is 1 whatever the file holds) and converted here: every file
    // keeps its own level, a float or Vorbis file too (scaling those to their own peak would
    // push every piece to full scale and leave the mix no headroom), and what a lossy coder
    // rings beyond full scale is clipped rather than wrapped. 16-bit files come back exactly.
    const int channels = decoder->info.channels;
    decoder->floats.resize(size_t(frames) * size_t(channels));
    const sf_count_t n = sf_readf_float(decoder->file, decoder->floats.data(), frames);
    auto pcm = [](float v) { return int16_t(std::clamp(std::lrint(double(v) * 32768.0), -32768L, 32767L)); };
    for (sf_count_t f = 0; f < n; ++f) {
        const float* frame = decoder->floats.data() + size_t(f) * size_t(channels);
        if (channels <= 2) {
            for (int c = 0; c < channels; ++c) out[size_t(f) * size_t(channels) + size_t(c)] = pcm(frame[c]);
        } else {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += frame[c];
            out[f] = pcm(sum / float(channels));
        }
    }
    return n > 0 ? int(n) : 0;
}

bool SeekSoundFrame(SoundDecoder* decoder, int64_t frame) {
    // sf_seek returns the frame reached, or -1 on failure.
    return sf_seek(decoder->file, sf_count_t(frame), SEEK_SET) == sf_count_t(frame);
}

namespace {

// Closes d on every path. A null d means the open failed, and its error is passed on.
int DecodeAll(SoundDecoder* d, int openError, DecodedSound* out) {
    *out = DecodedSound{};
    if (!d) return openError;
    const int channels = SoundDecoderChannels(d);
    int result = kSoundOk;
    int64_t total = 0;
    for (;;) {
        // Tested before the buffer grows, so pcm never exceeds 1024 chunks, or 16777216 frames.
        if (total + kReadChunk > kMaxDecodedFrames) {
            result = kSoundErrMemory;
            break;
        }
        out->pcm.resize(size_t(total + kReadChunk) * size_t(channels));
        const int n = ReadSoundFrames(d, out->pcm.data() + size_t(total) * size_t(channels), kReadChunk);
        total += n;
        // A short chunk ends the loop: 20000 frames arrive as 16384 and 3616. Damage midway looks
        // the same, so the frames before it are kept.
        if (n < kReadChunk) break;
    }
    // Cuts off the unfilled part of the last chunk.
    out->pcm.resize(size_t(total) * size_t(channels));
    out->channels = channels;
    // Has to be read before the close, which deletes d.
    out->rate = SoundDecoderRate(d);
    CloseSoundDecoder(d);
    if (result == kSoundOk && total == 0) result = kSoundErrFileBad;
    if (result != kSoundOk) *out = DecodedSound{};
    return result;
}

} // namespace

int DecodeSoundFile(const char* path, DecodedSound* out) {
    int error = kSoundOk;
    SoundDecoder* d = OpenSoundFile(path, &error);
    return DecodeAll(d, error, out);
}

// The bytes are needed only during the call, as the decoder is closed before it returns.
int DecodeSoundBytes(const void* data, size_t size, DecodedSound* out) {
    int error = kSoundOk;
    SoundDecoder* d = OpenSoundBytes(data, size, &error);
    return DecodeAll(d, error, out);
}
