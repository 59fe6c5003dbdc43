// wavepeak: the loudest sample of a sound file and how many samples reach full scale, as the
// program's own decoder reads it (for checking a captured mix for clipping).
//   wavepeak FILE
// Exits 1 when a sample reaches full scale or the file cannot be read.
#include <cstdio>
#include <cstdlib>

#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundErrors.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wavepeak FILE\n");
        return 2;
    }
    DecodedSound s;
    if (DecodeSoundFile(argv[1], &s) != kSoundOk) {
        std::fprintf(stderr, "wavepeak: cannot read %s\n", argv[1]);
        return 1;
    }
    int peak = 0;
    size_t peakAt = 0;
    long long full = 0;
    for (size_t i = 0; i < s.pcm.size(); i++) {
        const int a = std::abs(int(s.pcm[i]));
        if (a > peak) peak = a, peakAt = i;
        if (a >= 32767) full++;
    }
    const double rate = s.rate > 0 && s.channels > 0 ? double(s.rate) * s.channels : 1.0;
    std::printf("%s: %.1f s, %d channels, peak %.3f of full scale at %.1f s, %lld samples at full scale\n",
                argv[1], double(s.pcm.size()) / rate, s.channels, peak / 32767.0, double(peakAt) / rate,
                full);
    return full > 0 ? 1 : 0;
}
