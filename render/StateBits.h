#pragma once
// GL state as bits. A pass says which state it draws with; ApplyState changes only the fields
// that differ from what it last set, so passes no longer set ten states "just in case".
//
// Code that changes a tracked state behind its back (a direct glEnable) calls ForgetState
// afterwards; code that restores what it changed (glPushAttrib ... glPopAttrib) need not.
// ResetRenderState records the base state it forces; DisableTextureUnit forgets its unit's
// texturing. The active texture unit is left as it was.
#include <cstdint>

using StateBits = uint32_t;

// On/off fields.
constexpr StateBits kStateBlend = 1u << 0;
constexpr StateBits kStateDepthTest = 1u << 1;
constexpr StateBits kStateDepthWrite = 1u << 2;
constexpr StateBits kStateAlphaTest = 1u << 3;
constexpr StateBits kStateCullFace = 1u << 4;
constexpr StateBits kStateFog = 1u << 5;
constexpr StateBits kStateTexture0 = 1u << 6; // 2D texturing on unit 0
constexpr StateBits kStateTexture1 = 1u << 7; // 2D texturing on unit 1

// Blend factors (source in bits 8-11, destination in bits 12-15) and the depth function
// (bits 16-17).
enum BlendFactor : StateBits {
    kBlendZero,
    kBlendOne,
    kBlendSrcColor,
    kBlendOneMinusSrcColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcAlpha,
    kBlendDstColor,
    kBlendOneMinusDstColor,
};
constexpr StateBits kStateBlendFuncShift = 8;
constexpr StateBits kStateBlendFunc = 0xFFu << kStateBlendFuncShift;
constexpr StateBits BlendFunc(BlendFactor src, BlendFactor dst) {
    return (src | (dst << 4)) << kStateBlendFuncShift;
}
constexpr StateBits kStateBlendAlpha = BlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);

enum DepthFunction : StateBits { kDepthLequal, kDepthLess, kDepthAlways, kDepthEqual };
constexpr StateBits kStateDepthFuncShift = 16;
constexpr StateBits kStateDepthFunc = 3u << kStateDepthFuncShift;
constexpr StateBits DepthFunc(DepthFunction f) {
    return f << kStateDepthFuncShift;
}

// Which fields a set of bits speaks for: every field, or a subset given by these masks.
constexpr StateBits kAllStateFields = 0xFFu | kStateBlendFunc | kStateDepthFunc;

// The base state ResetRenderState forces between passes: only unit 0 textured, depth LEQUAL with
// writes on, no blending, alpha test, culling or fog. The depth test and the blend function
// are not part of it (the reset leaves them as they are).
constexpr StateBits kBaseRenderState = kStateDepthWrite | kStateTexture0 | DepthFunc(kDepthLequal);
constexpr StateBits kBaseRenderStateFields = kAllStateFields & ~(kStateDepthTest | kStateBlendFunc);

// Sets the given fields of `bits`, touching GL only where they differ from what is known.
void ApplyState(StateBits bits, StateBits fields = kAllStateFields);
// Nothing is known any more: the next ApplyState sets every field it is given.
void ForgetState();
// The reset has just forced the base state (ResetRenderState calls it).
void NoteBaseState();
// Unit `unit`'s texturing was changed directly (units other than 0 and 1 are not tracked).
void ForgetTextureUnit(int unit);
// What is known now (tests): the bits, and which fields they speak for.
StateBits KnownStateBits();
StateBits KnownStateFields();
// The known fields whose GL value differs from what is known: 0 while every change went
// through the bits or was forgotten. Reads GL back (tests and checks, never per frame).
StateBits StaleStateFields();
