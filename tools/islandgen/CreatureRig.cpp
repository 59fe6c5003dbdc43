// Creature skeletons, their tube-built skinned meshes and the skinned ".qgf" / ".qaf" encoders.
#include "tools/islandgen/CreatureRig.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ByteOrder.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// At 0.35 the first and last 35% of a segment blend and the middle 30% follows its own bone alone.
// Above 0.5 the two zones would overlap.
constexpr float kBlendZone = 0.35f; // share of a segment over which it blends with its neighbour

constexpr uint32_t kChunkGeometry = 0xCCCC0000u;
constexpr uint32_t kChunkMaterials = 0xCCCC0006u;
constexpr uint32_t kChunkSkeleton = 0xCCCC0100u;
constexpr uint32_t kChunkSkin = 0xCCCC0101u;
constexpr uint32_t kChunkModelInfo = 0xCCCC0102u;
constexpr size_t kMaterialBytes = 184;
// The name field is 98 bytes wide, so a texture name may have at most 97 characters before its
// closing zero.
constexpr size_t kTextureField = 74, kTextureFieldEnd = 172;

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape its direction there,
// which keeps neighbouring segments smooth where they join.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// Eases with zero slope at both ends and never leaves the range a to b, so a radius cannot
// overshoot its stations' values.
float SmoothMix(float a, float b, float t) {
    const float s = t * t * (3 - 2 * t);
    return a + (b - a) * s;
}

// Up to four (bone, weight) pairs, equal bones merged, normalised.
struct Weights {
    std::array<uint8_t, 4> bone{};
    std::array<float, 4> weight{};
    int used = 0;
    // Merging keeps a bone from taking two slots, as when a segment and its neighbour share one.
    // Negative bones and weights of zero or less are ignored, and a fifth distinct bone is
    // dropped.
    void Add(int b, float w) {
        if (b < 0 || w <= 0) return;
        for (int i = 0; i < used; i++)
            if (bone[size_t(i)] == b) {
                weight[size_t(i)] += w;
                return;
            }
        if (used < 4) bone[size_t(used)] = uint8_t(b), weight[size_t(used++)] = w;
    }
    void Normalise() {
        float sum = 0;
        for (int i = 0; i < used; i++) sum += weight[size_t(i)];
        for (int i = 0; i < used; i++) weight[size_t(i)] /= sum;
    }
};

// A station's bone drives the segment that starts at it. Towards either end up to half the weight
// passes to the neighbouring segment's bone: at t = 0.07 the previous bone gets 0.5 * (1 - 0.2) =
// 0.4 and the own bone 0.6. Both sides of a joint reach half and half, so the skin does not jump
// there.
Weights SegmentWeights(const Tube& tube, size_t seg, float t) {
    const auto& st = tube.stations;
    const int own = st[seg].bone;
    const int prev = seg == 0 ? tube.rootBone : st[seg - 1].bone;
    // The last station starts no segment, so its bone is not used; the last segment blends with
    // itself, which Add merges back to full weight.
    const int next = seg + 2 < st.size() ? st[seg + 1].bone : own;
    float wp = 0, wn = 0;
    if (t < kBlendZone && prev >= 0) wp = 0.5f * (1 - t / kBlendZone);
    if (t > 1 - kBlendZone && next >= 0) wn = 0.5f * (t - (1 - kBlendZone)) / kBlendZone;
    Weights w;
    w.Add(own, 1 - wp - wn);
    w.Add(prev, wp);
    w.Add(next, wn);
    w.Normalise();
    return w;
}

struct RingSample {
    Vector3 centre, tangent;
    float side, up, belly, ridge;
    Weights weights;
    float v;
};

