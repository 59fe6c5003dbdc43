// JPEG decoding on damaged files: a small valid picture made at start-up has its bytes
// overwritten by the input (offset, value pairs), so the header fields themselves get
// exercised; inputs starting with 0xFF 0xD8 are also decoded as they are.
#include "textures/JpegCodec.h"

#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
std::vector<uint8_t> s_base;

void MakeBase() {
    uint8_t rgb[16 * 8 * 3];
    for (size_t i = 0; i < sizeof rgb; ++i) rgb[i] = static_cast<uint8_t>(i * 37);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tj && tjCompress2(tj, rgb, 16, 0, 8, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) == 0)
        s_base.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
}

void Decode(const uint8_t* data, size_t size) {
    for (int channels : {1, 3}) {
        int w = 0, h = 0;
        JpegStatus status;
        unsigned char* px = DecodeJpegMemory(data, size, channels, &w, &h, &status);
        if ((px != nullptr) != (status == JpegStatus::Ok)) abort();
        if (px && (w < 1 || h < 1 || w > kJpegMaxSide || h > kJpegMaxSide)) abort();
        if (px) {
            volatile unsigned sum = px[static_cast<size_t>(w) * h * channels - 1];
            (void)sum;
        }
        FreeJPG(px);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeBase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) Decode(data, size);
    std::vector<uint8_t> file = s_base;
    for (size_t i = 0; i + 2 < size && !file.empty(); i += 3) {
        size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % file.size();
        file[at] = data[i + 2];
    }
    Decode(file.data(), file.size());
    return 0;
}
