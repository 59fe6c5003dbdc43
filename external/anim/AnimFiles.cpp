// Readers of skinned ".qgf" and ".qaf" files from memory, with every count checked.
#include "external/anim/AnimFiles.h"

#include <cmath>
#include <cstring>

#include "foundation/ByteOrder.h"

namespace {

// Turns the bytes of a skinned model or an animation into in-memory arrays, refusing broken
// structure and repairing small faults such as zero rotations or bad weights. The two file parsers
// walk the bytes through a Reader, whose ok flag stays false after the first overrun, so a run of
// reads can be checked once at its end. ParseSkinnedQgf finds its chunks through the table, then
// takes the skeleton, the geometries and the skins in that order, since skins are checked against
// both others. ParseQaf needs the bone count of the skeleton the animation is for. A false return
// can leave the output partly filled. This function stands in when the caller passes no print
// function.
void NoPrint(const char*, ...) {}

// Bounds-checked little-endian reads from a byte range.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    // Once false it stays false: Seek does not set it back, so a spoiled reader cannot be reused
    // for another chunk.
    bool ok = true;

    // Allows at == size, which leaves a reader with nothing left to read. This keeps pos <= size,
    // and the subtraction size - pos in Has and Fits relies on that.
    bool Seek(size_t at) {
        if (at > size) return ok = false;
        pos = at;
        return true;
    }
    // Compares with what is left rather than adding to pos, because pos + bytes could wrap round
    // for a huge length read from a file.
    bool Has(size_t bytes) const { return ok && bytes <= size - pos; }
    // The next `bytes` bytes, or null (and the reader spoiled) when the range ends first.
    const uint8_t* Take(size_t bytes) {
        if (!Has(bytes)) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + pos;
        pos += bytes;
        return p;
    }
    // Gives 0 past the end, which looks like a real 0, so callers check ok before they rely on the
    // value.
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return p ? LeU32(p) : 0;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        const uint8_t* p = Take(4);
        const float f = p ? LeF32(p) : 0.0f;
        return std::isfinite(f) ? f : 0.0f; // a NaN in a file must not poison a whole pose
    }
    uint8_t U8() {
        const uint8_t* p = Take(1);
        return p ? *p : 0;
    }
    void Skip(size_t bytes) {
        if (!Has(bytes))
            ok = false;
        else
            pos += bytes;
    }
    // True when `count` records of `bytes` each fit in what is left.
    bool Fits(int64_t count, size_t bytes) const {
        // Dividing the remaining bytes avoids the overflow that count * bytes could have. With 100
        // bytes left and 12-byte records, 100 / 12 = 8, so 8 records pass and 9 do not. Negative
        // counts fail here too, which is what makes the later casts to size_t sound.
        return ok && count >= 0 && uint64_t(count) <= (size - pos) / bytes;
    }
    Vector3 Vec() {
        // Separate declarations fix the reading order x, y, z; as arguments of one function call
        // the reads could happen in any order.
        float x = F32(), y = F32(), z = F32();
        return {x, y, z};
    }
    Quaternion Quat() {
        float x = F32(), y = F32(), z = F32(), w = F32();
        return {x, y, z, w};
    }
};

// Unit length; the zero quaternion becomes the identity (and is reported by the caller).
bool NormaliseQuat(Quaternion& q) {
    // The length is tested before the division, so a zero quaternion cannot produce infinities.
    // For example (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len < 1e-6f) {
        q = {0, 0, 0, 1};
        return false;
    }
    q = q * (1.0f / len);
    return true;
}

// One entry of the chunk table; offset counts from the start of the file.
struct Chunk {
    uint32_t type;
    uint32_t offset;
};

bool ReadChunkTable(Reader& r, std::vector<Chunk>* chunks) {
    // The word at byte 16 holds the position of the table: a count, then 12 bytes per entry, of
    // which the middle word is not kept.
    if (!r.Seek(16)) return false;
    uint32_t tableAt = r.U32();
    if (!r.ok || !r.Seek(tableAt)) return false;
    int32_t count = r.I32();
    if (!r.Fits(count, 12)) return false;
    chunks->resize(size_t(count));
    for (Chunk& c : *chunks) {
        c.type = r.U32();
        r.U32();
        c.offset = r.U32();
    }
    return r.ok;
}

