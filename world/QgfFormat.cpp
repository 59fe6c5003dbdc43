// Parser of QGF geometry files: every count and offset is checked against the file's bytes.
#include "world/QgfFormat.h"

#include <cstring>

#include "foundation/ByteOrder.h"

namespace {

// The bytes [offset, offset + count * width) lie inside the file (no overflow).
bool Fits(size_t size, uint64_t offset, uint64_t count, uint64_t width) {
    // This test keeps size - offset from wrapping, and dividing avoids a product that could
    // overflow. With size 100, offset 40 and width 12, up to 60 / 12 = 5 records fit. The width
    // must not be zero.
    if (offset > size) return false;
    return count <= (size - offset) / width;
}

// Shared by the chunk readers. It owns nothing, and Report only records a problem: whether parsing
// goes on is decided by the caller.
struct Reader {
    const uint8_t* data;
    size_t size;
    QgfParseResult* result;
    void Report(QgfProblem p) { result->problems.push_back(p); }
};

// A 12-byte header whose third integer counts records of `width` bytes; false when it or its
// records leave the file.
bool ReadRecords(Reader& r, uint32_t offset, size_t width, std::vector<const uint8_t*>& records) {
    if (!Fits(r.size, offset, 1, kQgfListHeaderBytes)) return false;
    const int32_t count = LeI32(r.data + offset + 8);
    // The sum is taken in 64 bits, because a 32-bit offset near its limit would wrap.
    const uint64_t first = uint64_t(offset) + kQgfListHeaderBytes;
    if (count < 0 || !Fits(r.size, first, uint64_t(count), width)) return false;
    records.clear();
    // The records point into the file's bytes, so they are valid only as long as data is; the
    // callers copy what they keep.
    for (int32_t i = 0; i < count; ++i) records.push_back(r.data + first + uint64_t(i) * width);
    return true;
}

void ReadMaterials(Reader& r, uint32_t offset, OrbStaticModel* model) {
    std::vector<const uint8_t*> records;
    // A list that does not fit is reported before the clear below, so materials from an earlier
    // list stay in the model.
    if (!ReadRecords(r, offset, kQgfMaterialBytes, records)) return r.Report(QgfProblem::BadListHeader);
    model->materials.clear(); // a later list replaces an earlier one
    for (const uint8_t* p : records) {
        QgfMaterial m;
        memcpy(m.record, p, kQgfMaterialBytes);
        // An unterminated name is reported, but the material is still added, so the later ones
        // keep their positions in the list.
        if (m.IsStandard() && !m.TextureNameTerminated()) r.Report(QgfProblem::UnterminatedName);
        model->materials.push_back(m);
    }
}

void ReadAuxiliary(Reader& r, uint32_t offset, OrbStaticModel* model) {
    std::vector<const uint8_t*> records;
    if (!ReadRecords(r, offset, kQgfAuxiliaryBytes, records)) return r.Report(QgfProblem::BadListHeader);
    model->auxiliary.clear();
    for (const uint8_t* p : records) model->auxiliary.emplace_back(p, p + kQgfAuxiliaryBytes);
}

void ReadLight(Reader& r, uint32_t offset, OrbStaticModel* model) {
    if (!Fits(r.size, offset, 1, kQgfLightBytes)) return r.Report(QgfProblem::BadLight);
    QgfLight light;
    memcpy(light.record, r.data + offset, kQgfLightBytes);
    // A light chunk holds one light and adds to the list, whereas material and auxiliary lists
    // replace the earlier one.
    model->lights.push_back(light);
}

// One geometry chunk; false (with the problem reported) when it leaves the file or indexes
// outside its own arrays.
bool ReadGeometry(Reader& r, uint32_t offset, QgfGeometry& g) {
    // The comma expression reports the problem and then yields false.
    if (!Fits(r.size, offset, 1, kQgfGeometryHeaderBytes)) return r.Report(QgfProblem::BadGeometry), false;
    const uint8_t* h = r.data + offset;
    memcpy(g.header, h, kQgfGeometryHeaderBytes);
    g.vertexCount = LeI32(h + 16);
    g.texCoordCount = LeI32(h + 20);
    g.faceCount = LeI32(h + 24);
    const int32_t opaqueLength = LeI32(h + 32);
    const int32_t v = g.vertexCount, t = g.texCoordCount, f = g.faceCount;
    // Negative counts must be refused before the casts to unsigned types below, which would turn
    // them into huge sizes.
    if (v < 0 || t < 0 || f < 0 || opaqueLength < 0) return r.Report(QgfProblem::BadGeometry), false;
    // A separate index block exists only when the number of texture coordinates is neither zero
    // nor the number of vertices: 4 vertices with 6 coordinates have one, 4 with 4 do not.
    const bool texFaces = t != 0 && t != v;

    uint64_t at = uint64_t(offset) + kQgfGeometryHeaderBytes;
    // Claims the next block and moves on only if it fits, so at never passes the end of the file.
    auto take = [&](uint64_t count, uint64_t width, const uint8_t** where) {
        if (!Fits(r.size, at, count, width)) return false;
        *where = r.data + at;
        at += count * width;
        return true;
    };
    const uint8_t *opaque, *vertices, *faces, *texCoords = nullptr, *texFaceData = nullptr;
    // The blocks follow one another without gaps, so the order of these calls is the file's
    // layout. All of them are claimed before anything is allocated, which bounds the sizes below
    // by the bytes really present.
    if (!take(uint64_t(opaqueLength), 1, &opaque) || !take(uint64_t(v), kQgfVertexBytes, &vertices) ||
        !take(uint64_t(f), kQgfFaceBytes, &faces) ||
        (t != 0 && !take(uint64_t(t), kQgfTexCoordBytes, &texCoords)) ||
        (texFaces && !take(uint64_t(f), kQgfTexFaceBytes, &texFaceData)))
        return r.Report(QgfProblem::BadGeometry), false;

    g.opaque.assign(opaque, opaque + opaqueLength);
    g.vertices.resize(size_t(v));
    for (int32_t i = 0; i < v; ++i) {
        const uint8_t* p = vertices + size_t(i) * kQgfVertexBytes;
        g.vertices[size_t(i)] = {LeF32(p),      LeF32(p + 4),  LeF32(p + 8),
                                 LeF32(p + 12), LeF32(p + 16), LeF32(p + 20)};
    }
    g.faces.resize(size_t(f));
    for (int32_t i = 0; i < f; ++i) {
        const uint8_t* p = faces + size_t(i) * kQgfFaceBytes;
        QgfFace& face = g.faces[size_t(i)];
        for (int k = 0; k < 3; ++k) {
            face.v[k] = LeI32(p + 4 * k);
            // Every stored vertex index is thus within g.vertices; with no vertices, any face
            // fails.
            if (face.v[k] < 0 || face.v[k] >= v) return r.Report(QgfProblem::BadFaceIndex), false;
        }
        face.material = LeI32(p + 12);
        face.unused = LeI32(p + 16);
    }
    g.texCoords.resize(size_t(t));
    for (int32_t i = 0; i < t; ++i) {
        const uint8_t* p = texCoords + size_t(i) * kQgfTexCoordBytes;
        g.texCoords[size_t(i)] = {LeF32(p), LeF32(p + 4)};
    }
    if (texFaces) {
        g.texFaces.resize(size_t(f));
        for (int32_t i = 0; i < f; ++i) {
            const uint8_t* p = texFaceData + size_t(i) * kQgfTexFaceBytes;
            for (int k = 0; k < 3; ++k) {
                // These indices refer to g.texCoords and are checked against its count, not
                // against the vertices.
                g.texFaces[size_t(i)].t[k] = LeI32(p + 4 * k);
                if (g.texFaces[size_t(i)].t[k] < 0 || g.texFaces[size_t(i)].t[k] >= t)
                    return r.Report(QgfProblem::BadFaceIndex), false;
            }
        }
    }
    return true;
}

} // namespace

