// ".qaf" animation reader on arbitrary bytes, for skeletons of a few sizes.
#include "external/anim/AnimFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int bones : {1, 2, 7}) {
        AnimFile anim;
        if (!ParseQaf(data, size, "fuzz.qaf", bones, nullptr, &anim)) continue;
        // Every track sampled key must be readable.
        volatile float sum = 0;
        for (const auto& track : anim.tracks)
            for (const AnimKey& k : track) sum = sum + k.rot.w + k.pos.x + float(k.frame);
    }
    return 0;
}