// Expects the reader at the start of a geometry chunk and an empty g. The counts come first, then
// an opaque block whose length is stored just before it, then vertices, faces and texture data.
// Each array is resized only after Fits has passed, so a corrupt count cannot cause a huge
// allocation.
bool ReadGeometry(Reader& r, SkinGeometry* g) {
    r.Skip(16);
    int32_t v = r.I32(), t = r.I32(), f = r.I32();
    r.U32();
    uint32_t opaque = r.U32();
    r.Skip(opaque);
    // 24 bytes are six floats, the position and the normal, stored interleaved.
    if (!r.Fits(v, 24)) return false;
    g->positions.resize(size_t(v));
    g->normals.resize(size_t(v));
    for (int i = 0; i < v; ++i) {
        g->positions[size_t(i)] = r.Vec();
        g->normals[size_t(i)] = r.Vec();
    }
    // 20 bytes are five words; the first four are kept and the fifth is dropped.
    if (!r.Fits(f, 20)) return false;
    g->faces.resize(size_t(f) * 4);
    for (int i = 0; i < f; ++i) {
        for (int k = 0; k < 4; ++k) g->faces[size_t(i) * 4 + size_t(k)] = r.I32();
        r.U32();
    }
    if (t < 0) return false;
    g->numTexVertices = t;
    if (t > 0) {
        if (!r.Fits(t, 8)) return false;
        g->texCoords.resize(size_t(t) * 2);
        for (float& c : g->texCoords) c = r.F32();
        // Separate texture faces are stored only when the two counts differ. When they are equal
        // texFaces stays empty, and a position index is then also within the texture coordinates.
        if (t != v) {
            if (!r.Fits(f, 12)) return false;
            g->texFaces.resize(size_t(f) * 3);
            for (int32_t& i : g->texFaces) i = r.I32();
        }
    }
    return r.ok;
}

// Every index of a face within its arrays; false names the first that is not.
bool CheckFaceIndices(const SkinGeometry& g) {
    int v = int(g.positions.size());
    // Only the first three of the four stored values per face are checked, so the fourth must not
    // be used as an index without a check of its own.
    for (int i = 0; i < g.FaceCount(); ++i)
        for (int k = 0; k < 3; ++k) {
            int32_t idx = g.faces[size_t(i) * 4 + size_t(k)];
            if (idx < 0 || idx >= v) return false;
            if (!g.texFaces.empty()) {
                int32_t t = g.texFaces[size_t(i) * 3 + size_t(k)];
                if (t < 0 || t >= g.numTexVertices) return false;
            }
        }
    return true;
}

void ReadMaterials(Reader& r, std::vector<std::string>* textures) {
    r.U32();
    r.U32();
    int32_t count = r.I32();
    // A bad count leaves the texture list as it was and does not fail the model.
    if (!r.Fits(count, kMaterialRecordBytes)) return;
    textures->clear();
    for (int i = 0; i < count; ++i) {
        // The record is read through a raw pointer; the Fits test above keeps the pointer within
        // the data.
        const uint8_t* rec = r.data + r.pos;
        char name[kMaterialRecordBytes - 74 + 1] = {};
        std::memcpy(name, rec + 74, kMaterialRecordBytes - 74 - 12); // the name field ends at 172
        // A record whose byte 64 is zero still adds an empty name, so the position in the list
        // stays equal to the material's number.
        textures->push_back(rec[64] ? std::string(name) : std::string());
        r.Skip(kMaterialRecordBytes);
    }
}

