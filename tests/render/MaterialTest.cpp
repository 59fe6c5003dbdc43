// Material setup of the vertex pipeline: flags, animated frames, scrolled and rotated texture
// coordinates, sphere mapping and the two water layers, checked on the pixels they draw.
#include <cstring>

#include "foundation/RunValues.h"
#include "foundation/Log.h"
#include "render/Caps.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

// A 2 x 2 texture, nearest filtering, one colour per texel: (0,0) red, (1,0) green,
// (0,1) blue, (1,1) white.
const uint8_t kTexels[16] = {255, 0, 0, 255, 0, 204, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
const Rgba8 kTexel00 = {255, 0, 0, 255};
const Rgba8 kTexel10 = {0, 204, 0, 255};
const Rgba8 kTexel11 = {255, 255, 255, 255};

constexpr int kObjectFirst = 10; // the object's vertices do not start at vertex 0

class MaterialTest : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        dir_.Write("engine.ini", "pip_buff_size=100\r\n");
        GLCaps.vertexArrayRange = false;
        CreateVertexPipeline();
        p_ = g_pipeline;
        SetActiveTextureUnit(0);
        glEnable(GL_TEXTURE_2D); // as the object state leaves it
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // A decoy at vertex 0 and the object's quad at kObjectFirst: set 0 names texel (0,0)
        // and set 1 texel (1,1); the decoy has them the other way round.
        PipelineVertex decoy[4], quad[4];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            quad[i] =
                PipelineVertex{corners[i][0], corners[i][1], 0, 0, 0, 1, 0.25f, 0.25f, 0.75f, 0.75f, 1, 1, 1};
            decoy[i] = quad[i];
            std::swap(decoy[i].u0, decoy[i].u1);
            std::swap(decoy[i].v0, decoy[i].v1);
        }
        p_->UpdateAGPBufferEx(decoy, 4, 0);
        p_->UpdateAGPBufferEx(quad, 4, kObjectFirst);
        p_->SetPointers();
        p_->SetBase(kObjectFirst);
        g_frameClock.envClock = 0.0f;
        g_frameClock.timeFactor = 1.0f;
        std::memset(&m_, 0, sizeof(m_));
        m_.texture = int(texture_);
    }
    void TearDown() override {
        glMatrixMode(GL_TEXTURE);
        for (int unit : {1, 0}) {
            SetActiveTextureUnit(unit);
            glLoadIdentity();
        }
        glMatrixMode(GL_MODELVIEW);
        ResetRenderState();
        DestroyVertexPipeline();
        glDeleteTextures(1, &texture_);
        glDisableClientState(GL_VERTEX_ARRAY);
        GlFixture::TearDown();
    }
    void Draw() { glDrawArrays(GL_TRIANGLE_FAN, 0, 4); }

    TempDir dir_;
    Orb_Pipeline* p_ = nullptr;
    GLuint texture_ = 0;
    MaterialSlot m_;
};

TEST_F(MaterialTest, FlagsChooseAlphaTestAndCulling) {
    struct Case {
        uint8_t blended, alphaTested;
        bool alphaTest, cull;
    };
    for (const Case& c : {Case{0, 0, false, true}, Case{0, 1, true, false}, Case{1, 1, false, false},
                          Case{1, 0, false, false}}) {
        m_.blended = c.blended;
        m_.alphaTested = c.alphaTested;
        p_->BeginMaterial(kSurfacePlain, 0, m_);
        EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST) != 0, c.alphaTest) << int(c.blended) << int(c.alphaTested);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) != 0, c.cull) << int(c.blended) << int(c.alphaTested);
        p_->EndMaterial(kSurfacePlain);
    }
}

