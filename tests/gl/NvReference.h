/*
 * Works out in floats what a register-combiner setup should draw, and sends the same setup to GL,
 * so that both sides of a comparison come from one description. A test edits default RefStage and
 * RefFinal values, passes them to ApplyStage and ApplyFinal, and draws. It then fills a
 * RefRegisters map with the input colours, runs RefStageRun over it once per stage in order, since
 * stages pass results on through the map, and ends with RefFinalRun. ToBytes turns that result
 * into the pixel that AllPixelsMatch looks for.
 */
#pragma once
// CPU evaluation of the register-combiner equations, written from the extension text, to
// check the emulation's pixels against.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/gl/Gl.h"
#include "support/GlFixture.h"

using Vec4 = std::array<float, 4>;

// An untouched input reads zero. ApplyStage hands usage straight to GL, which does not take GL_RGB
// for the alpha portion, so alpha inputs must name GL_ALPHA or GL_BLUE.
struct RefInput {
    GLenum reg = GL_ZERO;
    GLenum mapping = GL_UNSIGNED_IDENTITY_NV;
    GLenum usage = GL_RGB;
};

// Left alone, an output keeps just the sum, in spare0. With mux set, the sum is replaced by a
// choice between AB and CD.
struct RefOutput {
    GLenum ab = GL_DISCARD_NV, cd = GL_DISCARD_NV, sum = GL_SPARE0_NV;
    GLenum scale = GL_NONE, bias = GL_NONE;
    bool abDot = false, cdDot = false, mux = false;
};