// Reads the skin records of one geometry and repairs what can be repaired.
bool ReadSkin(Reader& r, SkinGeometry* g, int boneCount, const char* fileName, AnimPrintf print) {
    int32_t count = r.I32();
    size_t v = g->positions.size();
    // Skin records carry no vertex number: record i belongs to vertex i, so the counts must match
    // exactly.
    if (count < 0 || size_t(count) != v) {
        print("Error: %s: skin has %d vertices, its geometry %d", fileName, count, int(v));
        return false;
    }
    if (!r.Fits(count, kSkinRecordBytes)) {
        print("Error: %s: skin runs past the end of the file", fileName);
        return false;
    }
    g->boneIndex.resize(v * kBoneSlots);
    g->boneWeight.resize(v * kBoneSlots);
    bool dropped = false, renormalised = false;
    for (size_t i = 0; i < v; ++i) {
        uint8_t* idx = &g->boneIndex[i * kBoneSlots];
        float* w = &g->boneWeight[i * kBoneSlots];
        for (int k = 0; k < kBoneSlots; ++k) idx[k] = r.U8();
        float sum = 0;
        for (int k = 0; k < kBoneSlots; ++k) {
            w[k] = r.F32();
            // Runs before the sum, so dropped weights do not count in it. An index outside the
            // skeleton with weight 0 is not reported, as it has no influence.
            if (w[k] != 0 && (idx[k] >= boneCount || w[k] < 0)) {
                w[k] = 0;
                dropped = true;
            }
            // Unused slots point at bone 0, so that no stray index stays in the array, nor a 0xFF
            // that would be mistaken for the root marker.
            if (w[k] == 0) idx[k] = 0;
            sum += w[k];
        }
        // Tested before the division below, which would otherwise divide by zero or nearly so.
        if (sum <= 1e-6f) {
            idx[0] = 0xFF; // the root, resolved by the caller
            w[0] = 1;
            for (int k = 1; k < kBoneSlots; ++k) w[k] = 0;
        } else if (std::fabs(sum - 1) > 0.001f) {
            // Weights 0.5, 0.25 and a dropped 0.25 sum to 0.75 and become about 0.667 and 0.333.
            // Sums within 0.001 of 1 are left as they are.
            for (int k = 0; k < kBoneSlots; ++k) w[k] /= sum;
            renormalised = true;
        }
    }
    if (dropped) print("Warning: %s: bone weights outside the skeleton dropped", fileName);
    if (renormalised) print("Warning: %s: bone weights not summing to 1 rescaled", fileName);
    return r.ok;
}

} // namespace

// Reads the bones, requires exactly one root and a hierarchy without cycles, and fills order so
// that each parent comes before its children. data must point at the skeleton chunk itself, not at
// the start of the file.
bool ParseSkeleton(const uint8_t* data, size_t size, const char* fileName, AnimPrintf print,
                   std::vector<SkinBone>* bones, std::vector<int>* order, int* root) {
    if (!print) print = NoPrint;
    Reader r{data, size};
    r.U32();
    r.U32();
    int32_t count = r.I32();
    if (count < 1 || count > kMaxBones) {
        print("Error: %s: bone count %d outside 1..%d", fileName, count, kMaxBones);
        return false;
    }
    if (!r.Fits(count, kBoneRecordBytes)) {
        print("Error: %s: skeleton runs past the end of the file", fileName);
        return false;
    }
    bones->resize(size_t(count));
    bool zeroRotation = false;
    *root = -1;
    for (int i = 0; i < count; ++i) {
        SkinBone& b = (*bones)[size_t(i)];
        // Takes 31 bytes of the 32-byte field and ends the string itself, because the file may
        // fill the field without a terminator.
        std::memcpy(b.name, r.data + r.pos, 31);
        b.name[31] = 0;
        r.Skip(32);
        b.parent = r.I32();
        b.rot = r.Quat();
        b.pos = r.Vec();
        if (!NormaliseQuat(b.rot)) zeroRotation = true;
        // Must be checked before the walk up the hierarchy below, which uses parent as an index.
        if (b.parent < -1 || b.parent >= count) {
            print("Error: %s: bone %d has parent %d outside the skeleton", fileName, i, b.parent);
            return false;
        }
        if (b.parent == -1) {
            if (*root >= 0) {
                print("Error: %s: bones %d and %d are both roots", fileName, *root, i);
                return false;
            }
            *root = i;
        }
    }
    if (*root < 0) {
        print("Error: %s: skeleton has no root bone", fileName);
        return false;
    }
    if (zeroRotation) print("Warning: %s: zero bone rotation taken as none", fileName);
    // Depth of each bone by walking up; more steps than bones means a cycle.
    std::vector<int> depth(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        int steps = 0;
        // A valid chain has at most count - 1 steps. A bone that is its own parent passes the
        // range check and is caught here.
        for (int p = (*bones)[size_t(i)].parent; p >= 0; p = (*bones)[size_t(p)].parent)
            if (++steps > count) {
                print("Error: %s: bone hierarchy has a cycle through bone %d", fileName, i);
                return false;
            }
        depth[size_t(i)] = steps;
    }
    order->clear();
    // Collects the bones one depth at a time. Parents {1, -1, 0} give depths 1, 0, 2 and the order
    // 1, 0, 2. Every depth is below count after the cycle check, so the loop ends.
    for (int d = 0; int(order->size()) < count; ++d)
        for (int i = 0; i < count; ++i)
            if (depth[size_t(i)] == d) order->push_back(i);
    return true;
}

