// The information texts: sections of "data\info.txt" and the safe showing of their lines.
#include "characters/InfoText.h"

#include <cstdio>
#include <cstring>

namespace {

// Flags, width and precision only: what an integer conversion may carry here.
bool PlainIntegerSpec(const char* from, const char* to) {
    for (const char* p = from + 1; p < to; ++p)
        if (!std::strchr("-+ #0123456789.", *p)) return false;
    return *to == 'd' || *to == 'i';
}

} // namespace

std::vector<std::string> ReadInfoSection(const char* text, size_t size, const char* name) {
    std::vector<std::string> lines, out;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
        if (i == size || text[i] == '\n') {
            if (i < size || start < size)
                lines.emplace_back(text + start, i < size ? i + 1 - start : i - start);
            start = i + 1;
        }
    auto length = [](const std::string& s) {
        size_t n = s.size();
        while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r')) --n;
        return n;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(name) == std::string::npos) continue;
        for (size_t j = i + 1; j < lines.size() && length(lines[j]) >= 3; ++j) out.push_back(lines[j]);
    }
    return out;
}

void FormatInfoLine(const char* line, int page, char* out, size_t outSize) {
    if (outSize == 0) return;
    // Find the conversions; "%%" is one too (it would print a single '%').
    const char* spec = nullptr;
    const char* specEnd = nullptr;
    int conversions = 0;
    for (const char* p = line; *p; ++p) {
        if (*p != '%') continue;
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.*hlLqjzt", *q)) ++q;
        if (!*q) {
            conversions += 2; // a conversion cut off by the end of the line: show it as it is
            break;
        }
        ++conversions;
        spec = p;
        specEnd = q;
        p = q;
    }
    // A page number needs no more than a few characters of flags and width.
    if (conversions != 1 || !PlainIntegerSpec(spec, specEnd) || specEnd - spec > 5) {
        std::snprintf(out, outSize, "%s", line);
        return;
    }
    char format[24];
    std::snprintf(format, sizeof format, "%.*s", int(specEnd - spec + 1), spec);
    char number[64];
    std::snprintf(number, sizeof number, format, page);
    std::snprintf(out, outSize, "%.*s%s%s", int(spec - line), line, number, specEnd + 1);
}
