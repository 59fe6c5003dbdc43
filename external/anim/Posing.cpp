// Sampling, channel blending and bone transforms of the skeleton.
#include "external/anim/Posing.h"

#include <algorithm>
#include <cmath>

// The product turns by b first, then by a, the same order as XformMul. Order matters: x times y
// gives z, y times x gives -z.
Quaternion QuatMul(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Equals the inverse only for unit quaternions.
Quaternion QuatConjugate(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// Needs a unit quaternion, or the matrix is no pure rotation. For (0, 0, 0.7071, 0.7071) the rows
// start 0 -1 0, 1 0 0, 0 0 1, a quarter turn taking x to y.
BoneXform XformFromPose(const LocalPose& p) {
    const Quaternion& q = p.rot;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    return {{1 - 2 * (yy + zz), 2 * (xy - zw), 2 * (xz + yw), p.pos.x, //
             2 * (xy + zw), 1 - 2 * (xx + zz), 2 * (yz - xw), p.pos.y, //
             2 * (xz - yw), 2 * (yz + xw), 1 - 2 * (xx + yy), p.pos.z}};
}

BoneXform XformMul(const BoneXform& a, const BoneXform& b) {
    BoneXform r;
    for (int row = 0; row < 3; ++row) {
        const float* ar = a.m + row * 4;
        // The missing fourth row counts as 0 0 0 1, so a's translation enters only in the last
        // column.
        for (int c = 0; c < 4; ++c)
            r.m[row * 4 + c] =
                ar[0] * b.m[c] + ar[1] * b.m[4 + c] + ar[2] * b.m[8 + c] + (c == 3 ? ar[3] : 0.0f);
    }
    return r;
}

// Transposing inverts a rotation only; scale or shear in the input would give a wrong result.
BoneXform XformRigidInverse(const BoneXform& a) {
    BoneXform r;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) r.m[row * 4 + c] = a.m[c * 4 + row];
    // Uses the transposed rotation written above, so it must follow it. With no rotation, a
    // translation of (5,0,0) becomes (-5,0,0).
    for (int row = 0; row < 3; ++row)
        r.m[row * 4 + 3] = -(r.m[row * 4] * a.m[3] + r.m[row * 4 + 1] * a.m[7] + r.m[row * 4 + 2] * a.m[11]);
    return r;
}

Vector3 XformPoint(const BoneXform& a, const Vector3& p) {
    return {a.m[0] * p.x + a.m[1] * p.y + a.m[2] * p.z + a.m[3],
            a.m[4] * p.x + a.m[5] * p.y + a.m[6] * p.z + a.m[7],
            a.m[8] * p.x + a.m[9] * p.y + a.m[10] * p.z + a.m[11]};
}

namespace {

// A quaternion too short to normalize becomes the identity instead of being divided by almost
// zero.
Quaternion Unit(Quaternion q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return len > 1e-6f ? q * (1.0f / len) : Quaternion{0, 0, 0, 1};
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

LocalPose Blend(const LocalPose& a, const LocalPose& b, float t) {
    return {Unit(Slerp(a.rot, b.rot, t)), Lerp(a.pos, b.pos, t)};
}

// One channel of one bone: current frame blended towards the previous by the weight.
LocalPose ChannelPose(const std::vector<AnimKey>& keys, const SkinBone& bind, float frame, float prev,
                      float w) {
    LocalPose cur = SampleTrack(keys, frame, bind);
    if (w <= 0) return cur;
    // The cap keeps the blend from running past the previous pose; a weight of 0.25 leaves three
    // quarters of the current one.
    return Blend(cur, SampleTrack(keys, prev, bind), std::min(w, 1.0f));
}

} // namespace

LocalPose SampleTrack(const std::vector<AnimKey>& keys, float frame, const SkinBone& bind) {
    if (keys.empty()) return {bind.rot, bind.pos};
    // Written as a negation so that NaN also ends here, at the first key. With the next check it
    // ensures the search below finds a key on both sides.
    if (!(frame > float(keys.front().frame))) return {keys.front().rot, keys.front().pos};
    if (frame >= float(keys.back().frame)) return {keys.back().rot, keys.back().pos};
    // First key after the frame; the one before it starts the span.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](float f, const AnimKey& k) { return f < float(k.frame); });
    const AnimKey& a = *(next - 1);
    const AnimKey& b = *next;
    // Keys must be in ascending order. Keys at 10 and 14 give 0.25 for frame 11; b lies strictly
    // after the frame, so the divisor cannot be zero, even with duplicate keys.
    float t = (frame - float(a.frame)) / float(b.frame - a.frame);
    return Blend({a.rot, a.pos}, {b.rot, b.pos}, t);
}

void PoseLocals(const SkinnedModelFile& model, const AnimFile& anim, const PoseRequest& request,
                std::vector<LocalPose>* locals) {
    // Infinite or NaN frames fall back to the first frame. For a range of 0 to 30, 45 becomes 30
    // and -2 becomes 0; the clamp requires header[4] not to exceed header[5].
    auto clampFrame = [&](float f) {
        if (!std::isfinite(f)) return float(anim.header[4]);
        return std::clamp(f, float(anim.header[4]), float(anim.header[5]));
    };
    float f[2], p[2];
    for (int c = 0; c < 2; ++c) {
        f[c] = clampFrame(request.frame[c]);
        p[c] = clampFrame(request.prevFrame[c]);
    }
    size_t n = model.bones.size();
    locals->resize(n);
    for (size_t b = 0; b < n; ++b) {
        const SkinBone& bind = model.bones[b];
        const std::vector<AnimKey>& keys = anim.tracks[b];
        LocalPose l = ChannelPose(keys, bind, f[0], p[0], request.blend[0]);
        // With an empty track both channels give the bind pose, so the layer would add nothing.
        if (request.layered && !keys.empty()) {
            LocalPose over = ChannelPose(keys, bind, f[1], p[1], request.blend[1]);
            // The inverse bind rotation reduces channel 1 to its change from the bind pose,
            // applied in the bone's own space. At the bind pose that change is the identity and
            // channel 0 stays.
            l.rot = Unit(QuatMul(l.rot, QuatMul(QuatConjugate(bind.rot), over.rot)));
            // Positions layer the same way: 3 from channel 0, 7 from channel 1 and 5 in the bind
            // pose give 5.
            l.pos = {l.pos.x + over.pos.x - bind.pos.x, l.pos.y + over.pos.y - bind.pos.y,
                     l.pos.z + over.pos.z - bind.pos.z};
        }
        (*locals)[b] = l;
    }
}

// model.order must name parents before their children, since a child multiplies by its parent's
// finished transform. A negative parent marks a root, whose local transform is already in model
// space.
void BoneWorlds(const SkinnedModelFile& model, const std::vector<LocalPose>& locals,
                std::vector<BoneXform>* world) {
    world->resize(model.bones.size());
    for (int b : model.order) {
        BoneXform l = XformFromPose(locals[size_t(b)]);
        int parent = model.bones[size_t(b)].parent;
        (*world)[size_t(b)] = parent < 0 ? l : XformMul((*world)[size_t(parent)], l);
    }
}

// LoadModel feeds the result to BoneWorlds to derive the inverse bind transforms.
void BindLocals(const SkinnedModelFile& model, std::vector<LocalPose>* locals) {
    locals->resize(model.bones.size());
    for (size_t b = 0; b < model.bones.size(); ++b) (*locals)[b] = {model.bones[b].rot, model.bones[b].pos};
}
