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

// The same fields added at the end of a file being built up in memory (a std::vector of bytes
// or a std::string), for writers that do not know their size in advance.
template <class Bytes> void AppendLeU16(Bytes& out, uint16_t v) {
    unsigned char b[2];
    PutLeU16(b, v);
    out.insert(out.end(), b, b + 2);
}
template <class Bytes> void AppendLeU32(Bytes& out, uint32_t v) {
    unsigned char b[4];
    PutLeU32(b, v);
    out.insert(out.end(), b, b + 4);
}
template <class Bytes> void AppendLeI32(Bytes& out, int32_t v) {
    AppendLeU32(out, uint32_t(v));
}
template <class Bytes> void AppendLeF32(Bytes& out, float f) {
    unsigned char b[4];
    PutLeF32(b, f);
    out.insert(out.end(), b, b + 4);
}
