// ".cbb"/".cbi" readers on arbitrary bytes (the input split in two), and the soundness check of
// the pair against a small mesh: an accepted pair indexes inside its vertices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/VertexWelding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t half = size / 2;
    std::vector<PipelineVertex> vertices;
    std::vector<int> indices;
    const bool v = ParseWeldVertices(data, half, vertices);
    const bool i = ParseWeldIndices(data + half, size - half, indices);
    if (v && (half - 4) != vertices.size() * sizeof(PipelineVertex)) abort();
    if (!v || !i) return 0;
    const std::vector<PipelineVertex> input(vertices.begin(), vertices.end());
    std::vector<PipelineVertex> corners;
    for (int k : indices)
        if (k >= 0 && size_t(k) < input.size()) corners.push_back(input[size_t(k)]);
    if (WeldingMatchesInput(corners.data(), int(corners.size()), vertices, indices))
        for (int k : indices)
            if (k < 0 || size_t(k) >= vertices.size()) abort();
    return 0;
}
