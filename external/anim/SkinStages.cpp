// The library's vertex stages: one GLSL source, specialised by defines per kind and per
// skinning, made on first use and kept for the run.
#include "external/anim/SkinStages.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/RunValues.h"
#include "platform/gl/GlEmulation.h"
#include "platform/gl/VertexStage.h"

namespace {

// Bind-pose vertex of the hardware path: what skinning reads.
struct BindVertex {
    // Nineteen floats without padding, 76 bytes a vertex. The offsets and stride in SetArrays come
    // from this struct, so a field can move or be added without touching the pointer calls, as
    // long as its component count there is kept.
    float pos[3], normal[3], tangent[3], uv[2];
    // Four slots match the vec4 attributes of the shader. Bone numbers are held as floats because
    // the attribute arrays are declared GL_FLOAT.
    float bone[4], weight[4];
};

// The position in this list is the attribute number given to GlVertexStageAttribute, so the order
// must agree with the three constants below and the count of 3 in GetStage.
const char* const kAttributes[] = {"tangent", "boneIndex", "boneWeight"};
constexpr int kTangentAttr = 0, kBoneAttr = 1, kWeightAttr = 2;

// The text has no version line, since GetStage puts that and the defines in front. Each bone takes
// three consecutive vec4 rows: bone 2 reads bones[6], bones[7] and bones[8]. The rows are blended
// by weight first and the vertex is transformed once by the result. Adding 0.5 before int() keeps
// an index such as 1.9999 from falling to 1. Normal and tangent use only the xyz of the rows, so
// the bones' translation doesn't reach them, and are normalised because blended rows don't keep
// length.
const char* const kBody = R"(
#ifdef SKINNED
uniform vec4 bones[BONE_ROWS];
attribute vec4 boneIndex;
attribute vec4 boneWeight;
#endif
attribute vec3 tangent;
uniform vec4 cube[3];   // rows of the cube-map matrix
uniform vec4 light[1];  // model-space light position
uniform vec4 eye[1];    // model-space eye position
uniform vec4 params[1]; // time, bump factor, refraction strength
uniform vec4 specular[1];

vec3 Turn(vec3 v) { return vec3(dot(cube[0].xyz, v), dot(cube[1].xyz, v), dot(cube[2].xyz, v)); }

void main() {
    vec3 p = gl_Vertex.xyz, n = gl_Normal, t = tangent;
#ifdef SKINNED
    vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
        int b = int(boneIndex[k] + 0.5) * 3;
        float w = boneWeight[k];
        r0 += w * bones[b];
        r1 += w * bones[b + 1];
        r2 += w * bones[b + 2];
    }
    vec4 p4 = vec4(p, 1.0);
    p = vec3(dot(r0, p4), dot(r1, p4), dot(r2, p4));
    n = normalize(vec3(dot(r0.xyz, n), dot(r1.xyz, n), dot(r2.xyz, n)));
    t = normalize(vec3(dot(r0.xyz, t), dot(r1.xyz, t), dot(r2.xyz, t)));
#endif
    vec4 pe = gl_ModelViewMatrix * vec4(p, 1.0);
    gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);
    vec3 ne = normalize(gl_NormalMatrix * n);
    gl_FrontColor = gl_Color;
    gl_FrontSecondaryColor = vec4(0.0);
    gl_FogFragCoord = abs(pe.z);
#if defined(KIND_LIT) || defined(KIND_REFLECT)
    // Light 0 as the fixed pipeline lights it (local light, infinite viewer, no attenuation).
    vec3 L = normalize(gl_LightSource[0].position.xyz - pe.xyz);
    float nl = max(dot(ne, L), 0.0);
    vec4 c = gl_FrontLightProduct[0].ambient + nl * gl_FrontLightProduct[0].diffuse;
    if (nl > 0.0) {
        float nh = max(dot(ne, normalize(L + vec3(0.0, 0.0, 1.0))), 0.0);
        c += pow(nh, gl_FrontMaterial.shininess) * gl_FrontLightProduct[0].specular;
    }
    gl_FrontColor = vec4(clamp(c.rgb, 0.0, 1.0), gl_FrontMaterial.diffuse.a);
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
#endif
#ifdef KIND_REFLECT
    vec3 u = normalize(pe.xyz);
    gl_TexCoord[0] = gl_TextureMatrix[0] * vec4(u - 2.0 * dot(ne, u) * ne, 1.0);
