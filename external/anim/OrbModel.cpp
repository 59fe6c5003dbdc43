// OrbModel and OrbBone: loading a skinned model with its animation, posing and CPU skinning.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "external/anim/ModelData.h"
#include "textures/FileBytes.h"

namespace {

// 64 MiB, or 67,108,864 bytes; LoadModel passes this limit for the geometry and for the animation
// file.
constexpr long long kMaxModelBytes = 64ll << 20;

AnimLibrary s_lib;

// Keeps the last separator, so a texture name can be appended directly: "a/b/c.qgf" gives "a/b/".
// A bare file name gives an empty string, and texture names are then used as they stand.
std::string FolderOf(const char* path) {
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p + 1;
    return cut ? std::string(path, size_t(cut - path)) : std::string();
}

// Tangents along increasing u from each face's texture gradients, made orthogonal to the normal.
void ComputeTangents(OrbModelData& d) {
    // The face loop only adds, so each sum has to start at zero. Positions, normals, texture
    // coordinates and indices must be complete by now.
    d.bindTangent.assign(size_t(d.vertexCount) * 3, 0.0f);
    auto at = [&](const std::vector<float>& a, uint32_t i) {
        return Vector3{a[i * 3], a[i * 3 + 1], a[i * 3 + 2]};
    };
    for (size_t f = 0; f + 2 < d.indices.size(); f += 3) {
        uint32_t i0 = d.indices[f], i1 = d.indices[f + 1], i2 = d.indices[f + 2];
        Vector3 e1 = at(d.bindPos, i1) - at(d.bindPos, i0), e2 = at(d.bindPos, i2) - at(d.bindPos, i0);
        float du1 = d.uv[i1 * 2] - d.uv[i0 * 2], dv1 = d.uv[i1 * 2 + 1] - d.uv[i0 * 2 + 1];
        float du2 = d.uv[i2 * 2] - d.uv[i0 * 2], dv2 = d.uv[i2 * 2 + 1] - d.uv[i0 * 2 + 1];
        // Signed, twice the face's area in texture space. It is zero when the coordinates collapse
        // to a line or point, as they do in a geometry without any, and such a face adds nothing.
        float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < 1e-12f) continue;
        // With e1 = (2,0,0), e2 = (0,2,0) and texture steps (1,0) and (0,1), det is 1 and t is
        // (2,0,0). If u runs the other way, det is -1 and t becomes (-2,0,0), so mirrored mappings
        // keep the direction of increasing u.
        Vector3 t = (e1 * dv2 - e2 * dv1) * (1.0f / det);
        for (uint32_t i : {i0, i1, i2})
            for (int k = 0; k < 3; ++k) d.bindTangent[i * 3 + uint32_t(k)] += (&t.x)[k];
    }
    for (int i = 0; i < d.vertexCount; ++i) {
        Vector3 n = at(d.bindNormal, uint32_t(i)), t = at(d.bindTangent, uint32_t(i));
        // Removes the part along the normal, which works because BuildDrawVertices stored
        // normalized normals: n = (0,0,1) and t = (3,0,4) leave (3,0,0).
        t = t - n * Dot(n, t);
        // Nothing usable is left when all faces of the vertex were skipped or their tangents
        // cancelled. A perpendicular to the normal stands in; the y axis replaces x when the
        // normal lies near x, where the cross product would shrink towards zero.
        if (LengthSquared(t) < 1e-12f)
            t = Cross(n, std::fabs(n.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 1, 0});
        Normalize(t);
        std::memcpy(&d.bindTangent[size_t(i) * 3], &t.x, 12);
    }
}