float QgfMaterial::Opacity() const {
    return LeF32(record + kQgfMaterialOpacityOffset);
}

bool QgfMaterial::TextureNameTerminated() const {
    // The search stops at the end of the name field, so a zero byte further on in the record does
    // not count.
    return memchr(record + kQgfMaterialTextureOffset, 0, kQgfMaterialTextureBytes) != nullptr;
}

std::string QgfMaterial::TextureName() const {
    // Without a terminator the string constructor would read past the field, so the name comes
    // back empty.
    if (!TextureNameTerminated()) return {};
    return std::string(reinterpret_cast<const char*>(record + kQgfMaterialTextureOffset));
}

float QgfLight::X() const {
    return LeF32(record + kQgfLightPositionOffset);
}
float QgfLight::Y() const {
    return LeF32(record + kQgfLightPositionOffset + 4);
}
float QgfLight::Z() const {
    return LeF32(record + kQgfLightPositionOffset + 8);
}
float QgfLight::InnerRange() const {
    return LeF32(record + kQgfLightInnerOffset);
}
float QgfLight::OuterRange() const {
    return LeF32(record + kQgfLightOuterOffset);
}

// Every early return leaves result.ok unset, so the caller must check it before using the model.
QgfParseResult ParseQgf(const uint8_t* data, size_t size, OrbStaticModel* model) {
    QgfParseResult result;
    Reader r{data, size, &result};
    *model = OrbStaticModel{};
    if (size < size_t(kQgfHeaderBytes)) return r.Report(QgfProblem::ShortHeader), result;
    const uint32_t tableOffset = LeU32(data + 16);
    if (!Fits(size, tableOffset, 1, 4)) return r.Report(QgfProblem::ShortHeader), result;
    const uint32_t chunkCount = LeU32(data + tableOffset);
    // The whole table is checked once here, so both loops can read entries without further tests.
    if (!Fits(size, uint64_t(tableOffset) + 4, chunkCount, kQgfChunkEntryBytes))
        return r.Report(QgfProblem::ShortHeader), result;
    const uint8_t* table = data + tableOffset + 4;

    // First pass: materials, lights and auxiliary data. Problems here are reported but do not stop
    // the parse, and ok can still become true.
    for (uint32_t i = 0; i < chunkCount; ++i) {
        const uint8_t* e = table + size_t(i) * kQgfChunkEntryBytes;
        const uint32_t type = LeU32(e), offset = LeU32(e + 8);
        if (type == kQgfChunkMaterials)
            ReadMaterials(r, offset, model);
        else if (type == kQgfChunkLight)
            ReadLight(r, offset, model);
        else if (type == kQgfChunkAuxiliary)
            ReadAuxiliary(r, offset, model);
    }
    // Second pass: geometries only, so a bad one that ends the parse comes after all other chunks
    // have been read.
    for (uint32_t i = 0; i < chunkCount; ++i) {
        const uint8_t* e = table + size_t(i) * kQgfChunkEntryBytes;
        if (LeU32(e) != kQgfChunkGeometry) continue;
        // Geometries beyond the limit are dropped with a report, and the result still counts as
        // ok.
        if (int(model->geometries.size()) == kQgfMaxGeometries) {
            r.Report(QgfProblem::TooManyGeometries);
            break;
        }
        // The entry is added before it is filled, so after a failure the last geometry in the
        // model may be incomplete.
        model->geometries.emplace_back();
        if (!ReadGeometry(r, LeU32(e + 8), model->geometries.back())) return result;
    }
    result.ok = true;
    return result;
}
