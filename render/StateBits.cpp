// GL state applied by difference: the last state set, field by field, and what is known of it.
#include "render/StateBits.h"

#include "platform/gl/Gl.h"
#include "render/RenderState.h"

namespace {
// Both words start at 0, so nothing is known at first and the first ApplyState sends every field
// it is given, including those whose bits are 0.
struct StateBitsState {
    StateBits bits = 0;
    StateBits known = 0; // the fields `bits` speaks for
};
StateBitsState s_bits;

// Indexed by the BlendFactor codes, so the order must match that enum; StaleStateFields also
// searches it backwards, from GL value to code.
const GLenum kBlendFactors[8] = {GL_ZERO,      GL_ONE,
                                 GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
const GLenum kDepthFunctions[4] = {GL_LEQUAL, GL_LESS, GL_ALWAYS, GL_EQUAL};

// The on/off fields and the capability each switches.
struct Switch {
    StateBits bit;
    GLenum capability;
};
const Switch kSwitches[] = {
    {kStateBlend, GL_BLEND},
    {kStateDepthTest, GL_DEPTH_TEST},
    {kStateAlphaTest, GL_ALPHA_TEST},
    {kStateCullFace, GL_CULL_FACE},
    {kStateFog, GL_FOG},
};

void SetCapability(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}
} // namespace

// With blending known to be on, asking for it off gives an XOR of 1 and one glDisable; asking for
// it on gives 0 and no call. An unknown field counts as changed whatever its stored bit says.
void ApplyState(StateBits bits, StateBits fields) {
    StateBitsState& s = s_bits;
    // A field changes when it is asked for and either unknown or different.
    const StateBits change = fields & (~s.known | (bits ^ s.bits));
    if (change == 0) return;
    for (const Switch& w : kSwitches)
        if (change & w.bit) SetCapability(w.capability, (bits & w.bit) != 0);
    if (change & (kStateTexture0 | kStateTexture1)) {
        // Texturing is per unit: switch to the unit and back to the one the caller had active.
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        for (int unit = 0; unit < 2; ++unit) {
            const StateBits bit = unit == 0 ? kStateTexture0 : kStateTexture1;
            if (!(change & bit)) continue;
            SetActiveTextureUnit(unit);
            SetCapability(GL_TEXTURE_2D, (bits & bit) != 0);
        }
        glActiveTextureARB(GLenum(active));
    }
    if (change & kStateDepthWrite) glDepthMask((bits & kStateDepthWrite) ? GL_TRUE : GL_FALSE);
    if (change & kStateBlendFunc) {
        // One GL call sets both factors, so the eight bits count as one field. For
        // kStateBlendAlpha f is 0x54: the low digit 4 picks GL_SRC_ALPHA, the high digit 5
        // GL_ONE_MINUS_SRC_ALPHA.
        const StateBits f = (bits & kStateBlendFunc) >> kStateBlendFuncShift;
        glBlendFunc(kBlendFactors[f & 7], kBlendFactors[(f >> 4) & 7]);
    }
    if (change & kStateDepthFunc)
        glDepthFunc(kDepthFunctions[(bits & kStateDepthFunc) >> kStateDepthFuncShift]);
    // Fields outside the mask keep their old bits and their known or unknown standing, so a
    // partial call never claims more than it set.
    s.bits = (s.bits & ~fields) | (bits & fields);
    s.known |= fields;
}

// The stored bits may stay: a cleared known mask alone makes ApplyState treat each field as
// changed.
void ForgetState() {
    s_bits.known = 0;
}

// Makes no GL call, so the base state must already be in force. The depth test and blend function
// keep whatever was recorded for them.
void NoteBaseState() {
    StateBitsState& s = s_bits;
    s.bits = (s.bits & ~kBaseRenderStateFields) | kBaseRenderState;
    s.known |= kBaseRenderStateFields;
}

void ForgetTextureUnit(int unit) {
    if (unit == 0) s_bits.known &= ~kStateTexture0;
    if (unit == 1) s_bits.known &= ~kStateTexture1;
}

StateBits KnownStateBits() {
    return s_bits.bits;
}

StateBits KnownStateFields() {
    return s_bits.known;
}

StateBits StaleStateFields() {
    StateBits actual = 0;
    for (const Switch& w : kSwitches)
        if (glIsEnabled(w.capability)) actual |= w.bit;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < 2; ++unit) {
        // glIsEnabled(GL_TEXTURE_2D) answers for the active unit only, hence the switch before
        // each query.
        SetActiveTextureUnit(unit);
        if (glIsEnabled(GL_TEXTURE_2D)) actual |= unit == 0 ? kStateTexture0 : kStateTexture1;
    }
    glActiveTextureARB(GLenum(active));
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    if (depthWrite) actual |= kStateDepthWrite;
    GLint src = 0, dst = 0, depth = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_DEPTH_FUNC, &depth);
    // A value outside the tables can never equal the known one: mark it with an impossible code.
    auto index = [](const GLenum* table, int n, GLint value) {
        for (int i = 0; i < n; ++i)
            if (table[i] == GLenum(value)) return StateBits(i);
        // An unlisted value gets the table's length as its code: 8 for a blend factor, 4 for a
        // depth function.
        return StateBits(n);
    };
    const StateBits s = index(kBlendFactors, 8, src), d = index(kBlendFactors, 8, dst);
    // The eight on/off fields fill bits 0 to 7, so one XOR compares them together.
    StateBits stale = (actual ^ s_bits.bits) & 0xFFu;
    if (s > 7 || d > 7 || BlendFunc(BlendFactor(s), BlendFactor(d)) != (s_bits.bits & kStateBlendFunc))
        stale |= kStateBlendFunc;
    const StateBits f = index(kDepthFunctions, 4, depth);
    if (f > 3 || DepthFunc(DepthFunction(f)) != (s_bits.bits & kStateDepthFunc)) stale |= kStateDepthFunc;
    // Forgotten fields still hold leftover bits; masking keeps those from being reported, so right
    // after ForgetState the result is 0.
    return stale & s_bits.known;
}
