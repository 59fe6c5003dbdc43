// The per-face lightmap record file: checked reading and field-by-field writing.
#include "world/LightmapFile.h"

#include <cmath>
#include <cstring>

namespace {
// Puts the bits together lowest byte first, so the value comes out the same whatever the byte
// order of the machine, and p needs no alignment. memcpy carries the bits into the float
// unchanged.
float ReadFloat(const uint8_t* p) {
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

void WriteFloat(uint8_t* p, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(bits >> (8 * i));
}

// Atlas coordinates lie in 0 .. 1 (a little slack for rounding); colours in 0 .. 1.
bool Sane(float v) {
    return std::isfinite(v) && v >= -0.01f && v <= 1.01f;
}
} // namespace

bool ParseLightmapInfo(const uint8_t* data, size_t size, int faceCount, std::vector<FaceLightmap>& out) {
    out.clear();
    // The length must match exactly: 10 faces need 640 bytes, and 639 or 641 are refused.
    if (!data || faceCount <= 0 || size != size_t(faceCount) * kLightmapRecordBytes) return false;
    out.resize(size_t(faceCount));
    for (int f = 0; f < faceCount; ++f) {
        const uint8_t* p = data + size_t(f) * kLightmapRecordBytes;
        FaceLightmap& r = out[size_t(f)];
        bool ok = true;
        for (int c = 0; c < 3; ++c) {
            // Coordinates fill bytes 0 to 23 and colours 24 to 59; corner 2 has its coordinates at
            // 16 and its colour at 48. Using &= instead of && means a bad value does not stop the
            // remaining ones from being read.
            for (int k = 0; k < 2; ++k) ok &= Sane(r.lightmapUV[c][k] = ReadFloat(p + 8 * c + 4 * k));
            for (int k = 0; k < 3; ++k) ok &= Sane(r.colour[c][k] = ReadFloat(p + 24 + 12 * c + 4 * k));
        }
        r.lightmapId =
            int32_t(uint32_t(p[60]) | uint32_t(p[61]) << 8 | uint32_t(p[62]) << 16 | uint32_t(p[63]) << 24);
        // LoadCache indexes an array of kMaxLightmapIds entries with this id, so the range has to
        // be settled here. One bad record discards them all.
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
            for (int k = 0; k < 2; ++k) WriteFloat(p + 8 * c + 4 * k, r.lightmapUV[c][k]);
            for (int k = 0; k < 3; ++k) WriteFloat(p + 24 + 12 * c + 4 * k, r.colour[c][k]);
        }
        // An id of -1 becomes four bytes of 255, which the parser turns back into -1.
        const uint32_t id = uint32_t(r.lightmapId);
        for (int i = 0; i < 4; ++i) p[60 + i] = uint8_t(id >> (8 * i));
    }
    return out;
}
