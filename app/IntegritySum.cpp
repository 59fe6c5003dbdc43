// The settings integrity sum over engine.ini, leaving out the lines the program writes itself.
#include "app/IntegritySum.h"

#include <cstring>
#include <string>

namespace {
// The keys the program itself rewrites: the dialog's m_ keys and the camera the "c" key stores.
bool IsProgramWrittenKey(const char* line, size_t size) {
    for (const char* prefix : {"m_", "camera_"}) {
        const size_t n = std::strlen(prefix);
        if (size >= n && std::memcmp(line, prefix, n) == 0) return true;
    }
    return false;
}
} // namespace

int IntegritySum(const char* data, size_t size) {
    // Unsigned arithmetic: the sum wraps like the 32-bit value it is compared with.
    unsigned sum = 0;
    int counted = 0;
    bool lineStart = true;
    for (size_t i = 0; i < size && counted < kIntegrityBytes && data[i] != 0; ++i) {
        if (lineStart && IsProgramWrittenKey(data + i, size - i)) {
            while (i < size && data[i] != '\n' && data[i] != 0) ++i;
            if (i >= size || data[i] == 0) break;
            continue; // the LF ending the skipped line is left out too
        }
        sum += static_cast<unsigned>(static_cast<int>(static_cast<signed char>(data[i])) + 1);
        ++counted;
        lineStart = data[i] == '\n';
    }
    return static_cast<int>(sum);
}

int IntegritySumOtherLineEnds(const char* data, size_t size) {
    std::string text(data, size);
    std::string other;
    other.reserve(size + size / 16);
    bool hasCr = text.find('\r') != std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (hasCr && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (!hasCr && text[i] == '\n') other += '\r';
        other += text[i];
    }
    return IntegritySum(other.data(), other.size());
}
