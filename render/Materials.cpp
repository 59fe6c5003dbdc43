// Material setup of the vertex pipeline: the texture and fixed-function state of one batch of a
// static-object material, by surface kind, and its undoing.
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"
#include "render/StateBits.h"

namespace {
constexpr int kStride = int(sizeof(PipelineVertex));

// Blending wins over alpha testing when both flags are set. The mask names both bits, so whichever
// the previous material had on and this one does not want is cleared.
void CullingFromFlags(const MaterialSlot& m) {
    StateBits bits = kStateCullFace;
    if (m.blended)
        bits = 0;
    else if (m.alphaTested)
        bits = kStateAlphaTest;
    ApplyState(bits, kStateAlphaTest | kStateCullFace);
}

// The frame is chosen before the position moves on, so every frame shows for its full share.
void AdvanceAnimation(MaterialSlot& m) {
    if (m.frameCount == 0) return;
    // The position restarts at 0 and drops any excess. With 4 frames and a step of 0.1, 3.95 shows
    // frame 3 and is stored as 4.05; the next call shows frame 0. Each BeginMaterial takes a step,
    // so a material begun twice in a frame runs twice as fast.
    if (m.framePosition >= float(m.frameCount)) m.framePosition = 0.0f;
    m.texture = m.firstFrameTexture + int(m.framePosition);
    m.framePosition += g_frameClock.timeFactor * m.frameRate;
}

// Multiplies onto the active unit's texture matrix, which must be identity beforehand; EndMaterial
// resets it. GL applies the last call first, so coordinates turn about the texture's centre and
// are then scrolled: at 90 degrees (1, 0.5) goes to (0.5, 1).
void ScrollAndRotate(const MaterialSlot& m, float clock) {
    glMatrixMode(GL_TEXTURE);
    glTranslatef(clock * m.uSpeed, clock * m.vSpeed, 0.0f);
    glTranslatef(0.5f, 0.5f, 0.0f);
    glRotatef(clock * m.rotationSpeed, 0.0f, 0.0f, 1.0f);
    glTranslatef(-0.5f, -0.5f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    if (m.rotationSpeed != 0.0f) {
        // A rotated texture must not repeat into the corners.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

void SphereMap() {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void IdentityTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}
} // namespace

// Pair each call with EndMaterial of the same surface kind, with unitSet_ and baseVertex_
// unchanged between them, because EndMaterial works out from these what to undo. The animation
// advances before the switch since it picks the texture bound there.
void Orb_Pipeline::BeginMaterial(int surfaceKind, int, MaterialSlot& m) {
    CullingFromFlags(m);
    AdvanceAnimation(m);
    const float clock = g_frameClock.envClock;
    // The unit whose coordinates are the material's own (set 0).
    const int unit = unitSet_[1] == 0 ? 1 : 0;
    const PipelineVertex* base = buffer_ + baseVertex_;
    switch (surfaceKind) {
    case kSurfaceTexCoordAnimation:
        SetActiveTextureUnit(unit);
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
        ScrollAndRotate(m, clock);
        break;
    case kSurfaceEnvironmentMap:
        SetActiveTextureUnit(unit);
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
        SphereMap();
        break;
    case kSurfaceWater:
        // Two layers of one texture, scrolled across each other and added signed; both read
        // set 0 of this object's own vertices.
        SetActiveTextureUnit(1);
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
        // Signed addition is a + b - 0.5, so a mid-grey texel in one layer leaves the other
        // unchanged.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_ADD_SIGNED_EXT);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_EXT, GL_ADD_SIGNED_EXT);
        glMatrixMode(GL_TEXTURE);
        // The quarter turn makes this layer move along s while the one on unit 0 moves along t;
        // both use uSpeed.
        glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
        glTranslatef(clock * m.uSpeed, 0.0f, 0.0f);
        SetActiveTextureUnit(0);
        ApplyState(kStateTexture0, kStateTexture0);
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
        // The matrix mode is still GL_TEXTURE, but unit 0 is active now, so this moves the other
        // layer's matrix.
        glTranslatef(0.0f, clock * m.uSpeed, 0.0f);
        glMatrixMode(GL_MODELVIEW);
        for (int client = 0; client < 2; ++client) {
            // A unit already reading set 0 keeps its pointer; only moved ones are marked, for
            // EndMaterial to put back.
            if (unitSet_[client] == 0) continue;
            SetClientTextureUnit(client);
            glTexCoordPointer(2, GL_FLOAT, kStride, reinterpret_cast<const char*>(base) + 24);
            waterMovedUnit_[client] = true;
        }
        SetClientTextureUnit(0);
        // An enabled colour array would override the constant colour set next.
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(0, 0, 0, 0);
        SetActiveTextureUnit(1);
        break;
    default:
        // Binds on whichever unit the caller left active, as no unit is selected here.
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
        break;
    }
}

void Orb_Pipeline::EndMaterial(int surfaceKind) {
    const int unit = unitSet_[1] == 0 ? 1 : 0;
    switch (surfaceKind) {
    case kSurfaceTexCoordAnimation:
        SetActiveTextureUnit(unit);
        IdentityTextureMatrix();
        break;
    case kSurfaceEnvironmentMap:
        SetActiveTextureUnit(unit);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        IdentityTextureMatrix();
        break;
    case kSurfaceWater: {
        SetActiveTextureUnit(1);
        IdentityTextureMatrix();
        SetActiveTextureUnit(0);
        ApplyState(0, kStateTexture0);
        IdentityTextureMatrix();
        const PipelineVertex* base = buffer_ + baseVertex_;
        for (int client = 0; client < 2; ++client) {
            if (!waterMovedUnit_[client]) continue;
            // The pointer goes back to the set this unit had before, 24 bytes into the vertex for
            // set 0 and 32 otherwise.
            SetClientTextureUnit(client);
            glTexCoordPointer(2, GL_FLOAT, kStride,
                              reinterpret_cast<const char*>(base) + (unitSet_[client] == 0 ? 24 : 32));
            waterMovedUnit_[client] = false;
        }
        SetClientTextureUnit(0);
        SetActiveTextureUnit(1);
        break;
    }
    default:
        break;
    }
}
