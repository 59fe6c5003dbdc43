// Writers of small skinned models and animations for the animation tests.
#include "tests/anim/AnimTestFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Builds small skinned models in memory and encodes them as the byte files that the animation
// tests read. TwoBoneArm, ChainModel and FacingSquare fill a TestModel; WriteTestQgf encodes its
// mesh, bones and weights, WriteTestQaf its key tracks, and WriteBytes puts either result on disk.
// Both writers append to an Out, whose numbers go in low byte first. File offsets are simply the
// buffer's size at that moment, so a chunk must be registered before its first byte is added.
struct Out {
    std::vector<uint8_t> b;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int v) { U32(uint32_t(v)); }
    void F(float f) {
        uint32_t u;
        // The float's bits are copied, not converted, so that U32 can write them in its own byte
        // order.
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Zeros(int n) { b.insert(b.end(), size_t(n), 0); }
    void Name(const std::string& s, int width) {
        // Cut to width - 1 so that at least one zero ends the name: "upper" in 32 bytes is 5
        // letters and 27 zeros.
        std::string t = s.substr(0, size_t(width - 1));
        b.insert(b.end(), t.begin(), t.end());
        Zeros(width - int(t.size()));
    }
};

} // namespace

std::vector<uint8_t> WriteTestQgf(const TestModel& m) {
    Out o;
    o.Zeros(16);
    o.U32(0); // table offset, patched below
    struct Entry {
        uint32_t type, offset;
    };
    std::vector<Entry> chunks;
    // The arrays are flat: three floats per position, three indices per face, two floats per
    // texture coordinate. The normals must be as many as the positions, since both are read by the
    // same index.
    int v = int(m.positions.size() / 3), f = int(m.faces.size() / 3), t = int(m.uv.size() / 2);
    chunks.push_back({0xCCCC0000u, uint32_t(o.b.size())});
    o.Zeros(16);
    o.I32(v);
    o.I32(t);
    o.I32(f);
    o.I32(0);
    o.I32(0);
    for (int i = 0; i < v; ++i) {
        for (int k = 0; k < 3; ++k) o.F(m.positions[size_t(i * 3 + k)]);
        for (int k = 0; k < 3; ++k) o.F(m.normals[size_t(i * 3 + k)]);
    }
    for (int i = 0; i < f; ++i) {
        for (int k = 0; k < 3; ++k) o.I32(m.faces[size_t(i * 3 + k)]);
        o.I32(0);
        o.I32(0);
    }
    for (float c : m.uv) o.F(c);
    if (!m.texture.empty()) {
        chunks.push_back({0xCCCC0006u, uint32_t(o.b.size())});
        o.I32(0);
        o.I32(0);
        o.I32(1);
        // Kept as an index because growing the vector may move its storage.
        size_t rec = o.b.size();
        o.Zeros(184);
        o.b[rec + 64] = 1;
        // At most 97 bytes are copied, ending at 171 of the 184 zeroed ones, so the name stays
        // zero-terminated.
        std::memcpy(&o.b[rec + 74], m.texture.c_str(), std::min<size_t>(m.texture.size(), 97));
    }
    chunks.push_back({0xCCCC0100u, uint32_t(o.b.size())});
    o.I32(1);
    o.I32(0);
    o.I32(int(m.bones.size()));
    for (const TestBone& b : m.bones) {
        o.Name(b.name, 32);
        o.I32(b.parent);
        for (float c : b.rot) o.F(c);
        for (float c : b.pos) o.F(c);
    }
    if (!m.skin.empty()) {
        chunks.push_back({0xCCCC0101u, uint32_t(o.b.size())});
        o.I32(1);
        o.I32(0);
        // A skinVertexCount of 0 or more replaces the real count, so a test can write a count that
        // disagrees with the records after it.
        o.I32(m.skinVertexCount >= 0 ? m.skinVertexCount : v);
        for (const TestSkinVertex& s : m.skin) {
            o.b.insert(o.b.end(), s.bone, s.bone + 4);
            for (float w : s.weight) o.F(w);
        }
    }
    // The table goes last, when every chunk's offset is known; its own position is then patched
    // into the four bytes reserved at offset 16.
    uint32_t table = uint32_t(o.b.size());
    o.I32(int(chunks.size()));
    for (const Entry& e : chunks) {
        o.U32(e.type);
        o.U32(0);
        o.U32(e.offset);
    }
    std::memcpy(&o.b[16], &table, 4);
    return o.b;
}