struct RefStage {
    // A is the primary colour, B is one and C and D are zero, so an unedited stage copies the
    // primary colour to spare0.
    RefInput rgb[4] = {{GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
                       {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB},
                       {},
                       {}};
    RefInput alpha[4] = {{GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
                         {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA},
                         {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
                         {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}};
    RefOutput rgbOut, alphaOut;
};

struct RefFinal {
    // The order is A to G. Unedited, this blends the colour sum with the fog colour by the fog
    // factor and takes alpha from spare0.
    RefInput v[7] = {{GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
                     {GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
                     {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
                     {},
                     {},
                     {},
                     {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}};
    // When false, the sum of spare0 and secondary colour can reach 2. ApplyFinal sends this value
    // too, so applying a default RefFinal turns the clamp off.
    bool colorSumClamp = false;
};

// The unsigned and expanding mappings cut negatives to zero first; the two signed ones keep them.
// For -0.5, EXPAND_NORMAL gives 2 * 0 - 1 = -1 while SIGNED_IDENTITY gives -0.5.
inline float RefMap(GLenum m, float e) {
    switch (m) {
    case GL_UNSIGNED_IDENTITY_NV:
        return std::max(0.0f, e);
    case GL_UNSIGNED_INVERT_NV:
        return 1.0f - std::min(std::max(e, 0.0f), 1.0f);
    case GL_EXPAND_NORMAL_NV:
        return 2.0f * std::max(0.0f, e) - 1.0f;
    case GL_EXPAND_NEGATE_NV:
        return -2.0f * std::max(0.0f, e) + 1.0f;
    case GL_HALF_BIAS_NORMAL_NV:
        return std::max(0.0f, e) - 0.5f;
    case GL_HALF_BIAS_NEGATE_NV:
        return -std::max(0.0f, e) + 0.5f;
    case GL_SIGNED_IDENTITY_NV:
        return e;
    case GL_SIGNED_NEGATE_NV:
        return -e;
    }
    return 0.0f;
}

inline float RefScale(GLenum s) {
    return s == GL_SCALE_BY_TWO_NV        ? 2.0f
           : s == GL_SCALE_BY_FOUR_NV     ? 4.0f
           : s == GL_SCALE_BY_ONE_HALF_NV ? 0.5f
                                          : 1.0f;
}

// The bias comes before the scale and the clamp last: 0.7 with bias and a scale of two is (0.7 -
// 0.5) * 2 = 0.4.
inline float RefClampSigned(float v, const RefOutput& o) {
    float bias = o.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? -0.5f : 0.0f;
    return std::max(std::min((v + bias) * RefScale(o.scale), 1.0f), -1.0f);
}

// Registers by name; ZERO is always zero.
using RefRegisters = std::map<GLenum, Vec4>;

// A register that nobody stored reads as zeros. GL_ZERO works this way, so it must never be stored
// in the map.
inline Vec4 RefRead(const RefRegisters& r, GLenum reg) {
    auto it = r.find(reg);
    return it == r.end() ? Vec4{0, 0, 0, 0} : it->second;
}

// All inputs are read and all results computed before the first write, so a stage that overwrites
// one of its own sources still uses the old value.
inline void RefStageRun(RefRegisters& regs, const RefStage& st) {
    std::array<std::array<float, 3>, 4> v{};
    float a[4];
    for (int i = 0; i < 4; ++i) {
        Vec4 x = RefRead(regs, st.rgb[i].reg);
        for (int c = 0; c < 3; ++c)
            v[i][c] = RefMap(st.rgb[i].mapping, st.rgb[i].usage == GL_ALPHA ? x[3] : x[c]);
        Vec4 y = RefRead(regs, st.alpha[i].reg);
        a[i] = RefMap(st.alpha[i].mapping, st.alpha[i].usage == GL_BLUE ? y[2] : y[3]);
    }
    // Taken before the writes below, so a mux does not see the alpha its own stage produces.
    float spare0Alpha = RefRead(regs, GL_SPARE0_NV)[3];
    const RefOutput& o = st.rgbOut;
    float dotAB = v[0][0] * v[1][0] + v[0][1] * v[1][1] + v[0][2] * v[1][2];
    float dotCD = v[2][0] * v[3][0] + v[2][1] * v[3][1] + v[2][2] * v[3][2];
    Vec4 out1{}, out2{}, out3{};
    for (int c = 0; c < 3; ++c) {
        float g1 = v[0][c] * v[1][c], g3 = v[2][c] * v[3][c];
        // A dot product is one number, repeated in red, green and blue.
        out1[c] = RefClampSigned(o.abDot ? dotAB : g1, o);
        out2[c] = RefClampSigned(o.cdDot ? dotCD : g3, o);
        // Exactly 0.5 selects CD, because AB needs an alpha below 0.5.
        out3[c] = RefClampSigned(o.mux ? (spare0Alpha < 0.5f ? g1 : g3) : g1 + g3, o);
    }
    const RefOutput& oa = st.alphaOut;
    float g1a = a[0] * a[1], g2a = a[2] * a[3];
    out1[3] = RefClampSigned(g1a, oa);
    out2[3] = RefClampSigned(g2a, oa);
    out3[3] = RefClampSigned(oa.mux ? (spare0Alpha < 0.5f ? g1a : g2a) : g1a + g2a, oa);
    // Touches either the colour or the alpha of the register and keeps the other part. A register
    // not yet in the map starts from zeros.
    auto write = [&](GLenum reg, const Vec4& val, bool rgb) {
        if (reg == GL_DISCARD_NV) return;
        Vec4& dst = regs[reg];
        if (rgb)
            std::copy(val.begin(), val.begin() + 3, dst.begin());
        else
            dst[3] = val[3];
    };
    write(o.ab, out1, true);
    write(o.cd, out2, true);
    write(o.sum, out3, true);
    write(oa.ab, out1, false);
    write(oa.cd, out2, false);
    write(oa.sum, out3, false);
}

inline Vec4 RefFinalRun(const RefRegisters& regs, const RefFinal& f) {
    Vec4 s0 = RefRead(regs, GL_SPARE0_NV), sec = RefRead(regs, GL_SECONDARY_COLOR_NV);
    Vec4 s0ps{};
    for (int c = 0; c < 3; ++c) {
        // Negative parts are dropped before the addition, so they cannot darken the other colour.
        s0ps[c] = std::max(0.0f, s0[c]) + std::max(0.0f, sec[c]);
        if (f.colorSumClamp) s0ps[c] = std::min(std::max(s0ps[c], 0.0f), 1.0f);
    }
    // The two computed registers are not in the map, so they are caught before the lookup. Channel
    // 3 is passed for input G.
    auto value = [&](const RefInput& in, const Vec4& ef, int c) {
        float x;
        if (in.reg == GL_E_TIMES_F_NV)
            x = ef[c];
        else if (in.reg == GL_SPARE0_PLUS_SECONDARY_COLOR_NV)
            x = s0ps[c];
        else {
            Vec4 r = RefRead(regs, in.reg);
            x = in.usage == GL_ALPHA ? r[3] : in.usage == GL_BLUE ? r[2] : r[c];
        }
        return RefMap(in.mapping, x);
    };
    Vec4 ef{};
    // ef is still being filled while E and F are read, so neither of them may name E_TIMES_F.
    for (int c = 0; c < 3; ++c) ef[c] = value(f.v[4], ef, c) * value(f.v[5], ef, c);
    Vec4 out{};
    for (int c = 0; c < 3; ++c) {
        float A = value(f.v[0], ef, c), B = value(f.v[1], ef, c), C = value(f.v[2], ef, c),
              D = value(f.v[3], ef, c);
        // Only the upper end needs a limit, since the unsigned mappings of the final combiner give
        // no negative inputs.
        out[c] = std::min(A * B + (1.0f - A) * C + D, 1.0f);
    }
    out[3] = value(f.v[6], ef, 3);
    return out;
}

inline Rgba8 ToBytes(const Vec4& v) {
    Rgba8 b{};
    // Rounds to the nearest byte: 0.5 * 255 = 127.5 becomes 128.
    for (int c = 0; c < 4; ++c) b[c] = uint8_t(std::lround(std::min(std::max(v[c], 0.0f), 1.0f) * 255.0f));
    return b;
}

inline Vec4 FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Applies a reference stage / final combiner to the emulation's state.
inline void ApplyStage(GLenum stage, const RefStage& st) {
    const GLenum vars[4] = {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV, GL_VARIABLE_D_NV};
    for (int i = 0; i < 4; ++i) {
        glCombinerInputNV(stage, GL_RGB, vars[i], st.rgb[i].reg, st.rgb[i].mapping, st.rgb[i].usage);
        glCombinerInputNV(stage, GL_ALPHA, vars[i], st.alpha[i].reg, st.alpha[i].mapping, st.alpha[i].usage);
    }
    const RefOutput& o = st.rgbOut;
    glCombinerOutputNV(stage, GL_RGB, o.ab, o.cd, o.sum, o.scale, o.bias, o.abDot, o.cdDot, o.mux);
    const RefOutput& a = st.alphaOut;
    // The alpha portion has no dot products, so both flags are fixed at false.
    glCombinerOutputNV(stage, GL_ALPHA, a.ab, a.cd, a.sum, a.scale, a.bias, GL_FALSE, GL_FALSE, a.mux);
}

inline void ApplyFinal(const RefFinal& f) {
    // The GL names of inputs A to G are consecutive, which lets the index select them.
    for (int i = 0; i < 7; ++i)
        glFinalCombinerInputNV(GL_VARIABLE_A_NV + GLenum(i), f.v[i].reg, f.v[i].mapping, f.v[i].usage);
    glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, f.colorSumClamp);
}

// A 1x1 (or w x h) RGBA8 texture with nearest filtering, bound on the active unit.
inline GLuint MakeTexture2D(int w, int h, const uint8_t* rgba) {
    // The texture stays bound and the caller has to delete it. The unpack alignment of 1 also
    // stays set afterwards.
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The default minifying filter needs mipmaps; without this the single-level texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// Every pixel of the window against a per-pixel expectation.
template <class Expect>::testing::AssertionResult AllPixelsMatch(Expect expect, int tol = 2) {
    std::vector<uint8_t> px = GlFixture::ReadPixelsForCheck();
    for (int y = 0; y < GlFixture::kHeight; ++y) {
        for (int x = 0; x < GlFixture::kWidth; ++x) {
            // Expects four bytes per pixel and rows without padding.
            const uint8_t* p = &px[size_t(y * GlFixture::kWidth + x) * 4];
            Rgba8 got{p[0], p[1], p[2], p[3]};
            ::testing::AssertionResult r = ColourNear(got, expect(x, y), tol);
            // Stops at the first mismatch, so the message names one pixel.
            if (!r) return r << " at pixel " << x << "," << y;
        }
    }
    return ::testing::AssertionSuccess();
}
