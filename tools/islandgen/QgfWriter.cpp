// Encodes QGF geometry files: a 20-byte header, the chunk data, then the chunk table.
#include "tools/islandgen/QgfWriter.h"

#include <cstring>

#include "foundation/ByteOrder.h"

namespace {

// Turns a model held in memory into one byte string, with an empty string as the only sign of
// failure. EncodeQgf appends materials, then lights, then geometries, and the Put helpers add
// their bytes to that same string, so each recorded offset counts from the start of the file. The
// table's place is known only once the last chunk is in, so the header gets it at the end.
constexpr uint32_t kChunkGeometry = 0xCCCC0000u;
constexpr uint32_t kChunkMaterials = 0xCCCC0006u;
constexpr uint32_t kChunkLight = 0xCCCC0009u;
constexpr size_t kMaterialBytes = 184;
constexpr size_t kLightBytes = 200;
constexpr size_t kTextureField = 74, kTextureFieldEnd = 172;
constexpr size_t kMaxGeometries = 512;

struct Chunk {
    uint32_t type;
    uint32_t offset, size;
};

// Corner indices are checked before anything is appended: a negative one, or one equal to the
// vertex count, rejects the geometry and with it the whole model.
bool PutGeometry(std::string& out, const QgfOutGeometry& g) {
    const uint32_t count = uint32_t(g.vertices.size());
    for (const QgfOutFace& f : g.faces)
        for (int32_t i : f.v)
            if (i < 0 || uint32_t(i) >= count) return false;
    out.append("amber-reach geom", 16);
    AppendLeU32(out, count);
    AppendLeU32(out, g.texCoords ? count : 0); // T = V: corners index the coordinates by vertex
    AppendLeU32(out, uint32_t(g.faces.size()));
    AppendLeU32(out, 0);
    AppendLeU32(out, 0); // no opaque block
    for (const QgfOutVertex& v : g.vertices) {
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz}) AppendLeF32(out, f);
    }
    for (const QgfOutFace& f : g.faces) {
        for (int32_t i : f.v) AppendLeU32(out, uint32_t(i));
        AppendLeU32(out, uint32_t(f.material));
        AppendLeU32(out, 0);
    }
    if (g.texCoords)
        for (const QgfOutVertex& v : g.vertices) AppendLeF32(out, v.u), AppendLeF32(out, v.v);
    return true;
}

bool PutMaterials(std::string& out, const std::vector<QgfOutMaterial>& materials) {
    AppendLeU32(out, 0);
    AppendLeU32(out, 0);
    AppendLeU32(out, uint32_t(materials.size()));
    for (const QgfOutMaterial& m : materials) {
        // The field holds 172 - 74 = 98 bytes, so a name may have at most 97. The record's zero
        // fill then ends it, and it cannot run into the opacity at 172.
        if (m.texture.size() >= kTextureFieldEnd - kTextureField) return false;
        std::string record(kMaterialBytes, '\0');
        record[64] = m.standard ? 1 : 0;
        std::memcpy(&record[kTextureField], m.texture.data(), m.texture.size());
        PutLeF32(reinterpret_cast<unsigned char*>(&record[172]), m.opacity);
        out += record;
    }
    return true;
}

void PutLight(std::string& out, const QgfOutLight& l) {
    std::string record(kLightBytes, '\0');
    unsigned char* fields = reinterpret_cast<unsigned char*>(record.data());
    PutLeF32(fields + 80, l.x);
    PutLeF32(fields + 84, l.y);
    PutLeF32(fields + 88, l.z);
    record[156] = char(l.r);
    record[157] = char(l.g);
    record[158] = char(l.b);
    PutLeF32(fields + 188, l.inner);
    PutLeF32(fields + 192, l.outer);
    out += record;
}

} // namespace

std::string EncodeQgf(const QgfOutModel& model) {
    if (model.geometries.size() > kMaxGeometries) return {};
    // The explicit length keeps the trailing zero: 15 characters and the zero make 16 bytes, which
    // puts the table offset at byte 16.
    std::string out("QGF amber-reach\0", 16);
    AppendLeU32(out, 0); // chunk table offset, filled in at the end
    std::vector<Chunk> chunks;
    auto begin = [&](uint32_t type) { chunks.push_back({type, uint32_t(out.size()), 0}); };
    // A chunk's size is how far the string has grown since its begin, so each begin needs its end
    // before the next one starts.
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
    // This must come before the count is appended, because the offset points at the count. A model
    // with no chunks stores 20 here and comes out 24 bytes long, never empty.
    PutLeU32(reinterpret_cast<unsigned char*>(&out[16]), uint32_t(out.size()));
    AppendLeU32(out, uint32_t(chunks.size()));
    for (const Chunk& c : chunks) {
        AppendLeU32(out, c.type);
        AppendLeU32(out, c.size); // the second word is free for writers: the chunk's length
        AppendLeU32(out, c.offset);
    }
    return out;
}
