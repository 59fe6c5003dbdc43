// SGI greyscale reader on arbitrary bytes: every offset, length and run is checked.
#include "textures/SgiImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    bool damaged = false;
    unsigned char* pixels = ParseGreyImageSGI(data, size, &w, &h, &damaged);
    if (pixels) {
        // Touch every byte so that a short buffer shows up under the address sanitizer.
        volatile unsigned sum = 0;
        for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) sum = sum + pixels[i];
        delete[] pixels;
    }
    return 0;
}
