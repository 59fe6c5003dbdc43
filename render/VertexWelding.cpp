// The welding rule, the indexed and the full-search welding, and the cache file forms.
#include "render/VertexWelding.h"

#include <bit>
#include <cstring>
#include <unordered_map>

#include "foundation/ByteOrder.h"

namespace {

// The encoder writes this many floats per vertex while the parser steps by sizeof(PipelineVertex),
// so the two agree only while the vertex is exactly 13 packed floats, 52 bytes.
constexpr int kVertexFloats = 13;

// For unit normals the limit allows an angle of about 78 degrees. The relation is not transitive,
// so the result depends on the order of the corners. A zero normal gives a dot product of 0 and
// welds with nothing.
bool Welds(const PipelineVertex& a, const PipelineVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.u0 == b.u0 && a.v0 == b.v0 && a.u1 == b.u1 &&
           a.v1 == b.v1 && a.nx * b.nx + a.ny * b.ny + a.nz * b.nz > kWeldNormalDot;
}

// Equal floats give equal keys (-0 and +0 alike); NaNs never weld, so their key does not matter.
uint32_t KeyBits(float f) {
    return f == 0.0f ? 0u : std::bit_cast<uint32_t>(f);
}

// Normals are left out because they weld by a threshold: two corners that may weld can have
// different normals and must still reach the same candidate list.
struct WeldKeyHash {
    size_t operator()(const PipelineVertex& v) const {
        const float fields[7] = {v.x, v.y, v.z, v.u0, v.v0, v.u1, v.v1};
        uint64_t h = 1469598103934665603ull;
        for (float f : fields) h = (h ^ KeyBits(f)) * 1099511628211ull;
        return size_t(h ^ (h >> 29));
    }
};
// Must compare the same fields as the exact part of Welds; a stricter key would hide vertices that
// the full search finds.
struct WeldKeyEqual {
    bool operator()(const PipelineVertex& a, const PipelineVertex& b) const {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.u0 == b.u0 && a.v0 == b.v0 && a.u1 == b.u1 &&
               a.v1 == b.v1;
    }
};

} // namespace

// The first match wins, not the closest. With equal positions and texture coordinates, normals
// (1,0,0), (0,1,0) and (0.6,0.8,0) give indices 0, 1, 0: the third passes against vertex 0 with
// 0.6 and never tries vertex 1, where it would score 0.8.
void WeldVertices(const PipelineVertex* input, int count, std::vector<PipelineVertex>& unique,
                  std::vector<int>& indices) {
    // The input must not point into `unique`, which is emptied before the input is read.
    unique.clear();
    indices.clear();
    indices.reserve(size_t(count));
    // Each key lists its unique vertices in the order they were found, so the first one that
    // passes the normal test is the one the full search would have found.
    std::unordered_map<PipelineVertex, std::vector<int>, WeldKeyHash, WeldKeyEqual> candidates;
    candidates.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const PipelineVertex& v = input[i];
        // A new key gets an empty list here, so the search below finds nothing and the corner
        // becomes a unique vertex.
        std::vector<int>& same = candidates[v];
        int found = -1;
        for (int u : same)
            if (Welds(unique[size_t(u)], v)) {
                found = u;
                break;
            }
        if (found < 0) {
            found = int(unique.size());
            // The first corner is stored whole; corners welded to it later lose their own normal
            // and colours.
            unique.push_back(v);
            same.push_back(found);
        }
        indices.push_back(found);
    }
}

void WeldVerticesQuadratic(const PipelineVertex* input, int count, std::vector<PipelineVertex>& unique,
                           std::vector<int>& indices) {
    unique.clear();
    indices.clear();
    for (int i = 0; i < count; ++i) {
        int found = -1;
        // Stopping at the first hit yields the lowest matching index, the same choice the
        // candidate lists make.
        for (size_t u = 0; u < unique.size() && found < 0; ++u)
            if (Welds(unique[u], input[i])) found = int(u);
        if (found < 0) {
            found = int(unique.size());
            unique.push_back(input[i]);
        }
        indices.push_back(found);
    }
}

// Two vertices take 108 bytes: a 4-byte count, then 2 x 13 little-endian floats.
std::vector<uint8_t> EncodeWeldVertices(const PipelineVertex* vertices, int count) {
    std::vector<uint8_t> out;
    out.reserve(4 + size_t(count) * sizeof(PipelineVertex));
    AppendLeU32(out, uint32_t(count));
    for (int i = 0; i < count; ++i) {
        float f[kVertexFloats];
        memcpy(f, &vertices[i], sizeof f);
        for (float x : f) AppendLeF32(out, x);
    }
    return out;
}

std::vector<uint8_t> EncodeWeldIndices(const int* indices, int count) {
    std::vector<uint8_t> out;
    out.reserve(4 + size_t(count) * 4);
    // This leading 4 is the element size, not a count; the reader derives the number of indices
    // from the image size.
    AppendLeU32(out, 4);
    for (int i = 0; i < count; ++i) AppendLeU32(out, uint32_t(indices[i]));
    return out;
}

bool ParseWeldVertices(const uint8_t* data, size_t size, std::vector<PipelineVertex>& vertices) {
    vertices.clear();
    if (size < 4) return false;
    const int32_t n = int32_t(LeU32(data));
    // Dividing the size, rather than multiplying the stored count, keeps a huge count from
    // overflowing, and the check comes before the resize so memory is sized by bytes really
    // present.
    if (n < 0 || (size - 4) % sizeof(PipelineVertex) != 0 || (size - 4) / sizeof(PipelineVertex) != size_t(n))
        return false;
    vertices.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        float f[kVertexFloats];
        for (int k = 0; k < kVertexFloats; ++k)
            f[k] = LeF32(data + 4 + size_t(i) * sizeof(PipelineVertex) + 4 * size_t(k));
        memcpy(&vertices[size_t(i)], f, sizeof f);
    }
    return true;
}

bool ParseWeldIndices(const uint8_t* data, size_t size, std::vector<int>& indices) {
    indices.clear();
    if (size < 4 || LeU32(data) != 4 || (size - 4) % 4 != 0) return false;
    indices.resize((size - 4) / 4);
    // Values are taken as they are, negative ones included; WeldingMatchesInput checks their
    // range.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = int32_t(LeU32(data + 4 + 4 * i));
    return true;
}

bool WeldingMatchesInput(const PipelineVertex* input, int count, const std::vector<PipelineVertex>& unique,
                         const std::vector<int>& indices) {
    // An empty input passes only with both lists empty.
    if (int(indices.size()) != count || unique.size() > size_t(count) || (count > 0 && unique.empty()))
        return false;
    for (int i = 0; i < count; ++i) {
        const int u = indices[size_t(i)];
        // The range tests must precede Welds, which indexes `unique`. Any matching vertex is
        // accepted, not just the first one a fresh welding would choose.
        if (u < 0 || size_t(u) >= unique.size() || !Welds(unique[size_t(u)], input[i])) return false;
    }
    return true;
}
