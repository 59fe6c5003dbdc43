// Register-combiner state: the parameter, input and output calls with their error rules.
#include "platform/gl/EmulationState.h"

namespace {

// The registers a general combiner may read. The two computed inputs of the final combiner are
// left out; amberFinalCombinerInputNV admits them itself.
bool IsGeneralRegister(GLenum r) {
    return r == GL_ZERO || r == GL_CONSTANT_COLOR0_NV || r == GL_CONSTANT_COLOR1_NV || r == GL_FOG ||
           r == GL_PRIMARY_COLOR_NV || r == GL_SECONDARY_COLOR_NV || r == GL_SPARE0_NV || r == GL_SPARE1_NV ||
           (r >= GL_TEXTURE0 && r < GL_TEXTURE0 + kShaderUnits);
}

// Zero, fog and the constant colours can be read but not written, while GL_DISCARD_NV is valid
// only as an output.
bool IsWritableRegister(GLenum r) {
    return r == GL_DISCARD_NV || r == GL_PRIMARY_COLOR_NV || r == GL_SECONDARY_COLOR_NV ||
           r == GL_SPARE0_NV || r == GL_SPARE1_NV || (r >= GL_TEXTURE0 && r < GL_TEXTURE0 + kShaderUnits);
}

// All eight mappings are open to the general combiners; the final combiner accepts just the two
// unsigned ones.
bool IsMapping(GLenum m) {
    return m == GL_UNSIGNED_IDENTITY_NV || m == GL_UNSIGNED_INVERT_NV || m == GL_EXPAND_NORMAL_NV ||
           m == GL_EXPAND_NEGATE_NV || m == GL_HALF_BIAS_NORMAL_NV || m == GL_HALF_BIAS_NEGATE_NV ||
           m == GL_SIGNED_IDENTITY_NV || m == GL_SIGNED_NEGATE_NV;
}

// Combiner calls are ignored (as unknown entry points) while the emulation is hidden.
bool Accepting() {
    return EmuVisible();
}

void SetColour(float* out, const GLfloat* in) {
    // Constant colours are held in 0 to 1: an input of (-0.5, 0.25, 3, 1) is stored as (0, 0.25,
    // 1, 1).
    for (int i = 0; i < 4; ++i) out[i] = in[i] < 0 ? 0 : (in[i] > 1 ? 1 : in[i]);
}

} // namespace