// Goes over the chunk table three times, so the chunks may stand in any order in the file. out
// should be empty on entry, because geometries are appended and the index of a new one is taken
// from the list's size.
bool ParseSkinnedQgf(const uint8_t* data, size_t size, const char* fileName, AnimPrintf print,
                     SkinnedModelFile* out) {
    if (!print) print = NoPrint;
    Reader r{data, size};
    std::vector<Chunk> chunks;
    if (!ReadChunkTable(r, &chunks)) {
        print("Error: %s: bad chunk table", fileName);
        return false;
    }
    bool haveSkeleton = false;
    for (const Chunk& c : chunks) {
        // A fresh reader per chunk keeps an overrun in one chunk from spoiling the next. Here a
        // chunk whose offset lies past the end is passed over; in the geometry loop it is an
        // error.
        Reader cr{data, size};
        if (!cr.Seek(c.offset)) continue;
        if (c.type == kChunkMaterials) ReadMaterials(cr, &out->textures);
        if (c.type == kChunkModelInfo) {
            float s = cr.F32();
            // A missing, negative, zero or non-finite scale becomes 1; F32 has already turned a
            // non-finite value into 0.
            out->scale = cr.ok && s > 0 ? s : 1.0f;
        }
        if (c.type == kChunkSkeleton) {
            if (haveSkeleton) {
                print("Error: %s: more than one skeleton", fileName);
                return false;
            }
            // Seek has already accepted the offset, so size - c.offset cannot wrap.
            if (!ParseSkeleton(data + c.offset, size - c.offset, fileName, print, &out->bones, &out->order,
                               &out->root))
                return false;
            haveSkeleton = true;
        }
    }
    if (!haveSkeleton) {
        print("Error: %s: no skeleton", fileName);
        return false;
    }
    for (const Chunk& c : chunks) {
        if (c.type != kChunkGeometry) continue;
        // Geometries past the 512th are dropped without a message, but a skin that names one of
        // them fails the whole model below.
        if (out->geoms.size() >= 512) break;
        Reader cr{data, size};
        SkinGeometry g;
        if (!cr.Seek(c.offset) || !ReadGeometry(cr, &g)) {
            print("Error: %s: geometry %d runs past the end of the file", fileName, int(out->geoms.size()));
            return false;
        }
        if (!CheckFaceIndices(g)) {
            print("Error: %s: geometry %d has face indices outside its arrays", fileName,
                  int(out->geoms.size()));
            return false;
        }
        out->geoms.push_back(std::move(g));
    }
    if (out->geoms.empty()) {
        print("Error: %s: no geometry", fileName);
        return false;
    }
    int boneCount = int(out->bones.size());
    for (const Chunk& c : chunks) {
        if (c.type != kChunkSkin) continue;
        Reader cr{data, size};
        if (!cr.Seek(c.offset)) continue;
        cr.U32();
        int32_t geom = cr.I32();
        // The number counts geometry chunks in table order, starting at 0.
        if (!cr.ok || geom < 0 || geom >= int(out->geoms.size())) {
            print("Error: %s: skin for geometry %d which is not there", fileName, geom);
            return false;
        }
        if (!ReadSkin(cr, &out->geoms[size_t(geom)], boneCount, fileName, print)) return false;
    }
    // Unskinned geometries and weightless vertices follow the root.
    for (SkinGeometry& g : out->geoms) {
        // An empty index array means that no skin chunk filled this geometry. Each vertex gets the
        // root marker with full weight in its first slot, the same form ReadSkin gives a
        // weightless vertex.
        if (g.boneIndex.empty()) {
            g.boneIndex.assign(g.positions.size() * kBoneSlots, 0);
            g.boneWeight.assign(g.positions.size() * kBoneSlots, 0.0f);
            for (size_t i = 0; i < g.positions.size(); ++i) {
                g.boneIndex[i * kBoneSlots] = 0xFF;
                g.boneWeight[i * kBoneSlots] = 1;
            }
        }
        // Replaces the markers of both kinds, and must come after all skins are read.
        for (uint8_t& idx : g.boneIndex)
            if (idx == 0xFF) idx = uint8_t(out->root);
    }
    return true;
}