#endif
#if defined(KIND_REFRACT) || defined(KIND_PREDATOR)
    vec3 I = normalize(pe.xyz);
    vec3 T = refract(I, ne, params[0].z);
    if (dot(T, T) < 1e-6) T = reflect(I, ne);
#endif
#ifdef KIND_REFRACT
    gl_TexCoord[0] = vec4(Turn(T), 1.0);
    gl_TexCoord[1] = vec4(Turn(reflect(I, ne)), 1.0);
    float f = 1.0 - max(dot(-I, ne), 0.0);
    gl_FrontColor = vec4(1.0, 1.0, 1.0, clamp(0.1 + 0.9 * f * f * f, 0.0, 1.0));
#endif
#ifdef KIND_PREDATOR
    // The lookup is M * N for the normal N of the scrolling map: M = [k Tc | k Bc | Tr], so a flat
    // normal looks along the refracted ray and the map's slopes bend it.
    vec3 te = normalize(gl_NormalMatrix * t);
    vec3 be = cross(ne, te);
    float k = 0.35;
    vec3 c0 = k * Turn(te), c1 = k * Turn(be), c2 = Turn(T);
    float time = params[0].x;
    gl_TexCoord[0] = vec4(gl_MultiTexCoord0.xy * 2.0 + vec2(0.05 * time, 0.08 * time), 0.0, 1.0);
    gl_TexCoord[1] = vec4(c0.x, c1.x, c2.x, 1.0);
    gl_TexCoord[2] = vec4(c0.y, c1.y, c2.y, 1.0);
    gl_TexCoord[3] = vec4(c0.z, c1.z, c2.z, 1.0);
#endif
#if defined(KIND_BUMP) || defined(KIND_BUMP_TS)
    // Tangent frame of the vertex; the light and the eye in it. Scaling the light's tangential
    // part by the bump factor scales the slopes of the map in N.L: (f Nx, f Ny, Nz).L.
    vec3 b = cross(n, t);
    vec3 Lm = normalize(light[0].xyz - p);
    vec3 Lt = vec3(dot(Lm, t), dot(Lm, b), dot(Lm, n));
    vec3 bumpScale = vec3(params[0].y, params[0].y, 1.0);
#endif
#ifdef KIND_BUMP
    gl_FrontColor = vec4(Lt * bumpScale * 0.5 + 0.5, 1.0);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_MultiTexCoord0;
#endif
#ifdef KIND_BUMP_TS
    vec3 Em = normalize(eye[0].xyz - p);
    vec3 Et = vec3(dot(Em, t), dot(Em, b), dot(Em, n));
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = vec4(Lt * bumpScale, 1.0);
    gl_TexCoord[2] = vec4(normalize(Lt + Et) * bumpScale, 1.0);
    gl_TexCoord[3] = gl_MultiTexCoord0;
    gl_FrontColor = vec4(specular[0].rgb, 1.0);
#endif
}
)";

// Indexed by int(kind), so the order must follow StageKind. KIND_FLAT is tested nowhere in the
// body: it leaves just the position, the fog distance and the current colour.
const char* const kKindDefines[] = {"KIND_FLAT",     "KIND_LIT",  "KIND_REFLECT", "KIND_REFRACT",
                                    "KIND_PREDATOR", "KIND_BUMP", "KIND_BUMP_TS"};

// One built program with its uniform locations. An id of 0 means there is none.
struct Stage {
    unsigned id = 0;
    // Tells a stage that failed from one not asked for yet, as both have id 0.
    bool tried = false;
    int bones = -1, cube = -1, light = -1, eye = -1, params = -1, specular = -1;
};

// The second index is 0 for plain and 1 for skinned, so a kind may build in one form and fail in
// the other.
struct StageState {
    Stage stages[int(StageKind::Count)][2];
    int available = -1; // unknown until asked with a context
};
StageState s_stages;

