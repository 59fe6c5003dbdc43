// ".cct" parser on arbitrary bytes with every skip count: each level must lie inside the file.
#include "textures/CacheFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int skip = 0; skip < 4; ++skip) {
        CompressedImage image;
        if (ParseCompressedImage(data, size, skip, &image) != CacheParse::Ok) continue;
        if (image.levels.empty() || static_cast<int>(image.levels.size()) > kMaxCacheLevels) abort();
        // A chain taken whole ends in its 1 x 1 level; a cut one is refused.
        if (image.levels.back().width != 1 || image.levels.back().height != 1) abort();
        for (const CompressedLevel& l : image.levels) {
            if (l.size <= 0 || l.offset > size || static_cast<size_t>(l.size) > size - l.offset) abort();
            if (static_cast<size_t>(l.size) > MaxCompressedLevelSize(image.internalFormat, l.width, l.height))
                abort();
        }
    }
    return 0;
}
