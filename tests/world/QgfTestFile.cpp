// Writer of the QGF test fixtures.
#include "QgfTestFile.h"

#include <cstring>

// Turns a model description into one byte string: a 20-byte header, the chunks back to back, then
// a table holding each chunk's type and offset. Every number passes through PutI32, which emits
// the low byte first whatever the host's byte order; floats go in as their bit patterns. Build
// records offsets in mutable members while appending, and PokeI32 overwrites a value at such an
// offset. The two shape helpers supply ready geometry for Build to write.
void PutI32(std::string& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(char(u >> (8 * i)));
}

void PutF32(std::string& out, float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    PutI32(out, int32_t(u));
}

// The four bytes are swapped in place, so later offsets stay valid. The offset must leave four
// bytes before the end, or the string grows.
void PokeI32(std::string& bytes, size_t offset, int32_t v) {
    std::string four;
    PutI32(four, v);
    bytes.replace(offset, 4, four);
}

std::string TestQgf::Build() const {
    std::string out(16, 'Q');
    PutI32(out, 0); // table offset, patched below
    struct Entry {
        uint32_t type;
        size_t offset;
    };
    std::vector<Entry> entries;
    geometryOffsets.clear();
    lightOffsets.clear();

    for (const TestGeometry& g : geometries) {
        geometryOffsets.push_back(out.size());
        entries.push_back({0xCCCC0000u, out.size()});
        out.append(16, 'g');
        PutI32(out, int32_t(g.vertices.size()));
        PutI32(out, int32_t(g.texCoords.size()));
        PutI32(out, int32_t(g.faces.size()));
        PutI32(out, 0);
        // The filler of this length sits before the vertices, which therefore start 36 +
        // opaqueLength bytes into the chunk.
        PutI32(out, g.opaqueLength);
        out.append(size_t(g.opaqueLength), 'o');
        for (const auto& v : g.vertices)
            for (float f : v) PutF32(out, f);
        for (const auto& f : g.faces) {
            for (int i : f) PutI32(out, i);
            PutI32(out, 0);
        }
        for (const auto& t : g.texCoords) PutF32(out, t[0]), PutF32(out, t[1]);
        if (!g.texCoords.empty() && g.texCoords.size() != g.vertices.size())
            for (const auto& t : g.texFaces)
                for (int i : t) PutI32(out, i);
    }
    if (materialChunk) {
        materialOffset = out.size();
        entries.push_back({0xCCCC0006u, out.size()});
        PutI32(out, 0), PutI32(out, 0), PutI32(out, int32_t(materials.size()));
        for (const TestMaterial& m : materials) {
            std::string record(184, '\0');
            record[64] = m.standard ? 1 : 0;
            if (m.terminated) {
                // The zeroed record supplies the terminator. Names must stay below 98 bytes, since
                // the opacity overwrites bytes 172 to 175.
                memcpy(&record[74], m.texture.data(), m.texture.size());
            } else {
                for (size_t i = 74; i < 184; ++i) record[i] = 'x';
            }
            std::string opacity;
            PutF32(opacity, m.opacity);
            // Left out for an unterminated name, because 1.0f contains zero bytes that would end
            // it.
            if (m.terminated) record.replace(172, 4, opacity);
            out += record;
        }
    }
    for (const TestLight& l : lights) {
        lightOffsets.push_back(out.size());
        entries.push_back({0xCCCC0009u, out.size()});
        std::string record(200, '\0');
        std::string f;
        PutF32(f, l.x), PutF32(f, l.y), PutF32(f, l.z);
        record.replace(80, 12, f);
        record[156] = char(l.r), record[157] = char(l.g), record[158] = char(l.b);
        f.clear();
        PutF32(f, l.inner), PutF32(f, l.outer);
        record.replace(188, 8, f);
        out += record;
    }
    if (auxiliaryRecords > 0) {
        entries.push_back({0xCCCC0004u, out.size()});
        PutI32(out, 0), PutI32(out, 0), PutI32(out, auxiliaryRecords);
        out.append(size_t(auxiliaryRecords) * 64, 'a');
    }
    entries.push_back({0x12345678u, 0}); // an unknown chunk is ignored
    tableOffset = out.size();
    // The table's position is known only once all chunks are appended.
    PokeI32(out, 16, int32_t(tableOffset));
    PutI32(out, int32_t(entries.size()));
    for (const Entry& e : entries) {
        PutI32(out, int32_t(e.type));
        PutI32(out, 7);
        PutI32(out, int32_t(e.offset));
    }
    return out;
}

TestGeometry QuadGeometry(float x0, float y0, float size, int material) {
    TestGeometry g;
    g.vertices = {{x0, y0, 0, 0, 0, 1},
                  {x0 + size, y0, 0, 0, 0, 1},
                  {x0, y0 + size, 0, 0, 0, 1},
                  {x0 + size, y0 + size, 0, 0, 0, 1}};
    // Both faces run counter-clockwise seen from +z, agreeing with the vertex normals.
    g.faces = {{0, 1, 2, material}, {2, 1, 3, material}};
    g.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    return g;
}

TestGeometry BoxGeometry(float sx, float sy, float sz, int material) {
    TestGeometry g;
    const float hx = sx / 2, hy = sy / 2, hz = sz / 2;
    // Bits 0, 1 and 2 of i choose the x, y and z sides: i = 5 gives (hx, -hy, hz).
    for (int i = 0; i < 8; ++i)
        g.vertices.push_back({i & 1 ? hx : -hx, i & 2 ? hy : -hy, i & 4 ? hz : -hz, 0, 0, 1});
    // Two triangles per side, wound outward.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        g.faces.push_back({q[0], q[1], q[2], material});
        // Splits the quad along its q[0]-q[2] diagonal: {4, 5, 7, 6} becomes 4, 5, 7 and 4, 7, 6.
        g.faces.push_back({q[0], q[2], q[3], material});
    }
    // One pair per vertex, so Build writes no separate texture indices.
    for (int i = 0; i < 8; ++i) g.texCoords.push_back({float(i & 1), float((i >> 1) & 1)});
    return g;
}
