// Orb_AnimMesh: loading a creature kind's model and list, and drawing its creatures.
#include "characters/AnimMesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "characters/CreatureShadows.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/DistanceFade.h"
#include "render/Frustum.h"
#include "render/GlErrors.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"

namespace {

constexpr const char* kSettingsFile = "engine.ini";

struct AnimMeshSettings {
    bool read = false;
    int allowVar = 0;
    float diffuse = 1.0f, ambient = 0.43f, specular = 0.0f;
};
AnimMeshSettings s_settings;

// The file is read on the first call and the values are kept, so later edits to it have no effect
// during the run.
const AnimMeshSettings& Settings() {
    if (!s_settings.read) {
        s_settings.allowVar = int(GetIniValue("anim_allow_var", kSettingsFile, 0.0f));
        s_settings.diffuse = GetIniValue("anim_light_diffuse", kSettingsFile, 1.0f);
        s_settings.ambient = GetIniValue("anim_light_ambient", kSettingsFile, 0.43f);
        s_settings.specular = GetIniValue("anim_light_specular", kSettingsFile, 0.0f);
        s_settings.read = true;
    }
    return s_settings;
}

void CheckRange(const char* label) {
    if (glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV)) {
        GLint valid = 1;
        glGetIntegerv(GL_VERTEX_ARRAY_RANGE_VALID_NV, &valid);
        if (!valid) ConsolePrintf("Error: VAR state is invalid: %s", label);
    }
}

// OpenGL applies the last call to a vertex first: scale, pitch, roll, heading, then the move.
// DrawCulled uses this both for the model matrix and for drawing, so that lighting and picture
// agree on where the creature stands.
void ApplyTransform(float x, float y, float z, float heading, float pitch, float roll, float scale) {
    glTranslatef(x, y, z);
    glRotatef(heading, 0, 0, 1);
    glRotatef(roll, 0, 1, 0);
    glRotatef(pitch, 1, 0, 0);
    glScalef(scale, scale, scale);
}

// A point through the inverse model matrix, divided by its w.
void ToModelSpace(const double inv[16], const float p[3], float out[3]) {
    double v[4];
    // The matrix is column-major as OpenGL returns it, and the point counts as having w = 1, so
    // elements 12 to 15 are added unscaled.
    for (int r = 0; r < 4; ++r) v[r] = inv[r] * p[0] + inv[4 + r] * p[1] + inv[8 + r] * p[2] + inv[12 + r];
    double w = v[3] != 0 ? v[3] : 1.0;
    for (int k = 0; k < 3; ++k) out[k] = float(v[k] / w);
}