// One drawn vertex per distinct (vertex, texture coordinate) corner; batches by material.
void BuildDrawVertices(OrbModelData& d, const std::string& folder) {
    const SkinnedModelFile& f = d.file;
    // At least one list exists even without textures, so material 0 is a valid fallback for every
    // face.
    size_t materials = f.textures.empty() ? 1 : f.textures.size();
    std::vector<std::vector<uint32_t>> perMaterial(materials);
    for (const SkinGeometry& g : f.geoms) {
        // Vertex numbers start again in each geometry, so the map must too; a shared one would
        // merge unrelated corners.
        std::unordered_map<uint64_t, uint32_t> corner;
        bool hasUv = g.numTexVertices > 0;
        d.hasTexCoords = d.hasTexCoords || hasUv;
        for (int face = 0; face < g.FaceCount(); ++face) {
            // A face takes four entries: three vertex numbers, then its material.
            int material = g.faces[size_t(face) * 4 + 3];
            if (material < 0 || size_t(material) >= materials) material = 0;
            for (int k = 0; k < 3; ++k) {
                uint32_t v = uint32_t(g.faces[size_t(face) * 4 + size_t(k)]);
                // Without separate texture faces, the vertex number also selects the texture
                // coordinate.
                uint32_t t = g.texFaces.empty() ? v : uint32_t(g.texFaces[size_t(face) * 3 + size_t(k)]);
                // The vertex fills the high 32 bits and the coordinate the low 32, so distinct
                // pairs cannot collide: (2, 5) and (5, 2) give different keys.
                uint64_t key = uint64_t(v) << 32 | t;
                // A new corner takes the current count as its index, before the count grows; a
                // repeated corner returns the index it got first. A vertex on a texture seam thus
                // becomes several drawn vertices.
                auto [it, added] = corner.try_emplace(key, uint32_t(d.vertexCount));
                if (added) {
                    ++d.vertexCount;
                    const Vector3& p = g.positions[v];
                    const Vector3& n = Normalized(g.normals[v]);
                    d.bindPos.insert(d.bindPos.end(), {p.x, p.y, p.z});
                    d.bindNormal.insert(d.bindNormal.end(), {n.x, n.y, n.z});
                    float u = hasUv ? g.texCoords[t * 2] : 0.0f, vv = hasUv ? g.texCoords[t * 2 + 1] : 0.0f;
                    d.uv.insert(d.uv.end(), {u, vv});
                    // All per-vertex arrays grow together here, so one draw index addresses the
                    // same vertex in each of them.
                    for (int s = 0; s < kBoneSlots; ++s) {
                        d.boneIndex.push_back(g.boneIndex[v * kBoneSlots + uint32_t(s)]);
                        d.boneWeight.push_back(g.boneWeight[v * kBoneSlots + uint32_t(s)]);
                    }
                }
                perMaterial[size_t(material)].push_back(it->second);
            }
        }
    }
    for (size_t m = 0; m < materials; ++m) {
        if (perMaterial[m].empty()) continue;
        DrawBatch b;
        // Taken before the indices are appended. Materials with 6 and 9 indices give batches
        // starting at 0 and 6.
        b.firstIndex = int(d.indices.size());
        b.indexCount = int(perMaterial[m].size());
        if (m < f.textures.size() && !f.textures[m].empty()) b.texturePath = folder + f.textures[m];
        d.indices.insert(d.indices.end(), perMaterial[m].begin(), perMaterial[m].end());
        d.batches.push_back(b);
    }
    // Has to come last, since it walks the finished index list.
    ComputeTangents(d);
}

// Measures the bind pose only, in model units. The cast relies on Vector3 being three packed
// floats, as in bindPos.
void ComputeBounds(OrbModel& m, const OrbModelData& d) {
    BoundingBox box =
        BoundingBoxFromPoints(reinterpret_cast<const Vector3*>(d.bindPos.data()), d.vertexCount);
    Vector3 c = BoxCenter(box);
    float r2 = 0;
    for (int i = 0; i < d.vertexCount; ++i) {
        Vector3 p{d.bindPos[size_t(i) * 3], d.bindPos[size_t(i) * 3 + 1], d.bindPos[size_t(i) * 3 + 2]};
        // Uses the farthest vertex, not the box corner: points at ±1 on the three axes give radius
        // 1, where half the box diagonal would be 1.73. Squares are compared so that one root is
        // enough.
        r2 = std::max(r2, LengthSquared(p - c));
    }
    m.radius = std::sqrt(r2);
    m.centerHeight = c.z;
}

// Runs once, from LoadModel, so a loader installed later does not reach models already loaded.
void LoadTextures(OrbModelData& d) {
    if (!s_lib.loadTexture) return;
    for (DrawBatch& b : d.batches)
        if (!b.texturePath.empty()) b.texture = s_lib.loadTexture(b.texturePath.c_str(), &b.alphaKind);
}

} // namespace

