#pragma once
// The text form of the static-object catalogue "data\static.dat" and the binary placement list
// "data\static.lst", parsed from memory (also what the fuzz targets run).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kCatalogueSlots = 64;
constexpr int kCatalogueLineBytes = 1024; // a line, its line break and the terminator must fit
constexpr int kCatalogueNumbers = 8;

struct StaticCatalogueEntry {
    char name[kCatalogueLineBytes];
    float numbers[kCatalogueNumbers]; // 1: size, 8: lightmap flag (> 0); 2-7 unused
    float Size() const { return numbers[0]; }
    // A name beginning with '-' keeps its slot but loads nothing.
    bool Disabled() const { return name[0] == '-' || name[0] == ' '; }
};

enum class CatalogueLine { Skip, Entry, Malformed };
// One line (without its line break): comments ('\' or '/'), blank-led and empty lines are
// skipped; an entry is a name and exactly eight finite numbers.
CatalogueLine ParseCatalogueLine(const char* line, StaticCatalogueEntry* entry);

struct CatalogueParse {
    bool ok = false;
    int used = 0;        // slots filled (entries go to slots 1, 2, ... up to 63)
    std::string badLine; // the offending line when !ok (cut to the buffer)
};
// The whole file: entries[1 .. 63] filled in file order, the rest zeroed. A line longer than the
// line buffer is malformed.
CatalogueParse ParseStaticCatalogue(const char* text, size_t size,
                                    StaticCatalogueEntry (&entries)[kCatalogueSlots]);

struct StaticPlacement {
    uint16_t x, y;
    uint8_t type;
};
// Record size 6 (32-bit), then 6-byte records until the end or the first short one; nothing
// for another record size.
std::vector<StaticPlacement> ParseStaticPlacementList(const uint8_t* data, size_t size);