// Cuts the tube into (stations - 1) * steps + 1 rings: 3 stations with 4 steps give 9. It needs at
// least two stations, which AddTube checks first.
std::vector<RingSample> SampleTube(const Tube& tube) {
    const auto& st = tube.stations;
    const size_t n = st.size();
    std::vector<RingSample> rings;
    auto point = [&](size_t seg, float t) {
        // The first and last stations stand in for their own missing neighbours at the tube's
        // ends.
        const Vector3& p0 = st[seg == 0 ? 0 : seg - 1].at;
        const Vector3& p3 = st[std::min(seg + 2, n - 1)].at;
        return CatmullRom(p0, st[seg].at, st[seg + 1].at, p3, t);
    };
    const int total = int(n - 1) * tube.steps;
    for (size_t seg = 0; seg + 1 < n; seg++)
        for (int k = 0; k <= tube.steps; k++) {
            if (k == tube.steps && seg + 2 < n) continue; // the next segment starts here
            const float t = float(k) / float(tube.steps);
            RingSample r;
            r.centre = point(seg, t);
            const float e = 0.01f;
            // The direction comes from two nearby curve points. Clamping t keeps both inside this
            // segment, so at its ends the difference is one-sided.
            const Vector3 a = point(seg, std::max(0.0f, t - e)), b = point(seg, std::min(1.0f, t + e));
            r.tangent = Normalized(b - a);
            // The floor keeps a tapering tip from shrinking to nothing; AddTube divides by both
            // radii for its normals.
            r.side = std::max(0.005f, SmoothMix(st[seg].side, st[seg + 1].side, t));
            r.up = std::max(0.005f, SmoothMix(st[seg].up, st[seg + 1].up, t));
            r.belly = SmoothMix(st[seg].belly, st[seg + 1].belly, t);
            r.ridge = SmoothMix(st[seg].ridge, st[seg + 1].ridge, t);
            r.weights = SegmentWeights(tube, seg, t);
            // The texture's v advances evenly by ring, not by length, so a long segment stretches
            // its share of the image.
            const float along = float(int(seg) * tube.steps + k) / float(total);
            r.v = tube.v0 + (tube.v1 - tube.v0) * along;
            rings.push_back(r);
        }
    return rings;
}

// Every per-vertex array grows together here, uv by two floats, so that one index serves them all.
int AddVertex(SkinnedMesh& m, const Vector3& p, const Vector3& n, float u, float v, const Weights& w) {
    m.positions.push_back(p);
    m.normals.push_back(Normalized(n));
    m.uv.push_back(u);
    m.uv.push_back(v);
    m.boneIndex.push_back(w.bone);
    m.boneWeight.push_back(w.weight);
    return int(m.positions.size()) - 1;
}

// Appends a triangle, turned so that it faces the way its vertices' normals point.
void AddTriangle(SkinnedMesh& m, int a, int b, int c) {
    const Vector3 fn = Cross(m.positions[size_t(b)] - m.positions[size_t(a)],
                             m.positions[size_t(c)] - m.positions[size_t(a)]);
    const Vector3 vn = m.normals[size_t(a)] + m.normals[size_t(b)] + m.normals[size_t(c)];
    if (Dot(fn, vn) < 0) std::swap(b, c);
    m.faces.insert(m.faces.end(), {a, b, c});
}

} // namespace

// The parent must have been added already, because its world position is read to make the offset:
// a bone at (0, 3, 12) under a parent at (0, 0, 10) gets (0, 3, 2). The returned index is what
// children and tube stations refer to.
int Rig::AddBone(const char* name, int parent, Vector3 at) {
    RigBone b;
    b.name = name;
    b.parent = parent;
    b.world = at;
    b.offset = parent >= 0 ? at - bones_[size_t(parent)].world : at;
    bones_.push_back(b);
    return int(bones_.size()) - 1;
}

int Rig::Find(const char* name) const {
    for (size_t i = 0; i < bones_.size(); i++)
        if (bones_[i].name == name) return int(i);
    return -1;
}