void ResetCombinerState(CombinerState& s) {
    // Puts the fields not named below back to their member defaults, so the rest only sets what
    // differs per combiner.
    s = CombinerState{};
    for (GeneralCombiner& g : s.general) {
        g.rgb[0] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        // Zero under the inverting mapping reads as 1. With A the primary colour and C and D zero,
        // AB + CD is primary x 1 + 0 x 0, so an untouched stage passes the primary colour on.
        g.rgb[1] = {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB};
        g.rgb[2] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        g.rgb[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        g.alpha[0] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        g.alpha[1] = {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA};
        g.alpha[2] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        g.alpha[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        // The separate AB and CD products are discarded; only their sum is kept, in spare 0,
        // without scale, bias, dot product or mux.
        const CombinerPortionOutput out = {GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                                           GL_NONE,       GL_FALSE,      GL_FALSE,     GL_FALSE};
        g.rgbOut = out;
        g.alphaOut = out;
    }
    // The final combiner computes AB + (1 - A)C + D, which these inputs turn into plain fog: at a
    // fog factor of 0.25 the result is a quarter of the lit colour and three quarters fog colour.
    s.final[0] = {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    s.final[1] = {GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.final[2] = {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.final[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.final[4] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.final[5] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    // Index 6 is G, the fragment's alpha, taken from spare 0.
    s.final[6] = {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
}

// Colour names read four values from params, the others just the first. The float, integer-vector
// and scalar calls pass colours and numbers between them so that each rule is checked in one
// place.
void GLAPIENTRY amberCombinerParameterfvNV(GLenum pname, const GLfloat* params) {
    if (!Accepting()) return;
    CombinerState& s = Emu().combiners;
    switch (pname) {
    case GL_CONSTANT_COLOR0_NV:
        SetColour(s.constant0, params);
        break;
    case GL_CONSTANT_COLOR1_NV:
        SetColour(s.constant1, params);
        break;
    case GL_NUM_GENERAL_COMBINERS_NV:
        // The fraction is cut off, so 2.9 asks for 2 combiners; the range check is in the integer
        // call.
        amberCombinerParameteriNV(pname, GLint(params[0]));
        break;
    case GL_COLOR_SUM_CLAMP_NV:
        s.colorSumClamp = params[0] != 0.0f;
        break;
    default:
        EmuSetError(GL_INVALID_ENUM);
    }
}

void GLAPIENTRY amberCombinerParameterfNV(GLenum pname, GLfloat param) {
    if (pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV) {
        if (Accepting()) EmuSetError(GL_INVALID_ENUM); // a colour needs four values
        return;
    }
    // Passing the address of a single float works because the colour names, which would read four,
    // have been turned away above.
    amberCombinerParameterfvNV(pname, &param);
}

void GLAPIENTRY amberCombinerParameterivNV(GLenum pname, const GLint* params) {
    if (pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV) {
        // Signed integers map to [-1, 1] as for colours, then clamp.
        GLfloat c[4];
        // 2147483647 gives exactly 1 and the lowest integer exactly -1, which the float call then
        // clamps to 0. Doubles are needed because a float cannot hold these integers exactly.
        for (int i = 0; i < 4; ++i) c[i] = float((2.0 * double(params[i]) + 1.0) / 4294967295.0);
        amberCombinerParameterfvNV(pname, c);
        return;
    }
    amberCombinerParameteriNV(pname, params[0]);
}

void GLAPIENTRY amberCombinerParameteriNV(GLenum pname, GLint param) {
    if (!Accepting()) return;
    CombinerState& s = Emu().combiners;
    switch (pname) {
    case GL_NUM_GENERAL_COMBINERS_NV:
        // A count out of range leaves the previous count in force.
        if (param < 1 || param > kMaxGeneralCombiners) {
            EmuSetError(GL_INVALID_VALUE);
            return;
        }
        s.numGeneral = param;
        break;
    case GL_COLOR_SUM_CLAMP_NV:
        s.colorSumClamp = param != 0;
        break;
    case GL_CONSTANT_COLOR0_NV:
    // A single integer cannot make a colour, so these names share the error of unknown ones.
    case GL_CONSTANT_COLOR1_NV:
    default:
        EmuSetError(GL_INVALID_ENUM);
    }
}

void GLAPIENTRY amberCombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                                     GLenum mapping, GLenum componentUsage) {
    if (!Accepting()) return;
    // The signed conversion makes a stage below the first one negative, so it fails the range
    // check instead of wrapping to a large index.
    int index = int(stage) - int(GL_COMBINER0_NV);
    int var = int(variable) - int(GL_VARIABLE_A_NV);
    if (index < 0 || index >= kMaxGeneralCombiners || var < 0 || var > 3 ||
        (portion != GL_RGB && portion != GL_ALPHA) || !IsGeneralRegister(input) || !IsMapping(mapping) ||
        (componentUsage != GL_RGB && componentUsage != GL_ALPHA && componentUsage != GL_BLUE)) {
        EmuSetError(GL_INVALID_ENUM);
        return;
    }
    // These values are valid alone but not together: the alpha portion needs a single component,
    // the RGB portion cannot take blue, and fog alpha can be read only in the final combiner.
    if ((portion == GL_ALPHA && componentUsage == GL_RGB) ||
        (portion == GL_RGB && componentUsage == GL_BLUE) || (componentUsage == GL_ALPHA && input == GL_FOG)) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    // Reached only when every check has passed, so a refused call leaves the old input whole.
    GeneralCombiner& g = Emu().combiners.general[index];
    (portion == GL_RGB ? g.rgb : g.alpha)[var] = {input, mapping, componentUsage};
}

void GLAPIENTRY amberCombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                                      GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDotProduct,
                                      GLboolean cdDotProduct, GLboolean muxSum) {
    if (!Accepting()) return;
    int index = int(stage) - int(GL_COMBINER0_NV);
    bool scaleOk = scale == GL_NONE || scale == GL_SCALE_BY_TWO_NV || scale == GL_SCALE_BY_FOUR_NV ||
                   scale == GL_SCALE_BY_ONE_HALF_NV;
    bool biasOk = bias == GL_NONE || bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV;
    if (index < 0 || index >= kMaxGeneralCombiners || (portion != GL_RGB && portion != GL_ALPHA) ||
        !IsWritableRegister(abOutput) || !IsWritableRegister(cdOutput) || !IsWritableRegister(sumOutput) ||
        !scaleOk || !biasOk) {
        EmuSetError(GL_INVALID_ENUM);
        return;
    }
    // A dot product yields a colour result, so the alpha portion cannot ask for one.
    if (portion == GL_ALPHA && (abDotProduct || cdDotProduct)) {
        EmuSetError(GL_INVALID_VALUE);
        return;
    }
    // No two results may go to the same register, except that GL_DISCARD_NV may repeat: spare 0,
    // spare 0, discard clashes, while discard, discard, spare 0 does not.
    bool clash = (abOutput != GL_DISCARD_NV && (abOutput == cdOutput || abOutput == sumOutput)) ||
                 (cdOutput != GL_DISCARD_NV && cdOutput == sumOutput);
    // The bias of minus one half combines only with no scale or with a scale of two.
    if (clash || (bias != GL_NONE && (scale == GL_SCALE_BY_ONE_HALF_NV || scale == GL_SCALE_BY_FOUR_NV))) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    GeneralCombiner& g = Emu().combiners.general[index];
    CombinerPortionOutput& out = portion == GL_RGB ? g.rgbOut : g.alphaOut;
    // Replaces the whole output setting of this portion at once; the other portion of the stage
    // keeps its own.
    out = {abOutput, cdOutput, sumOutput, scale, bias, abDotProduct, cdDotProduct, muxSum};
}

void GLAPIENTRY amberFinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping,
                                          GLenum componentUsage) {
    if (!Accepting()) return;
    // The final combiner has seven variables, A to G, numbered 0 to 6, where a general one stops
    // at D.
    int var = int(variable) - int(GL_VARIABLE_A_NV);
    bool pseudo = input == GL_E_TIMES_F_NV || input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
    if (var < 0 || var > 6 || (!IsGeneralRegister(input) && !pseudo) ||
        (mapping != GL_UNSIGNED_IDENTITY_NV && mapping != GL_UNSIGNED_INVERT_NV) ||
        (componentUsage != GL_RGB && componentUsage != GL_ALPHA && componentUsage != GL_BLUE)) {
        EmuSetError(GL_INVALID_ENUM);
        return;
    }
    bool isG = var == 6;
    // The computed inputs fit only A to D, since E and F feed the product themselves, and the
    // spare 0 sum is barred from A too. G is a single value, so it takes alpha or blue but not
    // RGB.
    if ((pseudo && var >= 4) || (input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV && var == 0) ||
        (componentUsage == GL_BLUE && !isG) || (componentUsage == GL_RGB && isG) ||
        (pseudo && componentUsage != GL_RGB)) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    Emu().combiners.final[var] = {input, mapping, componentUsage};
}
