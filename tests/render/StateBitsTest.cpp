// GL state by difference: the bits reach GL, unchanged fields are not touched again, forgetting
// makes the next call set everything, and the reset records the base state.
#include "platform/gl/Gl.h"
#include "render/RenderState.h"
#include "render/StateBits.h"
#include "support/GlFixture.h"

namespace {

// Compares two views of the same state: the record behind ApplyState, read through KnownStateBits,
// KnownStateFields and StaleStateFields, and GL's own answers from glIsEnabled and glGetIntegerv.
// Some tests call GL directly between two steps so that the views disagree, which shows what the
// record trusts and what it sets again.
class StateBitsGl : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        // Comes after the base SetUp, so nothing recorded up to then is relied on and the first
        // ApplyState of a test sets its fields in GL.
        ForgetState();
    }
};

// The GL_TEXTURE_2D switch belongs to the active unit, so the unit is selected for the query. Unit
// 0 is active afterwards, whichever was before, so a test that cares about the active unit must
// select it again.
bool TextureOn(int unit) {
    SetActiveTextureUnit(unit);
    const bool on = glIsEnabled(GL_TEXTURE_2D);
    SetActiveTextureUnit(0);
    return on;
}

GLint Get(GLenum what) {
    // Stays 0 if GL rejects the query, as glGetIntegerv then writes nothing.
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

TEST_F(StateBitsGl, EveryFieldReachesGl) {
    struct Case {
        const char* what;
        StateBits bits;
    } cases[] = {
        {"all off", 0},
        {"blended, alpha-tested, textured on both units", kStateBlend | kStateBlendAlpha | kStateAlphaTest |
                                                              kStateTexture0 | kStateTexture1 |
                                                              DepthFunc(kDepthLess)},
        {"depth test and writes, culled, fogged",
         kStateDepthTest | kStateDepthWrite | kStateCullFace | kStateFog |
             BlendFunc(kBlendOne, kBlendOneMinusSrcColor) | DepthFunc(kDepthAlways)},
    };
    // Nothing is forgotten between rows, so each one is applied as a difference from the row
    // before. The third has to switch off the blending, alpha test and texturing that the second
    // switched on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ApplyState(c.bits);
        EXPECT_EQ(glIsEnabled(GL_BLEND) != 0, (c.bits & kStateBlend) != 0);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) != 0, (c.bits & kStateDepthTest) != 0);
        EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST) != 0, (c.bits & kStateAlphaTest) != 0);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) != 0, (c.bits & kStateCullFace) != 0);
        EXPECT_EQ(glIsEnabled(GL_FOG) != 0, (c.bits & kStateFog) != 0);
        EXPECT_EQ(TextureOn(0), (c.bits & kStateTexture0) != 0);
        EXPECT_EQ(TextureOn(1), (c.bits & kStateTexture1) != 0);
        EXPECT_EQ(Get(GL_DEPTH_WRITEMASK) != 0, (c.bits & kStateDepthWrite) != 0);
        const StateBits blend = c.bits & kStateBlendFunc;
        // Only the source factor is checked. The first row has an empty field and expects GL_ZERO,
        // the second GL_SRC_ALPHA, the third GL_ONE.
        EXPECT_EQ(Get(GL_BLEND_SRC), blend == kStateBlendAlpha ? GL_SRC_ALPHA : blend ? GL_ONE : GL_ZERO);
        // GL_LEQUAL is expected when the field holds neither of the two functions named here.
        const GLint wantDepth = (c.bits & kStateDepthFunc) == DepthFunc(kDepthLess)     ? GL_LESS
                                : (c.bits & kStateDepthFunc) == DepthFunc(kDepthAlways) ? GL_ALWAYS
                                                                                        : GL_LEQUAL;
        EXPECT_EQ(Get(GL_DEPTH_FUNC), wantDepth);
    }
}

// A change made behind the record's back shows what ApplyState leaves alone.
TEST_F(StateBitsGl, OnlyWhatDiffersIsTouchedUntilForgotten) {
    ApplyState(kStateBlend | kStateTexture0);
    glDisable(GL_BLEND); // behind its back
    ApplyState(kStateBlend | kStateTexture0 | kStateFog);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blend was already on as far as the record knew";
    EXPECT_TRUE(glIsEnabled(GL_FOG)) << "fog differed and was set";
    ForgetState();
    ApplyState(kStateBlend | kStateTexture0 | kStateFog);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "after forgetting, every field is set";
}