// Adds one tube in three steps: a ring of vertices for each sample, the wall between neighbouring
// rings, then a cap at each end. Existing mesh content stays, so tubes can be gathered in one
// mesh; fewer than two stations add nothing.
void AddTube(SkinnedMesh& mesh, const Tube& tube) {
    if (tube.stations.size() < 2) return;
    const std::vector<RingSample> rings = SampleTube(tube);
    const int sides = tube.sides;
    std::vector<int> first;
    for (const RingSample& r : rings) {
        // Taking out the hint's part along the tangent leaves a sideways axis square to the tube,
        // so rings keep a steady orientation along its bends.
        Vector3 side = tube.sideHint - r.tangent * Dot(tube.sideHint, r.tangent);
        if (LengthSquared(side) < 1e-8f) side = Cross(r.tangent, Vector3{0, 0, 1});
        side = Normalized(side);
        const Vector3 up = Cross(r.tangent, side);
        first.push_back(int(mesh.positions.size()));
        // The section's outline at angle phi (0 on top): an ellipse, deepened below and crested
        // above where the stations ask for it.
        auto outline = [&](float phi) {
            const float s = std::sin(phi), c = std::cos(phi);
            // The 16th power keeps the crest narrow: full ridge on top, about a tenth of it 30
            // degrees away. Below, c is negative, so the belly deepens the section. Both factors
            // are 1 at the flanks, where the halves meet.
            const float crest = c > 0 ? 1 + r.ridge * std::pow(c, 16.0f) : 1 - r.belly * c;
            return r.centre + side * (r.side * s) + up * (r.up * c * crest);
        };
        // The last vertex repeats the first one's position but carries u1, so the final strip does
        // not run the texture backwards to u0. Each ring therefore has sides + 1 vertices.
        for (int j = 0; j <= sides; j++) {
            const float phi = 2 * kPi * float(j) / float(sides);
            const Vector3 p = outline(phi);
            Vector3 n;
            if (r.belly == 0 && r.ridge == 0) {
                // A plain ellipse has an exact normal: each axis component is divided by its
                // radius.
                n = side * (std::sin(phi) / r.side) + up * (std::cos(phi) / r.up);
            } else {
                // Across the outline and along the tube, turned outwards.
                const Vector3 around = outline(phi + 0.01f) - outline(phi - 0.01f);
                n = Cross(around, r.tangent);
                if (Dot(n, p - r.centre) < 0) n = n * -1.0f;
            }
            AddVertex(mesh, p, n, tube.u0 + (tube.u1 - tube.u0) * float(j) / float(sides), r.v, r.weights);
        }
    }
    for (size_t k = 0; k + 1 < rings.size(); k++)
        for (int j = 0; j < sides; j++) {
            const int a = first[k] + j, b = first[k] + j + 1, c = first[k + 1] + j + 1, d = first[k + 1] + j;
            AddTriangle(mesh, a, b, c);
            AddTriangle(mesh, a, c, d);
        }
    // End caps: a fan to a point a little beyond each end ring.
    for (int end = 0; end < 2; end++) {
        const RingSample& r = end == 0 ? rings.front() : rings.back();
        const Vector3 out = r.tangent * (end == 0 ? -1.0f : 1.0f);
        const Vector3 tip = r.centre + out * (0.5f * std::min(r.side, r.up));
        // The tip shares the end ring's weights, so the cap moves with the ring.
        const int centre = AddVertex(mesh, tip, out, 0.5f * (tube.u0 + tube.u1), r.v, r.weights);
        const int ring = end == 0 ? first.front() : first.back();
        for (int j = 0; j < sides; j++) {
            // The fan's own normals point outwards along the tube; orient by the ring's.
            const Vector3 fn =
                Cross(mesh.positions[size_t(ring + j)] - tip, mesh.positions[size_t(ring + j + 1)] - tip);
            if (Dot(fn, out) >= 0)
                mesh.faces.insert(mesh.faces.end(), {centre, ring + j, ring + j + 1});
            else
                mesh.faces.insert(mesh.faces.end(), {centre, ring + j + 1, ring + j});
        }
    }
}

// Each bone sits at its offset from its parent. EncodeQaf compares against these positions to find
// the bones that move.
SkeletonPose BindPose(const Rig& rig) {
    SkeletonPose pose(rig.Bones().size());
    for (size_t i = 0; i < pose.size(); i++) pose[i].pos = rig.Bones()[i].offset;
    return pose;
}