// Reads the header, then for each bone a key count followed by its keys. The tracks come in the
// skeleton's bone order and carry no names, so the bone count is the only match made with the
// skeleton.
bool ParseQaf(const uint8_t* data, size_t size, const char* fileName, int boneCount, AnimPrintf print,
              AnimFile* out) {
    if (!print) print = NoPrint;
    Reader r{data, size};
    // The size is tested first, so that memcmp and the header reads stay inside the data.
    if (size < size_t(kQafHeaderBytes) || std::memcmp(data, "QAF1", 4) != 0) {
        print("Error: %s: not an animation file", fileName);
        return false;
    }
    r.Skip(4);
    for (int& h : out->header) h = r.I32();
    if (out->header[1] != boneCount) {
        print("Error: %s: %d bones, the skeleton has %d", fileName, out->header[1], boneCount);
        return false;
    }
    if (out->header[3] < 1) {
        print("Warning: %s: time scale %d taken as 1", fileName, out->header[3]);
        // The corrected value is written back into the header, so users of out do not meet a scale
        // below 1.
        out->header[3] = 1;
    }
    // Equal first and last frames pass: an animation of a single frame is valid.
    if (out->header[4] > out->header[5]) {
        print("Error: %s: first frame %d after last frame %d", fileName, out->header[4], out->header[5]);
        return false;
    }
    int64_t total = 0;
    bool zeroRotation = false;
    out->tracks.assign(size_t(boneCount), {});
    for (int b = 0; b < boneCount; ++b) {
        int32_t k = r.I32();
        // A count of 0 passes and leaves the bone's track empty, so code that uses the tracks must
        // allow for that.
        if (!r.Fits(k, kQafKeyBytes)) {
            print("Error: %s: keys of bone %d run past the end of the file", fileName, b);
            return false;
        }
        std::vector<AnimKey>& track = out->tracks[size_t(b)];
        track.resize(size_t(k));
        for (int i = 0; i < k; ++i) {
            AnimKey& key = track[size_t(i)];
            key.frame = r.I32();
            key.rot = r.Quat();
            key.pos = r.Vec();
            if (!NormaliseQuat(key.rot)) zeroRotation = true;
            // Equal frames are refused as well, so the distance between neighbouring keys is never
            // zero. Frames 0, 5, 5 fail at the third key. The frames are not compared with the
            // header's first and last frame.
            if (i > 0 && key.frame <= track[size_t(i) - 1].frame) {
                print("Error: %s: keys of bone %d not in increasing frame order", fileName, b);
                return false;
            }
        }
        total += k;
    }
    // The sum is kept in 64 bits, so many large tracks cannot wrap round to the header's number.
    if (total != out->header[2]) {
        print("Error: %s: %lld keys, the header says %d", fileName, (long long)total, out->header[2]);
        return false;
    }
    // Bytes left over only give a warning; the animation is still accepted.
    if (r.pos != size) print("Warning: %s: %d bytes after the last key", fileName, int(size - r.pos));
    if (zeroRotation) print("Warning: %s: zero key rotation taken as none", fileName);
    return r.ok;
}
