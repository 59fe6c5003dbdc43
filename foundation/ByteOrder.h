#pragma once
// Little-endian fields of the program's files, read from and written to bytes in memory, so
// every reader and writer spells a field the same way whatever the host's byte order.
#include <cstdint>
#include <cstring>

inline uint16_t LeU16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t LeU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t LeI32(const unsigned char* p) {
    return int32_t(LeU32(p));
}
inline float LeF32(const unsigned char* p) {
    const uint32_t u = LeU32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

inline void PutLeU16(unsigned char* p, uint16_t v) {
    p[0] = (unsigned char)(v);
    p[1] = (unsigned char)(v >> 8);
}
inline void PutLeU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
inline void PutLeI32(unsigned char* p, int32_t v) {
    PutLeU32(p, uint32_t(v));
}
inline void PutLeF32(unsigned char* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    PutLeU32(p, u);
}