// Writes the chunks one after another and then a table of their types and offsets. An unfit
// texture name, an empty rig or more than 255 bones gives an empty string, which callers must
// check for.
std::string EncodeSkinnedQgf(const Rig& rig, const SkinnedMesh& mesh, const std::string& texture) {
    if (texture.size() >= kTextureFieldEnd - kTextureField || rig.Bones().empty() || rig.Bones().size() > 255)
        return {};
    std::string out(16, '\0');
    AppendLeU32(out, 0); // chunk table offset, filled in at the end
    struct Chunk {
        uint32_t type, offset;
    };
    std::vector<Chunk> chunks;
    // Records the current end of the output as the chunk's offset, so it must be called just
    // before the chunk's first byte is appended.
    auto begin = [&](uint32_t type) { chunks.push_back({type, uint32_t(out.size())}); };

    begin(kChunkMaterials);
    AppendLeU32(out, 0);
    AppendLeU32(out, 0);
    AppendLeU32(out, 1);
    std::string record(kMaterialBytes, '\0');
    record[64] = 1;
    // No terminator is copied; the zero-filled record and the length check above supply it.
    std::memcpy(&record[kTextureField], texture.data(), texture.size());
    out += record;

    const uint32_t v = uint32_t(mesh.positions.size());
    begin(kChunkGeometry);
    out.append("amber creature  ", 16);
    AppendLeU32(out, v);
    AppendLeU32(out, v); // texture coordinates by vertex index
    AppendLeU32(out, uint32_t(mesh.TriangleCount()));
    AppendLeU32(out, 0);
    AppendLeU32(out, 0); // no opaque block
    for (size_t i = 0; i < v; i++)
        for (float f : {mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z, mesh.normals[i].x,
                        mesh.normals[i].y, mesh.normals[i].z})
            AppendLeF32(out, f);
    for (size_t f = 0; f < mesh.faces.size(); f += 3) {
        for (int k = 0; k < 3; k++) AppendLeI32(out, mesh.faces[f + size_t(k)]);
        AppendLeU32(out, 0); // material
        AppendLeU32(out, 0);
    }
    for (float f : mesh.uv) AppendLeF32(out, f);

    begin(kChunkSkeleton);
    AppendLeU32(out, 1);
    AppendLeU32(out, 0);
    AppendLeU32(out, uint32_t(rig.Bones().size()));
    for (const RigBone& b : rig.Bones()) {
        // Names take a fixed 32 bytes: longer ones are cut to 31 characters, and the zeroed buffer
        // pads the rest.
        char name[32] = {};
        std::strncpy(name, b.name.c_str(), sizeof name - 1);
        out.append(name, sizeof name);
        AppendLeI32(out, b.parent);
        // An identity rotation (x, y, z, w) comes before the offset, the same order as in
        // EncodeQaf's keys.
        for (float f : {0.0f, 0.0f, 0.0f, 1.0f, b.offset.x, b.offset.y, b.offset.z}) AppendLeF32(out, f);
    }

    begin(kChunkSkin);
    AppendLeU32(out, 1);
    AppendLeU32(out, 0); // geometry 0
    AppendLeU32(out, v);
    for (size_t i = 0; i < v; i++) {
        out.append(reinterpret_cast<const char*>(mesh.boneIndex[i].data()), 4);
        for (float w : mesh.boneWeight[i]) AppendLeF32(out, w);
    }

    begin(kChunkModelInfo);
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f}) AppendLeF32(out, f);

    // The table starts at the present end of the output, so the offset must be set before anything
    // of the table is appended.
    PutLeU32(reinterpret_cast<unsigned char*>(&out[16]), uint32_t(out.size()));
    AppendLeU32(out, uint32_t(chunks.size()));
    for (const Chunk& c : chunks) {
        AppendLeU32(out, c.type);
        AppendLeU32(out, 0);
        AppendLeU32(out, c.offset);
    }
    return out;
}

// Every pose must hold an entry for each bone of the rig. Bones that never leave the bind pose are
// written without keys, which keeps the file small.
std::string EncodeQaf(const Rig& rig, const std::vector<SkeletonPose>& poses) {
    const size_t bones = rig.Bones().size();
    const SkeletonPose bind = BindPose(rig);
    std::vector<bool> moves(bones, false);
    for (const SkeletonPose& p : poses)
        for (size_t b = 0; b < bones; b++) {
            const BonePose& q = p[b];
            // The comparison is exact: the slightest difference in a single frame gives the bone a
            // key in every frame.
            moves[b] = moves[b] || q.rot.x != 0 || q.rot.y != 0 || q.rot.z != 0 || q.rot.w != 1 ||
                       q.pos != bind[b].pos;
        }
    uint32_t keys = 0;
    // The header holds the total, so it is counted before any key is written: 3 moving bones over
    // 50 poses make 150.
    for (size_t b = 0; b < bones; b++) keys += moves[b] ? uint32_t(poses.size()) : 0;
    std::string out("QAF1", 4);
    AppendLeU32(out, 1);
    AppendLeU32(out, uint32_t(bones));
    AppendLeU32(out, keys);
    AppendLeU32(out, 1); // one tick per frame
    AppendLeU32(out, 0);
    // The last frame's number; without the test an empty list would wrap round to a huge value.
    AppendLeU32(out, uint32_t(poses.empty() ? 0 : poses.size() - 1));
    for (size_t b = 0; b < bones; b++) {
        // A still bone writes its zero count too, since the entries carry no bone index and are
        // told apart by order alone.
        AppendLeU32(out, moves[b] ? uint32_t(poses.size()) : 0);
        if (!moves[b]) continue;
        for (size_t f = 0; f < poses.size(); f++) {
            const BonePose& q = poses[f][b];
            AppendLeU32(out, uint32_t(f));
            for (float x : {q.rot.x, q.rot.y, q.rot.z, q.rot.w, q.pos.x, q.pos.y, q.pos.z})
                AppendLeF32(out, x);
        }
    }
    return out;
}
