// Catalogue text and placement list parsers on arbitrary bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "world/CatalogueFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so entries from earlier inputs remain; only slots 1 to p.used are examined below.
    static StaticCatalogueEntry entries[kCatalogueSlots];
    const CatalogueParse p = ParseStaticCatalogue(reinterpret_cast<const char*>(data), size, entries);
    // Checked for a failed parse too. Entries count from slot 1, so the last index is
    // kCatalogueSlots - 1.
    if (p.used < 0 || p.used > kCatalogueSlots - 1) abort();
    if (p.ok)
        for (int i = 1; i <= p.used; ++i) {
            if (memchr(entries[i].name, 0, sizeof entries[i].name) == nullptr) abort();
            for (float v : entries[i].numbers)
                if (!std::isfinite(v)) abort();
        }
    const auto placements = ParseStaticPlacementList(data, size);
    // Each placement must account for at least six input bytes: 17 bytes allow two.
    if (placements.size() > size / 6) abort();
    return 0;
}
