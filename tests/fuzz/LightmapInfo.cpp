// "lm_info.lmi" parser on arbitrary bytes: an accepted file fits the face count and writes back
// byte for byte; a rejected one leaves no records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "world/LightmapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The face count the model claims: from the first byte, so both fitting and foreign sizes occur.
    const int faces = size ? int(data[0] % 8) + int(size / kLightmapRecordBytes) - 4 : 0;
    std::vector<FaceLightmap> records;
    if (!ParseLightmapInfo(data, size, faces, records)) {
        if (!records.empty()) abort();
        return 0;
    }
    if (records.size() != size_t(faces) || size != records.size() * kLightmapRecordBytes) abort();
    for (const FaceLightmap& r : records)
        if (r.lightmapId < -1 || r.lightmapId >= kMaxLightmapIds) abort();
    const std::vector<uint8_t> again = SerializeLightmapInfo(records);
    if (again.size() != size || memcmp(again.data(), data, size) != 0) abort();
    return 0;
}