AnimLibrary& AnimLib() {
    return s_lib;
}

void AnimPrint(const char* format, ...) {
    if (!s_lib.print) return;
    char line[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminator.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it, for instance from a file
    // name, is not read as a format again.
    s_lib.print("%s", line);
}

// Calculate asks this to spare the other modes the cost of skinning tangents.
bool ModeNeedsTangents(int mode) {
    return mode == ORB_BUMP || mode == ORB_BUMP_TS || mode == ORB_PREDATOR;
}

// The pose lives in the model's shared data, so posing through any of its bones replaces the pose
// of the whole model.
void ApplyPose(OrbModelData& d, const PoseRequest& request) {
    if (d.posed && request == d.lastPose) return; // a second creature pass in the same pose
    PoseLocals(d.file, d.anim, request, &d.locals);
    BoneWorlds(d.file, d.locals, &d.world);
    d.skin.resize(d.world.size());
    // The inverse bind takes a vertex from the bind pose into the bone's space, and the world
    // transform carries it to the new pose. In the bind pose itself the product is the identity.
    for (size_t b = 0; b < d.world.size(); ++b) d.skin[b] = XformMul(d.world[b], d.inverseBind[b]);
    d.lastPose = request;
    d.posed = true;
    // Marks the vertex memory as stale; SkinIntoMemory compares this number with the one it last
    // skinned.
    ++d.poseVersion;
}

void SkinIntoMemory(OrbModelData& d, bool tangents) {
    if (!d.vertices || !d.posed) return;
    // Vertices skinned with tangents also serve a mode without them, but not the reverse: COLORED
    // followed by BUMP in one pose skins twice, BUMP followed by COLORED once.
    if (d.skinnedVersion == d.poseVersion && (d.skinnedTangents || !tangents)) return;
    SkinSource src{d.bindPos.data(),   d.bindNormal.data(), d.bindTangent.data(),
                   d.boneIndex.data(), d.boneWeight.data(), d.vertexCount};
    SkinVertices(d.skin.data(), src, tangents, d.vertices);
    d.skinnedVersion = d.poseVersion;
    d.skinnedTangents = tangents;
    ++d.skinCalls;
}

// ---- OrbBone ------------------------------------------------------------------------------------

OrbBone::~OrbBone() = default;

// Poses at header[4], the lowest frame PoseLocals allows, with zero blend weights and one channel.
void OrbBone::PoseFirstTime() {
    if (!model_ || !model_->data) return;
    PoseRequest r;
    r.frame[0] = r.prevFrame[0] = float(header[4]);
    ApplyPose(*model_->data, r);
}

// Ticks become fractional frames: with header[3] at 160, 400 ticks are frame 2.5. A header value
// of zero or less counts as 1 to avoid dividing by it.
void OrbBone::PoseSimple(float ticks) {
    if (!model_ || !model_->data) return;
    PoseRequest r;
    r.frame[0] = r.prevFrame[0] = ticks / float(header[3] > 0 ? header[3] : 1);
    ApplyPose(*model_->data, r);
}

void OrbBone::Pose(const AnimState& state, float timeScale) {
    if (!model_ || !model_->data) return;
    // Frames × time scale are ticks; the tracks count in frames of header[3] ticks.
    float toFrames = timeScale / float(header[3] > 0 ? header[3] : 1);
    PoseRequest r;
    for (int c = 0; c < 2; ++c) {
        r.frame[c] = state.channel[c].frame * toFrames;
        r.prevFrame[c] = state.channel[c].prevFrame * toFrames;
        // Negative and NaN weights become 0; ChannelPose applies the upper limit of 1.
        r.blend[c] = state.channel[c].blend > 0 ? state.channel[c].blend : 0.0f;
    }
    // Makes PoseLocals add channel 1's offset from the bind pose to channel 0.
    r.layered = true;
    ApplyPose(*model_->data, r);
}

// ---- OrbModel -----------------------------------------------------------------------------------

OrbModel::OrbModel() : data(new OrbModelData) {}

// The bone list and the GL state are reached through data, so data goes last. The memory given to
// SetVARPointer stays the caller's.
OrbModel::~OrbModel() {
    if (!data) return;
    ReleaseModelGl(*data);
    for (OrbBone* b : data->bones) delete b;
    for (int i = 0; i < numGeoms; ++i) delete geoms[i];
    delete data;
}

// Returns the bytes the caller must provide to SetVARPointer, or 0 on failure. A set rootBone
// marks a loaded model, so a second load is refused.
int OrbModel::LoadModel(const char* geometryFile, const char* animationFile) {
    if (!data || !geometryFile || !animationFile || rootBone) return 0;
    OrbModelData& d = *data;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(geometryFile, kMaxModelBytes, &bytes)) {
        AnimPrint("Error: cannot read model %s", geometryFile);
        return 0;
    }
    if (!ParseSkinnedQgf(bytes.data(), bytes.size(), geometryFile, AnimPrint, &d.file)) return 0;
    if (!ReadWholeFile(animationFile, kMaxModelBytes, &bytes)) {
        AnimPrint("Error: cannot read animation %s", animationFile);
        return 0;
    }
    // The bone count is passed because PoseLocals looks up a track by bone number.
    if (!ParseQaf(bytes.data(), bytes.size(), animationFile, int(d.file.bones.size()), AnimPrint, &d.anim))
        return 0;

    BuildDrawVertices(d, FolderOf(geometryFile));
    // The last check that can fail; bones and geoms are allocated only after it.
    if (d.vertexCount == 0) {
        AnimPrint("Error: %s has no faces", geometryFile);
        return 0;
    }
    // These counts describe the source geometry; d.vertexCount can be larger because corners are
    // split at texture seams.
    for (const SkinGeometry& g : d.file.geoms) {
        Geom* geom = new Geom;
        geom->numVertices = int(g.positions.size());
        geom->numTexVertices = g.numTexVertices;
        geom->numFaces = g.FaceCount();
        geoms[numGeoms++] = geom;
    }
    for (size_t b = 0; b < d.file.bones.size(); ++b) {
        OrbBone* bone = new OrbBone;
        bone->index = int(b);
        std::memcpy(bone->name, d.file.bones[b].name, sizeof bone->name);
        std::memcpy(bone->header, d.anim.header, sizeof bone->header);
        bone->model_ = this;
        d.bones.push_back(bone);
    }
    // A second pass, because a parent may have a higher number than its child and must exist
    // before it is linked.
    for (size_t b = 0; b < d.bones.size(); ++b) {
        int parent = d.file.bones[b].parent;
        d.bones[b]->parent = parent >= 0 ? d.bones[size_t(parent)] : nullptr;
    }
    rootBone = d.bones[size_t(d.file.root)];

    std::vector<LocalPose> bind;
    BindLocals(d.file, &bind);
    // Borrows d.world for the bind pose; the first ApplyPose overwrites it, and only the inverses
    // are kept.
    BoneWorlds(d.file, bind, &d.world);
    d.inverseBind.resize(d.world.size());
    for (size_t b = 0; b < d.world.size(); ++b) d.inverseBind[b] = XformRigidInverse(d.world[b]);
    scale = d.file.scale;
    ComputeBounds(*this, d);
    LoadTextures(d);
    return int(sizeof(SkinnedVertex)) * d.vertexCount;
}