TEST_F(MaterialTest, AnimatedFramesAdvancePerDrawingAndWrap) {
    m_.frameCount = 4;
    m_.firstFrameTexture = 100;
    m_.frameRate = 0.1f;
    m_.framePosition = 3.9f;
    p_->BeginMaterial(kSurfacePlain, 0, m_);
    EXPECT_EQ(m_.texture, 103); // 3.9 still shows the fourth frame
    EXPECT_NEAR(m_.framePosition, 4.0f, 1e-5);
    p_->BeginMaterial(kSurfacePlain, 0, m_);
    EXPECT_EQ(m_.texture, 100); // at 4.0 it starts over
    g_frameClock.timeFactor = 2.0f;
    p_->BeginMaterial(kSurfacePlain, 0, m_);
    EXPECT_NEAR(m_.framePosition, 0.3f, 1e-5); // 0.1 + 2 x 0.1
}

// Set 0 of the quad is (0.25, 0.25): texel (0,0) unmoved.
TEST_F(MaterialTest, ScrolledAndRotatedCoordinatesPickTheirTexel) {
    struct Case {
        const char* name;
        float clock, uSpeed, vSpeed, rotation;
        Rgba8 want;
    };
    const Case cases[] = {
        {"Still", 1, 0, 0, 0, kTexel00},
        {"ScrolledHalfInU", 1, 0.5f, 0, 0, kTexel10},
        {"ScrolledByTheClock", 2, 0.25f, 0, 0, kTexel10},
        {"RotatedQuarterTurn", 1, 0, 0, 90, kTexel10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_frameClock.envClock = c.clock;
        m_.uSpeed = c.uSpeed;
        m_.vSpeed = c.vSpeed;
        m_.rotationSpeed = c.rotation;
        p_->SetStates(0); // unit 0 reads set 0: the material goes there
        p_->BeginMaterial(kSurfaceTexCoordAnimation, 0, m_);
        Draw();
        EXPECT_TRUE(ColourNear(ReadPixel(32, 32), c.want, 2));
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap == GL_CLAMP_TO_EDGE, c.rotation != 0);
        p_->EndMaterial(kSurfaceTexCoordAnimation);
        Draw();
        EXPECT_TRUE(ColourNear(ReadPixel(32, 32), kTexel00, 2)); // identity again
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

TEST_F(MaterialTest, EnvironmentMapGeneratesOnTheMaterialUnitUntilEnded) {
    for (int state : {0, 2}) {
        p_->SetStates(state);
        const int unit = state == 2 ? 1 : 0;
        p_->BeginMaterial(kSurfaceEnvironmentMap, 0, m_);
        SetActiveTextureUnit(unit);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S)) << state;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T)) << state;
        GLint mode = 0;
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, GL_SPHERE_MAP);
        p_->EndMaterial(kSurfaceEnvironmentMap);
        SetActiveTextureUnit(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S)) << state;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T)) << state;
    }
}

// Water with swapped sets (lightmapped types, whose batches leave unit 0 adding): unit 0 gives
// colour 0 + texel (0,0), unit 1 adds its texel signed. Both layers read set 0 of the object's
// own vertices: unit 1's set 0 (0.25, 0.25) turned a quarter becomes (-0.25, 0.25), texel (1,0).
// Afterwards unit 0 reads set 1 of the object's own vertices again: texel (1,1).
TEST_F(MaterialTest, WaterAddsItsTwoLayersSignedFromTheObjectsOwnVertices) {
    p_->SetStates(2);
    SetActiveTextureUnit(0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    SetActiveTextureUnit(1); // the caller's material unit, textured
    glEnable(GL_TEXTURE_2D);
    p_->BeginMaterial(kSurfaceWater, 0, m_);
    Draw();
    const Rgba8 addSigned = {128, 77, 0, 128}; // red + green 0.8 - 0.5, alpha 1 + 0 - 0.5
    EXPECT_TRUE(ColourNear(ReadPixel(32, 32), addSigned, 2));
    p_->EndMaterial(kSurfaceWater);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D); // unit 1 off; unit 0 on with the texture, as the caller does
    SetActiveTextureUnit(0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_COLOR_ARRAY);
    Draw();
    EXPECT_TRUE(ColourNear(ReadPixel(32, 32), kTexel11, 2));
}

} // namespace
