// Parsing of the catalogue text and the placement list, bounded by their buffers.
#include "world/CatalogueFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ByteOrder.h"

// Parses two in-memory formats: catalogue text into numbered slots and a binary list into
// placements. ParseStaticCatalogue cuts the text into lines and lets ParseCatalogueLine skip,
// accept or reject each; the first rejected line ends the parse, leaving earlier entries filled.
CatalogueLine ParseCatalogueLine(const char* line, StaticCatalogueEntry* entry) {
    const char c = line[0];
    if (c == 0 || c == '\\' || c == '/' || c == '\n' || c == '\r' || c == ' ') return CatalogueLine::Skip;
    StaticCatalogueEntry e{};
    float extra = 0;
    float* n = e.numbers;
    const int fields = sscanf(line, "%1023s %f %f %f %f %f %f %f %f %f", e.name, &n[0], &n[1], &n[2], &n[3],
                              &n[4], &n[5], &n[6], &n[7], &extra);
    // A ninth number lands in the extra field and raises the count to 10, so surplus numbers are
    // rejected too.
    if (fields != 1 + kCatalogueNumbers) return CatalogueLine::Malformed;
    // sscanf also accepts "nan" and "inf" as numbers.
    for (float v : e.numbers)
        if (!std::isfinite(v)) return CatalogueLine::Malformed;
    *entry = e;
    return CatalogueLine::Entry;
}

CatalogueParse ParseStaticCatalogue(const char* text, size_t size,
                                    StaticCatalogueEntry (&entries)[kCatalogueSlots]) {
    CatalogueParse result;
    memset(entries, 0, sizeof entries);
    size_t at = 0;
    // Text after the 63rd entry is never examined, and the result is still ok.
    while (at < size && result.used < kCatalogueSlots - 1) {
        const void* found = memchr(text + at, '\n', size - at);
        const size_t end = found ? size_t(static_cast<const char*>(found) - text) : size;
        const size_t length = end - at;
        char line[kCatalogueLineBytes];
        // The precision bounds the read, since the text need not be null-terminated.
        snprintf(line, sizeof line, "%.*s", int(length < sizeof line ? length : sizeof line - 1), text + at);
        // The line break has to fit the buffer too, as it did for the line reader.
        if (length + 1 >= sizeof line) {
            result.badLine = line;
            return result;
        }
        StaticCatalogueEntry entry;
        const CatalogueLine kind = ParseCatalogueLine(line, &entry);
        if (kind == CatalogueLine::Malformed) {
            result.badLine = line;
            return result;
        }
        // Incrementing first leaves slot 0 zeroed.
        if (kind == CatalogueLine::Entry) entries[++result.used] = entry;
        at = end + 1;
    }
    result.ok = true;
    return result;
}

std::vector<StaticPlacement> ParseStaticPlacementList(const uint8_t* data, size_t size) {
    std::vector<StaticPlacement> out;
    if (size < 4) return out;
    if (LeU32(data) != 6) return out;
    // With 19 bytes, records start at 4 and 10; the last three bytes are dropped.
    for (size_t at = 4; at + 6 <= size; at += 6) {
        const uint8_t* p = data + at;
        out.push_back({LeU16(p), LeU16(p + 2), p[4]});
    }
    return out;
}