// Call after LoadModel, with at least the number of bytes it returned. The pointer is kept, so the
// memory must outlive its use by the model.
void OrbModel::SetVARPointer(void* memory) {
    if (!data || !memory) return;
    OrbModelData& d = *data;
    d.vertices = static_cast<SkinnedVertex*>(memory);
    // The bind pose, so that a draw before the first pose shows the model standing.
    for (int i = 0; i < d.vertexCount; ++i) {
        SkinnedVertex& v = d.vertices[i];
        std::memcpy(v.pos, &d.bindPos[size_t(i) * 3], 12);
        std::memcpy(v.normal, &d.bindNormal[size_t(i) * 3], 12);
        std::memcpy(v.tangent, &d.bindTangent[size_t(i) * 3], 12);
        std::memcpy(v.uv, &d.uv[size_t(i) * 2], 8);
    }
    // Forces the next SkinIntoMemory to run; otherwise a pose already skinned into earlier memory
    // would count as current while this memory holds the bind pose.
    d.skinnedVersion = ~0u;
}

void OrbModel::SetUpLighting(const float lightPos[3], const float diffuse[4], const float ambient[4],
                             const float specular[4], const float eyePos[3]) {
    if (!data) return;
    Lighting& l = data->light;
    // The values are copied, so the caller's arrays can be reused; all five pointers must be
    // valid.
    std::memcpy(l.lightPos, lightPos, sizeof l.lightPos);
    std::memcpy(l.diffuse, diffuse, sizeof l.diffuse);
    std::memcpy(l.ambient, ambient, sizeof l.ambient);
    std::memcpy(l.specular, specular, sizeof l.specular);
    std::memcpy(l.eyePos, eyePos, sizeof l.eyePos);
}

