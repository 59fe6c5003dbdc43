// IndexVertices: welding through the ".cbb"/".cbi" caches beside the level data.
#include "render/Welding.h"

#include <cstring>
#include <string>

#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "textures/FileBytes.h"

namespace {

// Both caches, when present and a sound welding of this input.
bool ReadCaches(const std::string& cbb, const std::string& cbi, const PipelineVertex* input, int count,
                std::vector<PipelineVertex>& unique, std::vector<int>& indices) {
    std::vector<unsigned char> bytes;
    // The limit is a 4-byte head plus one record per input vertex, as welding cannot yield more
    // vertices than it was given. The cast keeps the product from overflowing int.
    const long long maxVertexBytes = 4 + (long long)count * sizeof(PipelineVertex);
    if (!ReadWholeFile(cbb.c_str(), maxVertexBytes, &bytes) ||
        !ParseWeldVertices(bytes.data(), bytes.size(), unique))
        return false;
    if (!ReadWholeFile(cbi.c_str(), 4 + (long long)count * 4, &bytes) ||
        !ParseWeldIndices(bytes.data(), bytes.size(), indices))
        return false;
    // Files that parse may still belong to older level data, so the pair is checked against the
    // actual input before use.
    return WeldingMatchesInput(input, count, unique, indices);
}

} // namespace

// The result replaces the input in the same array, while the work is done in separate vectors, so
// vertices stays intact until the copy at the end.
void IndexVertices(PipelineVertex* vertices, int& count, list<int>& indices, const char* name) {
    const std::string cbb = WithExtension(name, ".cbb"), cbi = WithExtension(name, ".cbi");
    std::vector<PipelineVertex> unique;
    std::vector<int> order;
    // Indices from an earlier use of the list are dropped here, before the new ones are added at
    // the end.
    indices.count = 0;
    if (ReadCaches(cbb, cbi, vertices, count, unique, order)) {
        LogPrintf("  welded mesh from cache %s", cbb.c_str());
    } else {
        ConsolePrintf("  Indexing . . .");
        RefreshLoadingScreen(nullptr);
        WeldVertices(vertices, count, unique, order);
        // Unique vertices as a percentage of the input: 250 from 1000 gives 25. The 64-bit product
        // cannot overflow on large meshes, and an empty mesh prints 0.
        ConsolePrintf("  comp ratio = %d / %d", count > 0 ? int(int64_t(unique.size()) * 100 / count) : 0,
                      int(unique.size()));
        RefreshLoadingScreen(nullptr);
        const std::vector<uint8_t> vb = EncodeWeldVertices(unique.data(), int(unique.size()));
        FsReplaceFile(cbb.c_str(), vb.data(), vb.size()); // a cache that cannot be written is only slower
        const std::vector<uint8_t> ib = EncodeWeldIndices(order.data(), int(order.size()));
        std::string why;
        if (!FsReplaceFile(cbi.c_str(), ib.data(), ib.size(), &why)) ListSaveFailed(why.c_str());
    }
    memcpy(static_cast<void*>(vertices), unique.data(), unique.size() * sizeof(PipelineVertex));
    count = int(unique.size());
    for (int i : order) indices.Add(i);
}