// The rotations of the cube-map matrices, built on the identity matrix stack.
void BuildCubeMatrices(const View& view, float heading, float pitch, float roll) {
    float m[16];
    // The matrix stack serves as a calculator here; the push and pop leave the caller's modelview
    // matrix as it was.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    glRotatef(-view.yaw - heading, 0, 1, 0);
    glRotatef(view.pitch, 1, 0, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    OrbAnimSetCubemapMatrix(m);
    glLoadIdentity();
    // The second matrix repeats the rotations of ApplyTransform in the same order, without its
    // move and scale. A change to the order there has to be made here too.
    glRotatef(heading, 0, 0, 1);
    glRotatef(roll, 0, 1, 0);
    glRotatef(pitch, 1, 0, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    OrbAnimSetCubemapMatrix2(m);
    glPopMatrix();
}

} // namespace

// The values skip 7 and 8, so an entry's position is not its mode value: value 9 stands at
// position 7.
const RenderModeName kRenderModeNames[9] = {
    {0, "SHADOW_GEN_STAGE"}, {1, "COLORED"}, {2, "DECAL"},   {3, "CUBE_REFLEX"}, {4, "CUBE_REFRACT"},
    {5, "PREDATOR"},         {6, "BUMP"},    {9, "BUMP_TS"}, {10, "FULL_WHITE"}};

int FrameCountOf(int32_t first, int32_t last, const char* path) {
    // In 64 bits: both numbers come from the file, and INT_MIN .. INT_MAX would overflow.
    const int64_t count = int64_t(last) - first + 1;
    // Both ends count, so frames 0 to 99 give 100. A last frame before the first gives zero or
    // less and is refused.
    if (count >= 1 && count <= kMaxAnimFrames) return int(count);
    ConsolePrintf("Warning: %s: frames %d to %d are no animation, none used", path, int(first), int(last));
    return 0;
}

int ChooseRenderMode(const char* path, int demoMode, int animRenderMode, bool shaders, int current) {
    int bump = shaders ? ORB_BUMP_TS : ORB_BUMP;
    // Reflection and refraction are open to paths containing "rex." or "brach."; other creatures,
    // demo mode 1 and a negative setting get the bump mode that the hardware supports.
    if (demoMode == 1 || animRenderMode < 0 || (!std::strstr(path, "rex.") && !std::strstr(path, "brach.")))
        return bump;
    switch (animRenderMode) {
    case 0:
        return bump;
    case 1:
        return ORB_CUBE_REFLEX;
    case 2:
        return ORB_CUBE_REFRACT;
    default:
        // A setting above 2 leaves the creature's mode alone, so one chosen elsewhere survives
        // from frame to frame.
        return current;
    }
}

// Radius 1 gives 20.4 and is raised to 32; radius 5 gives 102. Cull also stops at 204, which a
// radius of 10 just reaches.
float CreatureReach(float radius) {
    float reach = radius * 20.4f;
    return reach < 32 ? 32 : reach;
}

// Returns an object even when loading fails, so callers must test its model member. The order
// matters: the model loads first because its result sizes the vertex memory, the root bone then
// supplies the frame count, and the animation list is checked against that count.
Orb_AnimMesh* CreateAnimMesh(const char* geometryFile, const char* animationFile, const char* listFile,
                             float scale, float animSpeed, float sensitivity, int lifeLevel, int kindIndex) {
    Orb_AnimMesh* m = new Orb_AnimMesh;
    m->scale = scale;
    std::snprintf(m->name, sizeof m->name, "%s", geometryFile);
    // Drops one leading character at a time until no separator is left, which leaves the bare file
    // name; the strlen bytes moved include the terminating zero.
    while (m->name[0] && (std::strchr(m->name, '\\') || std::strchr(m->name, '/')))
        std::memmove(m->name, m->name + 1, std::strlen(m->name));
    m->model = new OrbModel;
    int bytes = m->model->LoadModel(geometryFile, animationFile);
    if (bytes > 0) {
        if (Settings().allowVar && g_pipeline) {
            m->memory_ = g_pipeline->GetPointer(bytes);
            // Remembered because the destructor must hand the block back to where it came from,
            // the pipeline or the heap.
            m->memoryFromPipeline_ = m->memory_ != nullptr;
        } else {
            m->memory_ = std::malloc(size_t(bytes));
        }
    }
    if (bytes <= 0 || !m->memory_) {
        delete m->model;
        m->model = nullptr;
    } else {
        m->model->SetVARPointer(m->memory_);
        m->model->scale *= scale;
        // Entry 3 is the time scale used in posing, entries 4 and 5 the first and last frame.
        // Without a root bone they stay 0, which makes a frame count of 1.
        if (m->model->rootBone) std::memcpy(m->boneHeader, m->model->rootBone->header, sizeof m->boneHeader);
        m->frameCount = FrameCountOf(m->boneHeader[4], m->boneHeader[5], geometryFile);
        // A model without geometry is kept with a warning; Cull then refuses to draw it.
        if (m->model->numGeoms == 0 || !m->model->geoms[0]) {
            ConsolePrintf("Warning: no geoms loaded");
        } else {
            if (m->model->numGeoms > 1) ConsolePrintf("Warning: several geoms detected");
            LogPrintf("  %d frames", m->frameCount);
        }
    }
    std::snprintf(m->path, sizeof m->path, "%s", geometryFile);
    if (m->model) {
        LoadAnimList(listFile, m->frameCount, &m->animations);
        m->sensitivity = sensitivity;
        m->lifeLevel = lifeLevel;
        m->animSpeed = animSpeed * 1.15f;
        m->kindIndex = kindIndex;
        if (m->model->numGeoms > 0 && m->model->geoms[0]) {
            const Geom* g = m->model->geoms[0];
            LogPrintf("  %d faces, %d verts, %d tverts", g->numFaces, g->numVertices, g->numTexVertices);
            RefreshLoadingScreen(nullptr);
        } else {
            ConsolePrintf("  no geoms loaded: %s", m->path);
        }
    }
    return m;
}

Orb_AnimMesh::~Orb_AnimMesh() {
    // The model goes first, while the vertex memory it was given still exists.
    delete model;
    // A pipeline block is never passed to free; if the pipeline is already gone, the block is left
    // alone.
    if (memory_ && memoryFromPipeline_ && g_pipeline)
        g_pipeline->ReleasePointer(memory_);
    else if (memory_ && !memoryFromPipeline_)
        std::free(memory_);
    if (fence) glDeleteFencesNV(1, &fence);
}

void DestroyAnimMesh(Orb_AnimMesh* mesh) {
    delete mesh;
}

void Orb_AnimMesh::StartAnimation(AnimState& state, const char* animName, int channel) {
    StartAnimationIn(animations, state, animName, channel, name);
}

void Orb_AnimMesh::UpdateAnimations(AnimState& state, float timeFactor) {
    UpdateAnimationsIn(animations, state, timeFactor, animSpeed);
}

// Same frames, same weights, same animations: the pose would come out the same.
static bool SamePose(const AnimState& a, const AnimState& b) {
    for (int k = 0; k < 2; ++k) {
        const AnimChannel &x = a.channel[k], &y = b.channel[k];
        if (x.frame != y.frame || x.prevFrame != y.prevFrame || x.blend != y.blend || x.anim != y.anim ||
            x.prevAnim != y.prevAnim)
            return false;
    }
    return true;
}

void Orb_AnimMesh::PoseSkeleton(const AnimState& state, bool firstTime) {
    if (!model || !model->rootBone) return;
    // A creature drawn again in the same frame (reflection, shadow texture) keeps its pose, and
    // the library then skips the skinning too.
    if (!firstTime && posedState_ == &state && SamePose(state, posedCopy_)) return;
    // After a first-time pose no state is remembered, so the next call is certain to pose.
    posedState_ = firstTime ? nullptr : &state;
    posedCopy_ = state;
    poseCount_++;
    OrbBone* root = model->rootBone;
    float timeScale = float(boneHeader[3]);
    if (firstTime)
        root->PoseFirstTime();
    else if (lifeLevel != 0)
        root->PoseSimple(timeScale * state.channel[0].frame);
    else
        root->Pose(state, timeScale);
}

void Orb_AnimMesh::Render(const View& view, float x, float y, float z, float heading, float pitch, float roll,
                          AnimState& state, CreatureDrawState& draw, bool mainPass, float shade) {
    if (Cull(view, x, y, z, draw, mainPass))
        DrawCulled(view, x, y, z, heading, pitch, roll, state, draw, mainPass, shade);
}

// The main pass decides visibility and the other passes reuse its verdict, so it has to come
// before them. This also sets radius and height, which DrawCulled reads, so a creature must be
// culled before it is drawn.
bool Orb_AnimMesh::Cull(const View& view, float x, float y, float z, CreatureDrawState& draw, bool mainPass) {
    if (!model || !model->rootBone || model->numGeoms == 0 || !model->geoms[0]) {
        ConsolePrintf("Error: Orb_AnimMesh::Render: model not ready");
        return false;
    }
    if (!mainPass && z < g_waterLevel) return false;
    DrainGLErrors("Render1");
    CheckRange("entering Render");

    radius = model->radius * scale;
    height = model->centerHeight * scale;
    // Passes other than the main one leave this placeholder in place, as do creatures rejected
    // before their distance is measured.
    draw.distance = 1024;
    if (!mainPass && !draw.visible) return false;
    float reach = CreatureReach(radius);
    if (mainPass) {
        // Cleared first and set again after the last test, so every early return below leaves the
        // creature hidden.
        draw.visible = 0;
        if (!SphereInFrustum(view, x, y, z + height, radius)) return false;
        if (g_run.showGround) {
            // While hidden, the ground test runs on each call so that the creature can reappear at
            // once. While in view it is repeated when the seconds differ by more than 2; the
            // byte's wrap from 255 to 0 also counts as a large difference and just brings the test
            // forward.
            if (occluded || std::abs(int(g_frameClock.secondsByte) - int(occlusionSecond)) > 2) {
                occlusionSecond = g_frameClock.secondsByte;
                occluded = !CTerrainDLL::IsObjectNotClosedByGround(x, y, z + 5.0f, 1.25f);
            }
            if (occluded) return false;
        }
        // Distance is measured on the ground plane; the viewer's height does not count.
        float dx = x - view.x, dy = y - view.y;
        draw.distance = std::sqrt(dx * dx + dy * dy);
        if (draw.distance > reach || draw.distance > 204) return false;
        draw.visible = 1;
    }
    return true;
}

// Builds the model matrix, poses the skeleton, chooses the mode, brings light and eye into model
// space and lets the model calculate before it draws. OpenGL state is changed around the draw and
// put back after it, and walking creatures finally get their ground shadow. The render mode is
// stored in the creature's draw state because later frames and the shadow choice read it.
void Orb_AnimMesh::DrawCulled(const View& view, float x, float y, float z, float heading, float pitch,
                              float roll, AnimState& state, CreatureDrawState& draw, bool mainPass,
                              float shade) {
    // The kind's model matrix is this creature's from here on (several creatures share a kind).
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Starting from identity keeps the camera out of modelMatrix, so its inverse leads from world
    // space to model space.
    glLoadIdentity();
    ApplyTransform(x, y, z, heading, pitch, roll, scale);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelMatrix);
    glPopMatrix();

    PoseSkeleton(state, false);
    draw.renderMode = ChooseRenderMode(path, g_run.demoMode, g_switches.anim_render_mode,
                                       GLCaps.textureShader && GLCaps.vertexProgram, draw.renderMode);

    // The light sits so far off, at a fixed offset from the creature, that its rays are
    // practically parallel over the body.
    float light[3] = {x, y - 30000, z + 12000};
    if (g_run.lightTest) {
        // The angle is the model animation clock: 1.5 at start, + 0.06 x dt per frame.
        light[0] = x + 6 * std::sin(g_frameClock.modelAnimClock);
        light[1] = y + 6 * std::cos(g_frameClock.modelAnimClock);
        light[2] = z + height + 3;
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glDisable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        glPushMatrix();
        glTranslatef(light[0], light[1], light[2]);
        GLUquadric* q = gluNewQuadric();
        gluSphere(q, 0.025, 8, 8);
        gluDeleteQuadric(q);
        glPopMatrix();
        glPopAttrib();
    }
    const AnimMeshSettings& set = Settings();
    float d = set.diffuse, a = set.ambient;
    // A bump factor of 10 with the switch at 1 passes the configured specular through unchanged;
    // the switch at 0 removes it.
    float s = float(g_switches.anim_bump_factor) * float(g_switches.anim_specular_on) * set.specular * 0.1f;
    float diffuse[4] = {d, d, d, 1}, ambient[4] = {a, a, a, 1}, specular[4] = {s, s, s, 1};
    double inv[16];
    float lightModel[3] = {0, 0, 0}, eyeModel[3] = {0, 0, 0};
    float eye[3] = {view.x, view.y, view.z};
    // A matrix without an inverse, as with scale 0, leaves light and eye at the model's origin.
    if (InvertMatrix(modelMatrix, inv)) {
        ToModelSpace(inv, light, lightModel);
        ToModelSpace(inv, eye, eyeModel);
    }
    model->SetUpLighting(lightModel, diffuse, ambient, specular, eyeModel);
    BuildCubeMatrices(view, heading, pitch, roll);
    OrbAnimSetTestInt(g_switches.test_int - 5);
    // The shared switch itself is raised to 1, not a copy, so the smallest factor passed on is
    // 0.1.
    if (g_switches.anim_bump_factor < 1) g_switches.anim_bump_factor = 1;
    OrbAnimSetBumpFactor(float(g_switches.anim_bump_factor) * 0.1f);
    model->Calculate(0.0f, modelMatrix, draw.renderMode);

    glPushMatrix();
    ApplyTransform(x, y, z, heading, pitch, roll, scale);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_LIGHTING);
    if (lifeLevel == 0) glEnable(GL_CULL_FACE);
    glColor4f(1, 1, 1, 1);
    DrainGLErrors("before pOrbModel->Draw");
    CheckRange("before pOrbModel->Draw");
    if (g_pipeline) g_pipeline->DisableArrays();
    // With the setting at 0 the vertices are in heap memory, outside the driver's vertex range, so
    // the range is switched off for this draw and back on afterwards.
    bool rangeOff = GLCaps.vertexArrayRange && set.allowVar == 0;
    if (rangeOff) glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    if (g_switches.anim_polygon_mode == 1) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (g_switches.anim_polygon_mode == 2) glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    // The wait matters only when the driver reads the vertex memory after the call returns (the
    // pipeline's range); heap arrays are taken in at the draw call, and waiting there would drain
    // the whole frame's rendering once per creature.
    const bool fenced = GLCaps.fence && memoryFromPipeline_;
    if (fenced) {
        // A new fence is set once at creation because testing one that was never set is an OpenGL
        // error.
        if (!fence) {
            glGenFencesNV(1, &fence);
            glSetFenceNV(fence, GL_ALL_COMPLETED_NV);
        }
        if (!glTestFenceNV(fence)) glFinishFenceNV(fence);
    }
    // Towards the end of its draw distance the creature thins out through the screen door
    // instead of vanishing from one frame to the next.
    const float reach = CreatureReach(radius);
    // The fade ends at the limit Cull applies, the smaller of reach and 204, so the creature is
    // fully thinned where culling takes over.
    const bool faded = mainPass && FadeOn(FarShare(draw.distance, std::min(reach, 204.0f)), false);
    glPushAttrib(GL_ENABLE_BIT);
    // A shade of 0 or more selects the shadow-texture stage, scaled to a byte: 0.5 becomes 127. A
    // negative shade means ordinary drawing.
    if (shade >= 0) {
        g_frameClock.polygons += model->Draw(ORB_SHADOW_GEN_STAGE, int(shade * 255));
    } else {
        int value = draw.envTexture;
        // The two cube-map modes draw nothing until the creature has a cube map; other modes get
        // -1 in place of a missing one.
        bool skip = value == 0 && (draw.renderMode == ORB_CUBE_REFLEX || draw.renderMode == ORB_CUBE_REFRACT);
        if (value == 0) value = -1;
        // The secondary passes draw the shader bump mode as a plain decal, without changing the
        // creature's stored mode.
        int mode = !mainPass && draw.renderMode == ORB_BUMP_TS ? ORB_DECAL : draw.renderMode;
        if (!skip) g_frameClock.polygons += model->Draw(mode, value);
    }
    glPopAttrib();
    if (faded) FadeOff();
    // Marks the end of this draw, so the kind's next creature waits until the card has finished
    // reading the shared vertex memory.
    if (fenced && fence) glSetFenceNV(fence, GL_ALL_COMPLETED_NV);
    if (g_switches.anim_polygon_mode == 1 || g_switches.anim_polygon_mode == 2)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (rangeOff) glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);

    DrainGLErrors("after pOrbModel->Draw");
    ResetRenderState();
    if (g_pipeline) g_pipeline->SetPointers();
    glPopMatrix();
    ResetRenderState();
    if (g_pipeline) g_pipeline->SetPointers();
    CheckRange("after pOrbModel->Draw");

    if (mainPass && lifeLevel == 0 && draw.distance < 50 &&
        (draw.renderMode == ORB_DECAL || draw.renderMode == ORB_BUMP || draw.renderMode == ORB_BUMP_TS)) {
        // Full strength up to a distance of about 33, then falling: 0.6 at 40 and nothing at 50,
        // where the shadow is dropped.
        const float fade = std::min(1.0f, (1 - draw.distance * 0.02f) * 3);
        if (g_run.shadows && draw.shadowTexture)
            DrawProjectedShadow(x, y, radius, draw, fade);
        else
            // Sized to the body and as dark as the projected shadow: a fixed small, faint blob
            // under a large creature read as no shadow at all.
            DrawBlobShadow(x, y, std::max(1.0f, radius * 0.6f),
                           std::min(1.0f, (1 - draw.distance * 0.02f) * 3) * 0.6f);
    }
    glDisable(GL_NORMALIZE);
}