std::vector<uint8_t> WriteTestQaf(const TestModel& m) {
    Out o;
    o.b = {'Q', 'A', 'F', '1'};
    int keys = 0;
    for (const auto& tr : m.tracks) keys += int(tr.size());
    int h[6];
    std::memcpy(h, m.header, sizeof h);
    // Zeros in these two slots are filled with the real track and key totals, 2 and 3 for the
    // tracks of TwoBoneArm; other values are written as given, so a test can state a wrong count.
    if (h[1] == 0) h[1] = int(m.tracks.size());
    if (h[2] == 0) h[2] = keys;
    for (int x : h) o.I32(x);
    for (const auto& tr : m.tracks) {
        o.I32(int(tr.size()));
        for (const TestKey& k : tr) {
            o.I32(k.frame);
            for (float c : k.rot) o.F(c);
            for (float c : k.pos) o.F(c);
        }
    }
    return o.b;
}

TestModel TwoBoneArm() {
    TestModel m;
    m.bones = {{"upper", -1, {0, 0, 0, 1}, {0, 0, 0}}, {"lower", 0, {0, 0, 0, 1}, {1, 0, 0}}};
    m.positions = {0.5f, 0, 0, 2, 0, 0, 1.5f, 0, 0};
    m.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    m.faces = {0, 1, 2};
    // The first vertex follows the upper bone, the second the lower, and the third is shared half
    // and half to exercise blending.
    m.skin = {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}}};
    // The quaternion (0, 0, s, s), with w last, is a quarter turn about z, which the lower bone
    // reaches at frame 10.
    float s = std::sqrt(0.5f);
    m.header[4] = 0;
    m.header[5] = 10;
    m.tracks = {{{0, {0, 0, 0, 1}, {0, 0, 0}}},
                {{0, {0, 0, 0, 1}, {1, 0, 0}}, {10, {0, 0, s, s}, {1, 0, 0}}}};
    return m;
}

TestModel ChainModel(int bones, int vertices, float size) {
    TestModel m;
    // Bone positions are relative to the parent, so each bone after the first sits one step along
    // x. bones must be at least 1.
    float step = size / float(bones);
    for (int b = 0; b < bones; ++b)
        m.bones.push_back({"b" + std::to_string(b), b - 1, {0, 0, 0, 1}, {b == 0 ? 0.0f : step, 0, 0}});
    // A strip of quads along x, two rows high in z.
    int columns = std::max(2, vertices / 2);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < 2; ++r) {
            float x = size * float(c) / float(columns - 1);
            m.positions.insert(m.positions.end(), {x, 0, float(r) * size * 0.3f});
            m.normals.insert(m.normals.end(), {0, -1, 0});
            m.uv.insert(m.uv.end(), {float(c) / float(columns - 1), float(r)});
            // Capped just under the last bone so that b0 + 1 still exists: with 4 bones, the far
            // end gives 2.999, hence bone 2 with weight 0.001 and bone 3 with 0.999. The two
            // weights add up to 1.
            float bf = std::min(x / step, float(bones) - 1.001f);
            int b0 = int(bf);
            float w1 = bf - float(b0);
            int b1 = std::min(b0 + 1, bones - 1);
            m.skin.push_back({{uint8_t(b0), uint8_t(b1), 0, 0}, {1 - w1, w1, 0, 0}});
        }
    for (int c = 0; c + 1 < columns; ++c) {
        // a and b are the lower and upper vertex of this column, d and e those of the next. The
        // order winds both triangles to face -y, matching the normals.
        int a = c * 2, b = a + 1, d = a + 2, e = a + 3;
        m.faces.insert(m.faces.end(), {a, d, b, b, d, e});
    }
    m.header[4] = 0;
    m.header[5] = 40;
    // Sine and cosine of the half angle, so each bone turns 0.2 radians about y at frame 20 and is
    // back at rest at frame 40.
    float s = std::sin(0.1f), co = std::cos(0.1f);
    for (int b = 0; b < bones; ++b)
        m.tracks.push_back({{0, {0, 0, 0, 1}, {b == 0 ? 0.0f : step, 0, 0}},
                            {20, {0, s, 0, co}, {b == 0 ? 0.0f : step, 0, 0}},
                            {40, {0, 0, 0, 1}, {b == 0 ? 0.0f : step, 0, 0}}});
    return m;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A path that cannot be opened is passed over without a report, so the directory must already
    // exist.
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TestModel FacingSquare() {
    TestModel m;
    m.bones = {{"root", -1, {0, 0, 0, 1}, {0, 0, 0}}};
    m.positions = {-0.8f, -0.8f, 0, 0.8f, -0.8f, 0, 0.8f, 0.8f, 0, -0.8f, 0.8f, 0};
    m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    m.uv = {0, 0, 1, 0, 1, 1, 0, 1};
    // Both triangles run counter-clockwise seen from +z, the side the normals point to.
    m.faces = {0, 1, 2, 0, 2, 3};
    // A texture name makes WriteTestQgf add its texture chunk, which the other two models, having
    // none set here, do not ask for.
    m.texture = "skin.jpg";
    m.header[5] = 1;
    m.tracks = {{}};
    return m;
}
