#pragma once
// Boundary of the skeletal animation library: skinned models (".qgf" with skeleton and skin
// chunks), their animations (".qaf"), posing with two blended channels, CPU or GLSL skinning and
// the creature render modes. File forms: external/anim/README.md.
#include <cstdint>

typedef void (*AnimPrintf)(const char* format, ...);
// Texture id of an image; writes its alpha kind (0 nothing, 1 colour, 2 opacity, 3 alpha).
typedef unsigned int (*AnimTextureLoader)(const char* path, int* alphaKind);
// Unsigned RGBA normal map / signed HILO bump map made from a grey height image.
typedef unsigned int (*AnimNormalMapGenerator)(const char* name);
typedef unsigned int (*AnimHiloMapGenerator)(const char* name, bool negate);

// Once at start-up. Hardware (GLSL) skinning is used when both flags are set and the driver can
// run our vertex shaders; otherwise vertices are skinned on the CPU into the vertex memory.
bool InitOrbAnimationSubsystem(AnimPrintf print, bool hwSkinning, bool hwSkinningShadows,
                               AnimTextureLoader loadTexture, AnimNormalMapGenerator normalMap,
                               AnimHiloMapGenerator hiloMap);
// True when hardware skinning was chosen and works.
bool OrbAnimHardwareSkinning();

// Render modes: the values passed to Calculate and Draw.
enum OrbRenderMode : int {
    ORB_SHADOW_GEN_STAGE = 0, // flat silhouette of grey `value` (0..255) for shadow textures
    ORB_COLORED = 1,          // lit vertex colours, no texture
    ORB_DECAL = 2,            // lit decal texture
    ORB_CUBE_REFLEX = 3,      // cube-map reflection (`value` = cube-map texture)
    ORB_CUBE_REFRACT = 4,     // cube-map refraction (`value` = cube-map texture)
    ORB_PREDATOR = 5,         // refracted and shimmering (`value` = cube-map texture)
    ORB_BUMP = 6,             // per-pixel diffuse from the normal map
    ORB_BUMP_TS = 9,          // HILO bump map, tangent-space light and specular
    ORB_FULL_WHITE = 10,      // unlit white
};
// "COLORED", "DECAL", ...; null for a value that is no render mode.
const char* OrbRenderModeName(int mode);

// Shading inputs shared by every model (set per creature before Calculate/Draw).
// Cube-map matrices: eye-to-cube rotation (reflection) and the creature's orientation.
void OrbAnimSetCubemapMatrix(const float m[16]);
void OrbAnimSetCubemapMatrix2(const float m[16]);
// Developer test number (shading experiments; 0 is the normal look).
void OrbAnimSetTestInt(int value);
// Bump strength 0.1 .. 1.
void OrbAnimSetBumpFactor(float factor);

// One channel of a creature's animation: frame numbers of the ".qaf", the weight of the previous
// animation (1 right after a change, falling to 0), animation indices (the caller's list).
struct AnimChannel {
    float frame;
    float prevFrame;
    float blend;
    uint8_t anim;
    uint8_t prevAnim;
};
// Channel 0 plays the body (loops), channel 1 actions layered over it (head turns, blinks).
struct AnimState {
    AnimChannel channel[2];
    float speed; // movement speed, not used by the library
};

class OrbModel;

// One geometry of a model: counts as stored in the file; the rest is the library's.
class Geom {
  public:
    int numVertices = 0;
    int numTexVertices = 0;
    int numFaces = 0;
};

// A bone of the skeleton. The root bone carries the animation's six header integers and poses
// the whole skeleton.
class OrbBone {
  public:
    virtual ~OrbBone();
    // From the ".qaf" header: [0] version, [1] bone count, [2] total keys, [3] time scale
    // (ticks per frame), [4] first frame, [5] last frame.
    int header[6] = {0, 0, 0, 1, 0, 0};
    char name[32] = {};
    int index = 0;
    OrbBone* parent = nullptr;

    // Poses at the first frame (used once, when the creature appears).
    void PoseFirstTime();
    // Channel 0 only, at `ticks` (frame × time scale), no blending.
    void PoseSimple(float ticks);
    // Both channels with their blend weights; frames are multiplied by timeScale.
    void Pose(const AnimState& state, float timeScale);

  private:
    friend class OrbModel;
    OrbModel* model_ = nullptr;
};

struct OrbModelData; // the library's private part

class OrbModel {
  public:
    OrbModel();
    ~OrbModel();
    OrbModel(const OrbModel&) = delete;
    OrbModel& operator=(const OrbModel&) = delete;

    // Reads the skinned geometry and the animation; bytes of vertex memory needed, <= 0 failure
    // (reasons on the console).
    int LoadModel(const char* geometryFile, const char* animationFile);
    // Memory of at least LoadModel's size, kept by the caller for the model's life.
    void SetVARPointer(void* memory);

    // Positions in model space; colours RGBA.
    void SetUpLighting(const float lightPos[3], const float diffuse[4], const float ambient[4],
                       const float specular[4], const float eyePos[3]);
    // Skins the current pose for `renderMode` (skipped when nothing changed since the last call).
    void Calculate(float time, const float modelMatrix[16], int renderMode);
    // Draws with the current GL matrices; `value`: see OrbRenderMode. Triangles drawn.
    int Draw(int renderMode, int value);

    Geom* geoms[512] = {};
    int numGeoms = 0;
    OrbBone* rootBone = nullptr;
    float radius = 0.0f;       // bounding sphere of the bind pose about the centre
    float centerHeight = 0.0f; // height of the bind pose's centre above the origin
    float scale = 1.0f;        // the file's scale; the caller multiplies it by its own

    OrbModelData* data = nullptr;
};
