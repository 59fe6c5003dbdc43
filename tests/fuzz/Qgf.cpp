// QGF parser on damaged files: a small valid model made at start-up has its bytes overwritten by
// the input (offset, value pairs), so counts and offsets get exercised; the input is also parsed
// as it is. An accepted model's faces and texture faces always index inside their geometry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "world/QgfFormat.h"

namespace {
std::vector<uint8_t> s_base;

void Put(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void MakeBase() {
    std::vector<uint8_t>& b = s_base;
    b.assign(16, 0);
    Put(b, 0);
    std::vector<uint32_t> offsets;
    for (int g = 0; g < 2; ++g) {
        offsets.push_back(uint32_t(b.size()));
        b.insert(b.end(), 16, 0);
        const uint32_t t = g == 0 ? 3 : 4; // texture faces in the first, vertex-indexed in the second
        Put(b, 4), Put(b, t), Put(b, 2), Put(b, 0), Put(b, 3);
        b.insert(b.end(), 3, 7);
        for (int v = 0; v < 4 * 6; ++v) Put(b, 0x3f800000u);
        for (uint32_t f : {0u, 1u, 2u, 0u, 0u, 2u, 1u, 3u, 0u, 0u}) Put(b, f);
        for (uint32_t i = 0; i < t * 2; ++i) Put(b, 0);
        if (g == 0)
            for (uint32_t f : {0u, 1u, 2u, 2u, 1u, 0u}) Put(b, f);
    }
    offsets.push_back(uint32_t(b.size()));
    Put(b, 0), Put(b, 0), Put(b, 1);
    std::vector<uint8_t> material(184, 0);
    material[64] = 1;
    memcpy(&material[74], "bark.jpg", 8);
    b.insert(b.end(), material.begin(), material.end());
    offsets.push_back(uint32_t(b.size()));
    b.insert(b.end(), 200, 1);
    const uint32_t table = uint32_t(b.size());
    memcpy(&b[16], &table, 4);
    const uint32_t types[] = {0xCCCC0000u, 0xCCCC0000u, 0xCCCC0006u, 0xCCCC0009u};
    Put(b, 4);
    for (int i = 0; i < 4; ++i) Put(b, types[i]), Put(b, 0), Put(b, offsets[size_t(i)]);
}

void Check(const uint8_t* data, size_t size) {
    OrbStaticModel model;
    if (!ParseQgf(data, size, &model).ok) return;
    if (model.geometries.size() > size_t(kQgfMaxGeometries)) abort();
    for (const QgfGeometry& g : model.geometries) {
        if (g.vertices.size() != size_t(g.vertexCount) || g.faces.size() != size_t(g.faceCount)) abort();
        for (const QgfFace& f : g.faces)
            for (int v : f.v)
                if (v < 0 || v >= g.vertexCount) abort();
        for (const QgfTexFace& t : g.texFaces)
            for (int i : t.t)
                if (i < 0 || i >= g.texCoordCount) abort();
    }
    for (const QgfMaterial& m : model.materials)
        if (m.TextureName().size() >= size_t(kQgfMaterialTextureBytes)) abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (s_base.empty()) MakeBase();
    Check(data, size);
    std::vector<uint8_t> file = s_base;
    for (size_t i = 0; i + 2 < size; i += 3)
        file[(size_t(data[i]) << 8 | data[i + 1]) % file.size()] = data[i + 2];
    Check(file.data(), file.size());
    return 0;
}
