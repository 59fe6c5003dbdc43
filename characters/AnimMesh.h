#pragma once
// The loaded model of one creature kind: its OrbModel, its animation list, and the drawing of any
// number of creatures of the kind, each with its own animation and draw state.
#include <cstdint>

#include "characters/AnimList.h"
#include "external/anim/OrbAnim.h"
#include "render/View.h"

// What Render reads and writes per creature (kept in the creature record).
struct CreatureDrawState {
    unsigned shadowTexture = 0;
    double shadowProjection[16] = {};
    double shadowView[16] = {};
    float distance = 0;
    unsigned char visible = 0;
    int envTexture = 0; // the creature's cube map
    int renderMode = ORB_BUMP;
    int shadowSize = 0;
};

// Render mode values and their names as the editor shows them.
struct RenderModeName {
    int value;
    const char* name;
};
extern const RenderModeName kRenderModeNames[9];

class Orb_AnimMesh {
  public:
    OrbModel* model = nullptr;
    char name[512] = {};
    float scale = 1;
    float modelMatrix[16] = {};
    float animSpeed = 1;
    list<AnimRecord> animations;
    int frameCount = 0;
    int boneHeader[6] = {};
    int lifeLevel = 0; // 0 walking, 1 flying, -1 swimming
    float radius = 0;
    float height = 0;
    char path[256] = {};
    static constexpr int kSoundSlots = 8;
    char sounds[kSoundSlots][128] = {}, walkSounds[kSoundSlots][128] = {},
         aggressionSounds[kSoundSlots][128] = {};
    int kindIndex = 0;
    int huntedKind = -1, enemyKind = -1;
    unsigned char occlusionSecond = 0;
    unsigned char occluded = 0;
    float sensitivity = 0;
    float lastSoundTime = 0;
    unsigned fence = 0;

    ~Orb_AnimMesh();
    void StartAnimation(AnimState& state, const char* animName, int channel);
    // Advances the animations by timeFactor frame-time units (0 holds them).
    void UpdateAnimations(AnimState& state, float timeFactor);
    void PoseSkeleton(const AnimState& state, bool firstTime);
    // Culls for the view, then draws (the shadow textures and tests; the creature pass culls
    // every creature first, then draws those chosen).
    void Render(const View& view, float x, float y, float z, float heading, float pitch, float roll,
                AnimState& state, CreatureDrawState& draw, bool mainPass, float shade);
    // The culling for one view: frustum, ground and reach in the main pass, last main pass's
    // verdict in the others; sets draw.visible and draw.distance. True when it is to be drawn.
    bool Cull(const View& view, float x, float y, float z, CreatureDrawState& draw, bool mainPass);
    // The drawing of a creature Cull chose: posing, lighting, the render mode, the mesh.
    void DrawCulled(const View& view, float x, float y, float z, float heading, float pitch, float roll,
                    AnimState& state, CreatureDrawState& draw, bool mainPass, float shade);

    // Skeleton posings so far (a creature drawn twice with the same pose is posed once).
    int PoseCount() const { return poseCount_; }

  private:
    const AnimState* posedState_ = nullptr; // the state the skeleton was last posed for
    AnimState posedCopy_{};
    int poseCount_ = 0;
    void* memory_ = nullptr; // heap block when not from the vertex pipeline
    bool memoryFromPipeline_ = false;
    friend Orb_AnimMesh* CreateAnimMesh(const char*, const char*, const char*, float, float, float, int, int);
};

// Builds the mesh; its model member is null when loading failed.
Orb_AnimMesh* CreateAnimMesh(const char* geometryFile, const char* animationFile, const char* listFile,
                             float scale, float animSpeed, float sensitivity, int lifeLevel, int kindIndex);
void DestroyAnimMesh(Orb_AnimMesh* mesh);
// The render mode a creature of this mesh gets (run values as arguments, for tests).
int ChooseRenderMode(const char* path, int demoMode, int animRenderMode, bool shaders, int current);
// The frame count of a model whose animation runs from frame `first` to `last`; 0 (with a
// warning) when that is no count of 1 .. kMaxAnimFrames.
constexpr int64_t kMaxAnimFrames = 1 << 24;
int FrameCountOf(int32_t first, int32_t last, const char* path);
// Creatures farther than this from the viewer (and than their reach) are not drawn.
float CreatureReach(float radius);
