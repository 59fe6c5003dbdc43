#pragma once
// Sound files decoded with libsndfile into 16-bit PCM. A file is recognised by its content,
// never by its name, so "halvor.cmf" plays as the OGG Vorbis it holds. Files with more than
// two channels are mixed down to mono.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SoundDecoder;

// Opens a file (program path, resolved case-insensitively) or a block of bytes for reading in
// chunks. Null with *error set to a SoundError code: file not found, unknown format, or a
// damaged file. The bytes must outlive the decoder.
SoundDecoder* OpenSoundFile(const char* path, int* error);
SoundDecoder* OpenSoundBytes(const void* data, size_t size, int* error);
void CloseSoundDecoder(SoundDecoder* decoder);

int SoundDecoderChannels(const SoundDecoder* decoder); // 1 or 2
int SoundDecoderRate(const SoundDecoder* decoder);
int64_t SoundDecoderFrames(const SoundDecoder* decoder); // 0 when the header gives no length
// Reads up to `frames` frames of interleaved PCM; the count read, 0 at the end or on damage.
int ReadSoundFrames(SoundDecoder* decoder, int16_t* out, int frames);
bool SeekSoundFrame(SoundDecoder* decoder, int64_t frame);

// A whole file in memory.
struct DecodedSound {
    std::vector<int16_t> pcm; // interleaved
    int channels = 0;
    int rate = 0;
    int64_t Frames() const { return channels ? int64_t(pcm.size()) / channels : 0; }
};
// Longest sound decoded whole (about six minutes at 44.1 kHz); longer ones fail with
// "Not enough memory" instead of growing without bound.
constexpr int64_t kMaxDecodedFrames = int64_t(1) << 24;
// Decodes everything; returns a SoundError code (kSoundOk with at least one frame).
int DecodeSoundFile(const char* path, DecodedSound* out);
int DecodeSoundBytes(const void* data, size_t size, DecodedSound* out);