// Builds the stage on its first request and answers from the table afterwards. A failure is
// remembered through tried, so a broken stage costs one compile and one message, not one per draw;
// null tells BeginStage to give up.
Stage* GetStage(StageKind kind, bool skinned) {
    Stage& s = s_stages.stages[int(kind)][skinned ? 1 : 0];
    if (s.tried) return s.id ? &s : nullptr;
    s.tried = true;
    // GLSL wants the version directive ahead of the other code, so the pieces are joined in this
    // order. Skinned Bump, for example, gets the version, KIND_BUMP, BONE_ROWS, SKINNED and then
    // the body.
    std::string source = "#version 120\n#define ";
    source += kKindDefines[int(kind)];
    // Three rows per bone, the same product as the size asked for the bones uniform below; the two
    // must change together.
    source += "\n#define BONE_ROWS " + std::to_string(kMaxBones * 3) + "\n";
    if (skinned) source += "#define SKINNED\n";
    source += kBody;
    s.id = GlCreateVertexStage(source.c_str(), kAttributes, 3);
    if (!s.id) {
        AnimPrint("Error: animation vertex stage %d does not build", int(kind));
        return nullptr;
    }
    // All six are looked up for every kind, though a kind reads only some of them and the source
    // declares bones only when SKINNED is defined.
    s.bones = GlVertexStageUniform(s.id, "bones", kMaxBones * 3);
    s.cube = GlVertexStageUniform(s.id, "cube", 3);
    s.light = GlVertexStageUniform(s.id, "light", 1);
    s.eye = GlVertexStageUniform(s.id, "eye", 1);
    s.params = GlVertexStageUniform(s.id, "params", 1);
    s.specular = GlVertexStageUniform(s.id, "specular", 1);
    return &s;
}

// The bind pose with bone slots, once per model.
bool MakeBindBuffer(OrbModelData& d) {
    // A buffer that exists is taken as current. Changed bind data reaches the GPU only after
    // ReleaseStageBuffers has cleared the name.
    if (d.hwBuffer) return true;
    std::vector<BindVertex> v(size_t(d.vertexCount));
    for (size_t i = 0; i < v.size(); ++i) {
        // 12 bytes are the three floats of a vector and 8 the two of a uv pair, gathered from
        // separate arrays into one interleaved vertex.
        std::memcpy(v[i].pos, &d.bindPos[i * 3], 12);
        std::memcpy(v[i].normal, &d.bindNormal[i * 3], 12);
        std::memcpy(v[i].tangent, &d.bindTangent[i * 3], 12);
        std::memcpy(v[i].uv, &d.uv[i * 2], 8);
        for (int k = 0; k < kBoneSlots; ++k) {
            v[i].bone[k] = float(d.boneIndex[i * kBoneSlots + size_t(k)]);
            v[i].weight[k] = d.boneWeight[i * kBoneSlots + size_t(k)];
        }
    }
    glGenBuffers(1, &d.hwBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, d.hwBuffer);
    // GL copies the data during this call, so the local vector may go when the function returns.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(BindVertex)), v.data(), GL_STATIC_DRAW);
    // With a buffer left bound, the client-memory pointers of the unskinned path would be read as
    // offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return d.hwBuffer != 0;
}

// While an array buffer is bound, GL reads the pointer argument as a byte offset into that buffer.
const void* At(size_t offset) {
    return reinterpret_cast<const void*>(offset);
}

