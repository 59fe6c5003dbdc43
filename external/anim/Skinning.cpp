// The CPU skinning loop: blend four bone matrices per vertex, then transform.
#include "external/anim/Skinning.h"

#include <cmath>

namespace {

// Applies the 3 x 3 part of a 3 x 4 matrix stored by rows. The output must not be the input
// vector, as out[0] is written before v[0] is last read.
inline void Rotate(const float* m, const float* v, float* out) {
    out[0] = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    out[1] = m[4] * v[0] + m[5] * v[1] + m[6] * v[2];
    out[2] = m[8] * v[0] + m[9] * v[1] + m[10] * v[2];
}

inline void Normalise(float* v) {
    float len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A vector of almost no length becomes zero instead of dividing by zero.
    float inv = len2 > 1e-20f ? 1.0f / std::sqrt(len2) : 0.0f;
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}

} // namespace

void SkinVertices(const BoneXform* skin, const SkinSource& src, bool tangents, SkinnedVertex* out) {
    for (int i = 0; i < src.count; ++i) {
        const uint8_t* bone = src.bone + i * 4;
        const float* w = src.weight + i * 4;
        // Blended matrix: twelve independent multiply-adds per slot, which the compiler vectorises.
        float m[12];
        const float* m0 = skin[bone[0]].m;
        // Slot 0 is taken even at weight 0, because it initialises the sum.
        for (int k = 0; k < 12; ++k) m[k] = m0[k] * w[0];
        for (int s = 1; s < 4; ++s) {
            // An unused slot's bone number is not looked up.
            if (w[s] == 0.0f) continue;
            const float* ms = skin[bone[s]].m;
            for (int k = 0; k < 12; ++k) m[k] += ms[k] * w[s];
        }
        const float* p = src.pos + i * 3;
        SkinnedVertex& v = out[i];
        Rotate(m, p, v.pos);
        // Elements 3, 7 and 11 are the translation, which moves positions but must not bend
        // directions.
        v.pos[0] += m[3];
        v.pos[1] += m[7];
        v.pos[2] += m[11];
        Rotate(m, src.normal + i * 3, v.normal);
        Normalise(v.normal);
        // When not asked for, the old tangents in the output stay as they were.
        if (tangents) {
            Rotate(m, src.tangent + i * 3, v.tangent);
            Normalise(v.tangent);
        }
    }
}
