#pragma once
// "lm_info.lmi": one 64-byte record per mesh face, in face order and nothing else: the face's
// lightmap coordinates per corner (atlas units), its corners' vertex colours and its lightmap id
// (-1: the face uses vertex colours). Little-endian floats and a 32-bit id.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kLightmapRecordBytes = 64;
constexpr int kMaxLightmapIds = 128;
constexpr const char* kLightmapInfoName = "lm_info.lmi";

struct FaceLightmap {
    float lightmapUV[3][2];
    float colour[3][3];
    int lightmapId;
};
static_assert(sizeof(FaceLightmap) == kLightmapRecordBytes, "a face's lightmap record is 64 bytes");

// The records of a file image for a mesh of `faceCount` faces. False (and `out` emptied) unless
// the image holds exactly that many records, every id is -1 or 0 .. 127 and every number is
// finite with coordinates and colours in a sane range: a cache that does not fit the model is
// rebuilt, never trusted.
bool ParseLightmapInfo(const uint8_t* data, size_t size, int faceCount, std::vector<FaceLightmap>& out);
// The file image of the records.
std::vector<uint8_t> SerializeLightmapInfo(const std::vector<FaceLightmap>& records);
