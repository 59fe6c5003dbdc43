// Encodes QGF geometry files: a 20-byte header, the chunk data, then the chunk table.
#include "tools/islandgen/QgfWriter.h"

#include <cstring>

namespace {

// Type words stored in the chunk table; the chunk data itself does not repeat them.
constexpr uint32_t kChunkGeometry = 0xCCCC0000u;
constexpr uint32_t kChunkMaterials = 0xCCCC0006u;
constexpr uint32_t kChunkLight = 0xCCCC0009u;
constexpr size_t kMaterialBytes = 184;
constexpr size_t kLightBytes = 200;
// The field spans bytes 74 to 171, 98 in all, so a 97-character name still leaves a terminating
// zero. The opacity follows directly at 172.
constexpr size_t kTextureField = 74, kTextureFieldEnd = 172;
constexpr size_t kMaxGeometries = 512;

// Shifting makes the byte order independent of the host: 0xCCCC0006 is stored as 06 00 CC CC.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(char((v >> (8 * i)) & 0xff));
}
void PutF32(std::string& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}
// Overwrites four bytes that must already exist; the string is not grown.
void PokeU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + i] = char((v >> (8 * i)) & 0xff);
}
void PokeF32(std::string& out, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PokeU32(out, at, v);
}

// Offsets count from the start of the file, not from the end of the header.
struct Chunk {
    uint32_t type;
    uint32_t offset, size;
};

// Checks all face indices before appending anything. The size is 36 header bytes, 24 per vertex,
// 20 per face and 8 more per vertex with texture coordinates: one textured triangle takes 36 + 72
// + 20 + 24 = 152 bytes.
bool PutGeometry(std::string& out, const QgfOutGeometry& g) {
    const uint32_t count = uint32_t(g.vertices.size());
    for (const QgfOutFace& f : g.faces)
        for (int32_t i : f.v)
            if (i < 0 || uint32_t(i) >= count) return false;
    out.append("amber-reach geom", 16);
    PutU32(out, count);
    PutU32(out, g.texCoords ? count : 0); // T = V: corners index the coordinates by vertex
    PutU32(out, uint32_t(g.faces.size()));
    PutU32(out, 0);
    PutU32(out, 0); // no opaque block
    for (const QgfOutVertex& v : g.vertices) {
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz}) PutF32(out, f);
    }
    for (const QgfOutFace& f : g.faces) {
        for (int32_t i : f.v) PutU32(out, uint32_t(i));
        PutU32(out, uint32_t(f.material));
        PutU32(out, 0);
    }
    if (g.texCoords)
        for (const QgfOutVertex& v : g.vertices) PutF32(out, v.u), PutF32(out, v.v);
    return true;
}

bool PutMaterials(std::string& out, const std::vector<QgfOutMaterial>& materials) {
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, uint32_t(materials.size()));
    for (const QgfOutMaterial& m : materials) {
        // Earlier records may already be in the output by now; EncodeQgf drops the whole string on
        // failure.
        if (m.texture.size() >= kTextureFieldEnd - kTextureField) return false;
        // Starts zero-filled, which ends the name and leaves every field not set below at zero.
        std::string record(kMaterialBytes, '\0');
        record[64] = m.standard ? 1 : 0;
        std::memcpy(&record[kTextureField], m.texture.data(), m.texture.size());
        PokeF32(record, 172, m.opacity);
        out += record;
    }
    return true;
}

void PutLight(std::string& out, const QgfOutLight& l) {
    std::string record(kLightBytes, '\0');
    PokeF32(record, 80, l.x);
    PokeF32(record, 84, l.y);
    PokeF32(record, 88, l.z);
    record[156] = char(l.r);
    record[157] = char(l.g);
    record[158] = char(l.b);
    PokeF32(record, 188, l.inner);
    PokeF32(record, 192, l.outer);
    out += record;
}

} // namespace

std::string EncodeQgf(const QgfOutModel& model) {
    if (model.geometries.size() > kMaxGeometries) return {};
    // The explicit length keeps the trailing zero, making 16 bytes; with the offset word the first
    // chunk starts at 20.
    std::string out("QGF amber-reach\0", 16);
    PutU32(out, 0); // chunk table offset, filled in at the end
    std::vector<Chunk> chunks;
    // Calls must come in pairs without nesting, because end always closes the most recently opened
    // chunk.
    auto begin = [&](uint32_t type) { chunks.push_back({type, uint32_t(out.size()), 0}); };
    auto end = [&] { chunks.back().size = uint32_t(out.size()) - chunks.back().offset; };

    if (!model.materials.empty()) {
        begin(kChunkMaterials);
        if (!PutMaterials(out, model.materials)) return {};
        end();
    }
    for (const QgfOutLight& l : model.lights) {
        begin(kChunkLight);
        PutLight(out, l);
        end();
    }
    for (const QgfOutGeometry& g : model.geometries) {
        begin(kChunkGeometry);
        if (!PutGeometry(out, g)) return {};
        end();
    }
    // Must run before the count is appended, while the output's size is still the table's
    // position. With one material and one textured triangle, the materials take 12 + 184 = 196
    // bytes from 20, the geometry 152 from 216, and the table starts at 368.
    PokeU32(out, 16, uint32_t(out.size()));
    PutU32(out, uint32_t(chunks.size()));
    for (const Chunk& c : chunks) {
        PutU32(out, c.type);
        PutU32(out, c.size); // the second word is free for writers: the chunk's length
        PutU32(out, c.offset);
    }
    return out;
}
