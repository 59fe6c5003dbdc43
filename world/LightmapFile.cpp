// The per-face lightmap record file: checked reading and field-by-field writing.
#include "world/LightmapFile.h"

#include <cmath>

#include "foundation/ByteOrder.h"

namespace {
// Atlas coordinates lie in 0 .. 1 (a little slack for rounding); colours in 0 .. 1.
bool Sane(float v) {
    return std::isfinite(v) && v >= -0.01f && v <= 1.01f;
}
} // namespace

// Nothing is kept from a bad image: out starts empty and is emptied again on the first bad record.
bool ParseLightmapInfo(const uint8_t* data, size_t size, int faceCount, std::vector<FaceLightmap>& out) {
    out.clear();
    // The exact size must be settled first, because the loop reads 64 bytes per face without
    // another check; 3 faces need 192 bytes.
    if (!data || faceCount <= 0 || size != size_t(faceCount) * kLightmapRecordBytes) return false;
    out.resize(size_t(faceCount));
    for (int f = 0; f < faceCount; ++f) {
        const uint8_t* p = data + size_t(f) * kLightmapRecordBytes;
        FaceLightmap& r = out[size_t(f)];
        bool ok = true;
        for (int c = 0; c < 3; ++c) {
            // Corner c has its coordinates at 8c (bytes 0 to 23) and its colours at 24 + 12c
            // (bytes 24 to 59). The value is stored before it is judged.
            for (int k = 0; k < 2; ++k) ok &= Sane(r.lightmapUV[c][k] = LeF32(p + 8 * c + 4 * k));
            for (int k = 0; k < 3; ++k) ok &= Sane(r.colour[c][k] = LeF32(p + 24 + 12 * c + 4 * k));
        }
        r.lightmapId = LeI32(p + 60);
        if (!ok || r.lightmapId < -1 || r.lightmapId >= kMaxLightmapIds) {
            out.clear();
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> SerializeLightmapInfo(const std::vector<FaceLightmap>& records) {
    std::vector<uint8_t> out(records.size() * kLightmapRecordBytes);
    for (size_t f = 0; f < records.size(); ++f) {
        uint8_t* p = out.data() + f * kLightmapRecordBytes;
        const FaceLightmap& r = records[f];
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 2; ++k) PutLeF32(p + 8 * c + 4 * k, r.lightmapUV[c][k]);
            for (int k = 0; k < 3; ++k) PutLeF32(p + 24 + 12 * c + 4 * k, r.colour[c][k]);
        }
        // The offsets must match those in ParseLightmapInfo. Values are written unchecked, so one
        // out of range is refused on reading.
        PutLeI32(p + 60, r.lightmapId);
    }
    return out;
}