// Call after posing and before Draw, with the same mode, since the mode decides whether the vertex
// memory is skinned.
void OrbModel::Calculate(float, const float modelMatrix[16], int renderMode) {
    if (!data) return;
    // A null matrix keeps the previous one.
    if (modelMatrix) std::memcpy(data->modelMatrix, modelMatrix, sizeof data->modelMatrix);
    // Without any pose, SkinIntoMemory would return at once.
    if (!data->posed && rootBone) rootBone->PoseFirstTime();
    if (!UsesHardwareSkinning(*data, renderMode)) SkinIntoMemory(*data, ModeNeedsTangents(renderMode));
}

// Returns the triangles drawn, 0 before loading or before SetVARPointer. The memory is required
// even with hardware skinning.
int OrbModel::Draw(int renderMode, int value) {
    if (!data || !data->vertices || !rootBone) return 0;
    return DrawModel(*data, renderMode, value);
}

// ---- library-wide settings ----------------------------------------------------------------------

bool InitOrbAnimationSubsystem(AnimPrintf print, bool hwSkinning, bool hwSkinningShadows,
                               AnimTextureLoader loadTexture, AnimNormalMapGenerator normalMap,
                               AnimHiloMapGenerator hiloMap) {
    s_lib.print = print;
    s_lib.loadTexture = loadTexture;
    s_lib.normalMap = normalMap;
    s_lib.hiloMap = hiloMap;
    // Both switches are read whenever a model is calculated or drawn, so a change also affects
    // models already loaded.
    s_lib.hwSkinning = hwSkinning;
    s_lib.hwSkinningShadows = hwSkinningShadows;
    return true;
}

void OrbAnimSetCubemapMatrix(const float m[16]) {
    // DrawCubeReflection loads this as the texture matrix, so the 16 floats follow OpenGL's column
    // order.
    std::memcpy(s_lib.cubeMatrix, m, sizeof s_lib.cubeMatrix);
}
void OrbAnimSetCubemapMatrix2(const float m[16]) {
    std::memcpy(s_lib.cubeMatrix2, m, sizeof s_lib.cubeMatrix2);
}
void OrbAnimSetTestInt(int value) {
    s_lib.testInt = value;
}
void OrbAnimSetBumpFactor(float factor) {
    // Limited to 0.1 to 1: 0 becomes 0.1, 0.5 stays, 3 becomes 1.
    s_lib.bumpFactor = factor < 0.1f ? 0.1f : (factor > 1.0f ? 1.0f : factor);
}

// Unknown modes give null, so callers must test before printing. The names are literals and are
// not freed.
const char* OrbRenderModeName(int mode) {
    switch (mode) {
    case ORB_SHADOW_GEN_STAGE:
        return "SHADOW_GEN_STAGE";
    case ORB_COLORED:
        return "COLORED";
    case ORB_DECAL:
        return "DECAL";
    case ORB_CUBE_REFLEX:
        return "CUBE_REFLEX";
    case ORB_CUBE_REFRACT:
        return "CUBE_REFRACT";
    case ORB_PREDATOR:
        return "PREDATOR";
    case ORB_BUMP:
        return "BUMP";
    case ORB_BUMP_TS:
        return "BUMP_TS";
    case ORB_FULL_WHITE:
        return "FULL_WHITE";
    default:
        return nullptr;
    }
}
