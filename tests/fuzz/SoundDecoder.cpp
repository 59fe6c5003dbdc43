// Sound decoder on arbitrary bytes: whatever the content, a clear error or whole frames.
#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundErrors.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Random bytes seldom look like a sound file: with an odd first byte the rest of the input
// becomes the format fields and the data of a WAV file, so the fuzzer reaches the decoders.
std::vector<uint8_t> AsWav(const uint8_t* data, size_t size) {
    static const uint8_t kHeader[44] = {
        'R', 'I', 'F',  'F',  0, 0, 0,    0,    'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
        1,   0,   0x44, 0xAC, 0, 0, 0x88, 0x58, 1,   0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
    std::vector<uint8_t> wav(kHeader, kHeader + 44);
    const size_t fields = size < 20 ? size : 20;
    std::memcpy(&wav[20], data, fields); // format tag, channels, rate, alignment, bits
    wav.insert(wav.end(), data + fields, data + size);
    const uint32_t riff = uint32_t(wav.size() - 8), bytes = uint32_t(wav.size() - 44);
    for (int i = 0; i < 4; ++i)
        wav[size_t(4 + i)] = uint8_t(riff >> (8 * i)), wav[size_t(40 + i)] = uint8_t(bytes >> (8 * i));
    return wav;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
    std::vector<uint8_t> wav;
    const uint8_t* data = input;
    size_t size = inputSize;
    if (inputSize > 0 && (input[0] & 1)) {
        wav = AsWav(input + 1, inputSize - 1);
        data = wav.data();
        size = wav.size();
    }
    DecodedSound decoded;
    const int error = DecodeSoundBytes(data, size, &decoded);
    if (error == kSoundOk) {
        // A decoded sound has one or two channels, a sane rate and whole frames.
        if (decoded.channels < 1 || decoded.channels > 2 || decoded.rate <= 0) __builtin_trap();
        if (decoded.pcm.size() % size_t(decoded.channels) != 0 || decoded.pcm.empty()) __builtin_trap();
    } else if (!decoded.pcm.empty() || SoundErrorText(error)[0] == '\0') {
        __builtin_trap();
    }
    // The streaming entry reads the same bytes in chunks and seeks within them.
    int openError = kSoundOk;
    if (SoundDecoder* d = OpenSoundBytes(data, size, &openError)) {
        int16_t chunk[2 * 512];
        for (int i = 0; i < 64 && ReadSoundFrames(d, chunk, 512) > 0; ++i) {
        }
        SeekSoundFrame(d, 0);
        ReadSoundFrames(d, chunk, 512);
        CloseSoundDecoder(d);
    }
    return 0;
}