// Points the fixed arrays and the tangent attribute at one of two sources: the drawn vertices in
// client memory, or the bind buffer together with bone numbers and weights. The client-memory
// branch relies on no array buffer being bound on entry.
void SetArrays(OrbModelData& d, bool skinned) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // Without a colour array gl_Color is the current colour, which the Flat stage passes on.
    glDisableClientState(GL_COLOR_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GLuint tangent = GlVertexStageAttribute(kTangentAttr);
    glEnableVertexAttribArray(tangent);
    if (!skinned) {
        // GL reads this memory when the draw is issued, not here, so the vertices must stay in
        // place and hold the wanted pose until then.
        const SkinnedVertex* v = d.vertices;
        const GLsizei stride = sizeof(SkinnedVertex);
        glVertexPointer(3, GL_FLOAT, stride, v->pos);
        glNormalPointer(GL_FLOAT, stride, v->normal);
        glTexCoordPointer(2, GL_FLOAT, stride, v->uv);
        glVertexAttribPointer(tangent, 3, GL_FLOAT, GL_FALSE, stride, v->tangent);
        return;
    }
    const GLsizei stride = sizeof(BindVertex);
    // Each pointer call records the buffer bound at that moment, so the bind must come before
    // them. For the same reason the unbind at the end doesn't disturb the pointers already set.
    glBindBuffer(GL_ARRAY_BUFFER, d.hwBuffer);
    glVertexPointer(3, GL_FLOAT, stride, At(offsetof(BindVertex, pos)));
    glNormalPointer(GL_FLOAT, stride, At(offsetof(BindVertex, normal)));
    glTexCoordPointer(2, GL_FLOAT, stride, At(offsetof(BindVertex, uv)));
    glVertexAttribPointer(tangent, 3, GL_FLOAT, GL_FALSE, stride, At(offsetof(BindVertex, tangent)));
    GLuint bone = GlVertexStageAttribute(kBoneAttr), weight = GlVertexStageAttribute(kWeightAttr);
    glEnableVertexAttribArray(bone);
    glEnableVertexAttribArray(weight);
    glVertexAttribPointer(bone, 4, GL_FLOAT, GL_FALSE, stride, At(offsetof(BindVertex, bone)));
    glVertexAttribPointer(weight, 4, GL_FLOAT, GL_FALSE, stride, At(offsetof(BindVertex, weight)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SetUniforms(const OrbModelData& d, const Stage& s, bool skinned) {
    const AnimLibrary& lib = AnimLib();
    // An empty pose has no first element to take an address from. Otherwise the matrices go up as
    // one run of rows, three per bone, starting at the first.
    if (skinned && !d.skin.empty())
        GlSetVertexStageUniform(s.id, s.bones, d.skin[0].m, int(d.skin.size()) * 3);
    const float* m = lib.cubeMatrix;
    // Picks every fourth element to turn the column-major matrix into rows, so Turn can use plain
    // dot products. The fourth component is 0 because Turn reads only xyz.
    const float cube[12] = {m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0};
    GlSetVertexStageUniform(s.id, s.cube, cube, 3);
    const Lighting& l = d.light;
    const float light[4] = {l.lightPos[0], l.lightPos[1], l.lightPos[2], 1};
    const float eye[4] = {l.eyePos[0], l.eyePos[1], l.eyePos[2], 1};
    // x is the clock that scrolls the Predator map, y scales the tangential light in the bump
    // kinds, and z is the index ratio passed to refract().
    const float params[4] = {g_frameClock.modelAnimClock, lib.bumpFactor, 0.75f, 0};
    GlSetVertexStageUniform(s.id, s.light, light, 1);
    GlSetVertexStageUniform(s.id, s.eye, eye, 1);
    GlSetVertexStageUniform(s.id, s.params, params, 1);
    GlSetVertexStageUniform(s.id, s.specular, l.specular, 1);
}

} // namespace

// The answer is worked out once and kept. The first call needs a current GL context: without one
// the version string is null, and that "no" would stay for the run.
bool VertexStagesAvailable() {
    if (s_stages.available < 0) {
        const char* sl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        int major = 0, minor = 0;
        // "1.20" gives 1 * 100 + 20 = 120 and passes, while "1.10" gives 110 and does not. Vendor
        // text after the number is ignored, and a null string stops the test before sscanf.
        bool glsl = sl && sscanf(sl, "%d.%d", &major, &minor) == 2 && major * 100 + minor >= 120;
        s_stages.available = glsl && GlEmulationActive();
    }
    return s_stages.available != 0;
}

// Everything that can fail comes before the uniforms, arrays and stage are set. On false the
// caller's arrays and current stage are therefore unchanged by this function's own steps, and
// EndStage isn't needed.
bool BeginStage(OrbModelData& d, StageKind kind, bool skinned) {
    if (!VertexStagesAvailable()) return false;
    if (skinned && !MakeBindBuffer(d)) return false;
    Stage* s = GetStage(kind, skinned);
    if (!s) return false;
    SetUniforms(d, *s, skinned);
    SetArrays(d, skinned);
    GlUseVertexStage(s->id);
    return true;
}

// Pass the same skinned value as to BeginStage, or the bone attributes stay enabled and later
// draws still fetch from them. The position, normal and uv arrays are left enabled with the
// pointers SetArrays gave them.
void EndStage(OrbModelData&, bool skinned) {
    GlUseVertexStage(0);
    glDisableVertexAttribArray(GlVertexStageAttribute(kTangentAttr));
    if (skinned) {
        glDisableVertexAttribArray(GlVertexStageAttribute(kBoneAttr));
        glDisableVertexAttribArray(GlVertexStageAttribute(kWeightAttr));
    }
}

// Needs the GL context that made the buffer. Clearing the name makes a second call harmless and
// lets the next skinned BeginStage build a new buffer.
void ReleaseStageBuffers(OrbModelData& d) {
    if (d.hwBuffer) glDeleteBuffers(1, &d.hwBuffer);
    d.hwBuffer = 0;
}