// A change behind the record's back shows as that field, and only while the record vouches for it.
TEST_F(StateBitsGl, StaleFieldsAreTheOnesChangedBehindItsBack) {
    struct Case {
        const char* what;
        void (*change)();
        StateBits field;
    } cases[] = {
        {"blend", [] { glEnable(GL_BLEND); }, kStateBlend},
        {"unit 1 texturing",
         [] {
             // Unit 0 is made active again so that the change is confined to the texturing switch
             // of unit 1.
             SetActiveTextureUnit(1);
             glEnable(GL_TEXTURE_2D);
             SetActiveTextureUnit(0);
         },
         kStateTexture1},
        {"depth writes", [] { glDepthMask(GL_FALSE); }, kStateDepthWrite},
        {"blend function", [] { glBlendFunc(GL_ONE, GL_ONE); }, kStateBlendFunc},
        {"blend function outside the table", [] { glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO); },
         kStateBlendFunc},
        {"depth function", [] { glDepthFunc(GL_GREATER); }, kStateDepthFunc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from this state, which each change contradicts: blending and unit 1 are
        // off, depth writes are on. The ForgetState that ends a row makes this call set every
        // field, which undoes that row's direct change. Without it the record would take the old
        // values as still in place.
        ApplyState(kStateDepthWrite | kStateTexture0 | kStateBlendAlpha);
        EXPECT_EQ(StaleStateFields(), 0u);
        c.change();
        // Compared for equality, so no other field may be reported, and a changed function counts
        // as its whole field.
        EXPECT_EQ(StaleStateFields(), c.field);
        ForgetState();
        EXPECT_EQ(StaleStateFields(), 0u) << "nothing vouched for, nothing stale";
    }
}

TEST_F(StateBitsGl, OnlyTheGivenFieldsAreSet) {
    ApplyState(kStateDepthTest | kStateBlend);
    // The second argument limits the call to the blend field, so the zero depth-test bit in the
    // first argument is ignored.
    ApplyState(0, kStateBlend);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the depth test was not among the fields";
    EXPECT_EQ(KnownStateBits() & (kStateDepthTest | kStateBlend), kStateDepthTest);
}

TEST_F(StateBitsGl, TheResetRecordsTheBaseStateAndKeepsTheDepthTestAsItWas) {
    // Unit 1 is textured so that the reset has something to switch off, and the depth test is on
    // so that a reset which cleared it would show.
    ApplyState(kStateDepthTest | kStateBlend | kStateFog | kStateTexture1);
    ResetRenderState();
    // Checks that the base fields are known before comparing their values.
    EXPECT_EQ(KnownStateFields() & kBaseRenderStateFields, kBaseRenderStateFields);
    EXPECT_EQ(KnownStateBits() & kBaseRenderStateFields, kBaseRenderState);
    EXPECT_TRUE(KnownStateBits() & kStateDepthTest) << "the reset leaves the depth test alone";
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(TextureOn(1));
    // A unit disabled directly is no longer vouched for.
    DisableTextureUnit(0);
    SetActiveTextureUnit(0);
    EXPECT_FALSE(KnownStateFields() & kStateTexture0);
    // With the field no longer known, ApplyState cannot take it as already on and has to enable it
    // in GL.
    ApplyState(kStateTexture0, kStateTexture0);
    EXPECT_TRUE(TextureOn(0));
}

TEST_F(StateBitsGl, TheActiveTextureUnitIsLeftAsItWas) {
    // Starts on unit 1 because a call that always ended on unit 0 would pass unnoticed from there.
    SetActiveTextureUnit(1);
    ApplyState(kStateTexture0 | kStateTexture1, kStateTexture0 | kStateTexture1);
    EXPECT_EQ(Get(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    // The active unit belongs to the GL context, not to the test, so it is put back by hand.
    SetActiveTextureUnit(0);
}

} // namespace
