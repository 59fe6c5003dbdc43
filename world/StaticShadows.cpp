// Shadow textures of static-object types and the shadow meshes laid on the terrain.
#include "world/StaticShadows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/RunValues.h"
#include "foundation/Log.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/DistanceFade.h"
#include "render/GlErrors.h"
#include "render/StateBits.h"
#include "render/RenderState.h"
#include "textures/CutoutMips.h"
#include "world/StaticTypeDraw.h"

namespace {
// Bounds the search in CreateShadow. The view angle grows by 1.2 a pass, so the sixteenth and last
// pass uses a factor of about 6.16 (0.4 x 1.2^15).
constexpr int kMaxShadowPasses = 16;

// The list holds borrowed pointers: a listed object must stay where it is until DrawShadowPass has
// run or the list is cleared.
struct ShadowState {
    CStaticObject* list[kMaxShadows] = {};
    int count = 0;
    int deleted = 0;
};
ShadowState s_shadows;

// Doubles while the next power still fits: 600 gives 512, 512 gives 512, and anything below 2
// gives 1.
int PowerOfTwoAtMost(int n) {
    int p = 1;
    while (p * 2 <= n) p *= 2;
    return p;
}

// True when every border pixel equals the corner one: the silhouette lies inside the square.
bool BorderIsClear(const std::vector<unsigned char>& red, int n) {
    const unsigned char corner = red[0];
    for (int i = 0; i < n; ++i) {
        if (red[size_t(i)] != corner || red[size_t((n - 1) * n + i)] != corner) return false;
        if (red[size_t(i * n)] != corner || red[size_t(i * n + n - 1)] != corner) return false;
    }
    return true;
}

// One view of the type in black from the sun's side, read back; true when it fits.
bool RenderShadowView(StaticObjectType& type, int n, float factor, std::vector<unsigned char>& red) {
    // Drawn at start-up, after work that sets its state directly.
    ForgetState();
    // White stands for light and the type is drawn in black, so the red channel alone tells shadow
    // from ground.
    glClearColor(1, 1, 1, 0);
    glViewport(0, 0, n, n);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The vertical angle scales with the sprite size: 10 with a factor of 0.4 opens 4 degrees. The
    // aspect of 0.5 on a square viewport makes the view half as wide as it is high, and
    // ProjectShadowPoint undoes that by using the same matrix.
    gluPerspective(factor * type.spriteSize, 0.5, 0.2, 512.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The mesh is drawn without its lift, so the ground lies at -lift; aiming there puts the foot
    // of the object in the middle of the texture.
    gluLookAt(0, -150.588, 260, 0, 0, -type.lift, 0, 0, 1);
    ApplyState(kStateDepthTest, kStateDepthTest);
    DrawStaticTypeSilhouette(type);
    // Each pass overwrites the matrices, so after the loop in CreateShadow they belong to the view
    // that fitted. ProjectShadowPoint needs exactly this camera to lay the texture down.
    glGetDoublev(GL_PROJECTION_MATRIX, type.drawing.shadowProjection);
    glGetDoublev(GL_MODELVIEW_MATRIX, type.drawing.shadowModelview);
    // Rows must be tightly packed to match the n x n buffer; with the default alignment of 4, rows
    // of a very small n would be padded past its end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, n, n, GL_RED, GL_UNSIGNED_BYTE, red.data());
    return BorderIsClear(red, n);
}

unsigned int MakeShadowTexture(std::vector<unsigned char>& red, int n) {
    // Turns brightness into shadow strength: anything below 239 becomes full shadow (255), 250
    // becomes 5 and white becomes 0. The buffer is changed in place.
    for (unsigned char& v : red) v = 255 - (v < 239 ? 0 : v);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Trunks and frond stems are a texel or two wide: averaged alone, the smaller levels thinned
    // them to nothing and the crown's shadow hung in the air. The chain keeps their coverage.
    std::vector<uint8_t> rgba(size_t(n) * n * 4, 0);
    // The chain works on RGBA pixels, so the strength travels in the alpha byte and the colour
    // stays zero. The loop below takes the alpha out again.
    for (size_t i = 0; i < red.size(); ++i) rgba[i * 4 + 3] = red[i];
    const std::vector<MipLevel> chain = CoverageKeepingChain(rgba.data(), n, n, 0.5f);
    std::vector<uint8_t> alpha;
    for (size_t l = 0; l < chain.size(); ++l) {
        alpha.resize(size_t(chain[l].width) * chain[l].height);
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = chain[l].rgba[i * 4 + 3];
        // The last levels are 2 and 1 texels wide. With an alignment of 4, GL would read the 2 x 2
        // level as padded rows, beyond the 4 bytes it has.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_ALPHA, chain[l].width, chain[l].height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, alpha.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A strip may have one edge outside the texture, where the coordinates pass 0 or 1. Clamping
    // repeats the border there, which BorderIsClear has found uniform; repeating the texture would
    // show a second silhouette.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Texture coordinates of a terrain point under the instance in the type's shadow camera.
bool ProjectShadowPoint(const StaticObjectType& type, const CStaticObject& o, int i, int j, float* s,
                        float* t) {
    // A viewport of one unit makes gluProject return 0 to 1 across the view, which serve directly
    // as texture coordinates.
    static const GLint unitViewport[4] = {0, 0, 1, 1};
    double wx = 0, wy = 0, wz = 0;
    const double z = CTerrainDLL::GetZ(i, j) + 0.02;
    // Brings the terrain point into the space the silhouette was drawn in. For an object at height
    // 10 with a lift of 1.5, ground at height 10 becomes -1.48, just above the point the camera
    // looks at, so s and t come out near 0.5.
    gluProject(double(i) - o.x, double(j) - o.y, z - (o.z + type.lift), type.drawing.shadowModelview,
               type.drawing.shadowProjection, unitViewport, &wx, &wy, &wz);
    *s = float(wx);
    *t = float(wy);
    // The coordinates are written even when the point is outside, because RecordShadowMesh still
    // uses them if the other edge of the strip is inside.
    return wx >= 0.0 && wx <= 1.0 && wy >= 0.0 && wy <= 1.0;
}

void ShadowVertex(int i, int j, float s, float t) {
    glTexCoord2f(s, t);
    // The same 0.02 above the ground as in ProjectShadowPoint, so the mesh passes the depth test
    // against the terrain below it.
    glVertex3f(float(i), float(j), CTerrainDLL::GetZ(i, j) + 0.02f);
}

void DrawOneShadow(CStaticObject& o) {
    StaticObjectType* type = GetStaticObjectType(o);
    if (!type || !type->drawing.shadowTexture) return;
    // Set outside the display list, because the opacity changes with distance while the list is
    // recorded once and reused.
    glColor4f(0, 0, 0, ShadowAlpha(o.distance, ShadowReach(*type)));
    StaticDrawCounters& counters = StaticDrawCount();
    // Zero means nothing is recorded yet. If GL has no list to give, the field stays zero and
    // recording is tried again at the next draw.
    if (!o.shadowList) {
        int triangles = 0;
        const unsigned int id = RecordShadowMesh(*type, o, &triangles);
        type->drawing.shadowTriangles = triangles;
        if (id > 0xFFFFu) { // the record has 16 bits for it: use it this once
            glCallList(id);
            glDeleteLists(id, 1);
            counters.triangles += triangles;
            ++counters.drawCalls;
            return;
        }
        o.shadowList = uint16_t(id);
    }
    glCallList(o.shadowList);
    counters.triangles += type->drawing.shadowTriangles;
    ++counters.drawCalls;
}
} // namespace

// The opacity stays at 0.4 up to 5/9 of the reach and then falls in a straight line to 0. At three
// quarters it is 0.4 x 0.5625 = 0.225; beyond the reach it turns negative.
float ShadowAlpha(float distance, float shadowDistance) {
    const float fade = (1.0f - distance / shadowDistance) * 2.25f;
    return 0.4f * std::min(1.0f, fade);
}

float ShadowReach(const StaticObjectType& type) {
    return std::max(type.shadowDistance, type.nearDistance - FadeBandWidth(type.nearDistance));
}

// A sprite size of 2 has an extent of 3.5 and gets 128; a size of 4 has 7 and gets 256. A size of
// 8 has 14 and gets 512 in an 800 x 600 window but 256 in a 640 x 480 one, as both sides must
// exceed 512.
int ShadowTextureSize(float spriteSize, int windowWidth, int windowHeight) {
    const float extent = spriteSize * 1.75f;
    int n = extent >= 1.4f ? 256 : 128;
    if (extent < 5.0f) n /= 2;
    if (extent > 10.0f && windowWidth > 2 * n && windowHeight > 2 * n) n *= 2;
    // The square is rendered in the window: never larger than it.
    const int fit = PowerOfTwoAtMost(std::max(1, std::min(windowWidth, windowHeight)));
    return std::min(n, fit);
}

// Widens the view step by step until the silhouette no longer touches the border, so the texture
// is used as fully as the steps allow. It draws into the window and needs the type's vertex
// buffer. A type that has a texture already is left alone, so calling it again does no harm.
void CreateShadow(StaticObjectType& type) {
    // Buildings cast theirs too: their lightmaps shade them inside, not the ground around them.
    if (type.drawing.shadowTexture || type.spriteSize / 4.0f > 20.0f) return;
    if (!GLCaps.vertexArrayRange || type.drawing.vertexBuffer < 0) return;
    const int n = ShadowTextureSize(type.spriteSize, g_windowWidth, g_windowHeight);
    std::vector<unsigned char> red(size_t(n) * size_t(n));
    GLfloat clear[4];
    // The clear colour and both matrices are the caller's and are put back at the end;
    // RenderShadowView overwrites them in each pass.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    float factor = 0.4f;
    int passes = 0;
    bool fits = false;
    while (passes < kMaxShadowPasses && !fits) {
        ++passes;
        fits = RenderShadowView(type, n, factor, red);
        if (!fits) factor *= 1.2f;
    }
    if (fits)
        type.drawing.shadowTexture = MakeShadowTexture(red, n);
    else
        ConsolePrintf("Shadow not created");

    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(0, 0, g_windowWidth, g_windowHeight);
    ResetRenderState();
    LogPrintf("  Shadow passes = %d", passes);
}

// Has to run before shadow meshes are recorded: a display list keeps the texture name and the
// projected coordinates of its recording, and this function deletes textures and swaps cameras.
void ShareShadows() {
    if (!g_switches.bShadows) return;
    for (int slot = 0; slot < kStaticTypeSlots; ++slot) {
        if (StaticObjectType* type = GetStaticObjectType(slot)) CreateShadow(*type);
    }
    for (int slot = 0; slot < kStaticTypeSlots; ++slot) {
        StaticObjectType* own = GetStaticObjectType(slot);
        if (!own || !own->drawing.shadowTexture) continue;
        const StaticObjectType* largest = nullptr;
        for (int other = 0; other < kStaticTypeSlots; ++other) {
            const StaticObjectType* t = GetStaticObjectType(other);
            if (!t || t == own || strcmp(t->modelName, own->modelName) != 0) continue;
            // A type that shares this texture already must not count as a source, or the delete
            // below would remove the very texture to be shared.
            if (t->size <= own->size || !t->drawing.shadowTexture ||
                t->drawing.shadowTexture == own->drawing.shadowTexture)
                continue;
            // Taking the largest at once avoids chains: with sizes 1, 2 and 3 of one model, the
            // first two both go straight to the texture of size 3, and two textures are deleted.
            if (!largest || t->size > largest->size) largest = t;
        }
        if (!largest) continue;
        // Copied first, because the loop below also rewrites this type's own field while it still
        // compares against the old name.
        const unsigned int replaced = own->drawing.shadowTexture;
        const StaticTypeDrawing& from = largest->drawing;
        glDeleteTextures(1, &replaced);
        for (int k = 0; k < kStaticTypeSlots; ++k) {
            StaticObjectType* t = GetStaticObjectType(k);
            if (!t || t->drawing.shadowTexture != replaced) continue;
            // The shared texture comes with the camera it was rendered with.
            t->drawing.shadowTexture = from.shadowTexture;
            memcpy(t->drawing.shadowProjection, from.shadowProjection, sizeof(from.shadowProjection));
            memcpy(t->drawing.shadowModelview, from.shadowModelview, sizeof(from.shadowModelview));
        }
        ++s_shadows.deleted;
    }
}

int DeletedShadowCount() {
    return s_shadows.deleted;
}

// Resets the count alone; old pointers stay in the array but lie beyond the count.
void ClearShadowList() {
    s_shadows.count = 0;
}

// A full list refuses the object and prints the text for each refusal, so that shadow is missing
// from this frame.
bool AddShadow(CStaticObject* object, const char* overflowText) {
    if (s_shadows.count >= kMaxShadows) {
        ConsolePrintf("%s", overflowText);
        return false;
    }
    s_shadows.list[s_shadows.count++] = object;
    return true;
}

int ShadowListCount() {
    return s_shadows.count;
}

// Lays strips over the terrain grid, one per column of cells, and leaves out rows where both edges
// miss the texture. Heights and coordinates are worked out while recording, so a list doesn't
// follow later changes to the terrain, the object or the type's shadow camera.
unsigned int RecordShadowMesh(const StaticObjectType& type, const CStaticObject& o, int* triangles) {
    const int s = int(type.shadowSize);
    const int x = o.x, y = o.y;
    const GLuint id = glGenLists(1);
    *triangles = 0;
    if (!id) return 0;
    glNewList(id, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, type.drawing.shadowTexture);
    // The sun's camera stands on the negative y side, so the shadow falls towards positive y and
    // the grid reaches three sizes that way. With a shadow size of 4.7, s is 4 and the rows run
    // from y - 1 to y + 13; a wide type starts 4 rows earlier.
    const int rowFirst = y - 1 - (type.wide ? s : 0), rowLast = y + 3 * s + 1;
    for (int i = x - s - 1; i < x + s + 1; ++i) {
        bool open = false;
        for (int j = rowFirst; j <= rowLast; ++j) {
            float s0, t0, s1, t1;
            const bool in0 = ProjectShadowPoint(type, o, i, j, &s0, &t0);
            const bool in1 = ProjectShadowPoint(type, o, i + 1, j, &s1, &t1);
            // A gap ends the strip, and a later row inside the texture opens a new one; otherwise
            // triangles would stretch across the gap.
            if (!in0 && !in1) {
                if (open) glEnd();
                open = false;
                continue;
            }
            // The first row of a strip gives two vertices and no triangle, and each further row
            // adds two triangles: five rows in a strip make 10 vertices and 8 triangles.
            if (!open) {
                glBegin(GL_TRIANGLE_STRIP);
                open = true;
            } else {
                *triangles += 2;
            }
            ShadowVertex(i, j, s0, t0);
            ShadowVertex(i + 1, j, s1, t1);
        }
        if (open) glEnd();
    }
    glEndList();
    return id;
}

void DrawShadowPass() {
    if (!g_switches.bShadows || s_shadows.count == 0) return;
    if (g_pipeline) g_pipeline->DisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_LIGHTING);
    SetActiveTextureUnit(0);
    // Neighbouring shadows share the same grid heights, so with depth writes on and a strict less
    // test, a second shadow fails where a first was drawn and the ground isn't darkened twice.
    // Black with this blend leaves the ground 1 - alpha of its colour, 60 per cent at full
    // opacity.
    ApplyState(kStateTexture0 | kStateDepthWrite | kStateDepthTest | DepthFunc(kDepthLess) | kStateBlend |
                   BlendFunc(kBlendOne, kBlendOneMinusSrcAlpha) | kStateAlphaTest,
               kStateCullFace | kStateTexture0 | kStateTexture1 | kStateDepthWrite | kStateDepthTest |
                   kStateDepthFunc | kStateBlend | kStateBlendFunc | kStateAlphaTest);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Faint texels must be dropped and not merely blended: they would write depth and cut the
    // clear margin of one shadow out of its neighbour's.
    glAlphaFunc(GL_GREATER, 0.025f);
    for (int i = 0; i < s_shadows.count; ++i) DrawOneShadow(*s_shadows.list[i]);
    DrainGLErrors("after static shadows");
    // Blending and the alpha test go off again and the depth test admits equal depths. Lighting
    // stays off.
    ApplyState(kStateDepthWrite | DepthFunc(kDepthLequal),
               kStateBlend | kStateDepthWrite | kStateAlphaTest | kStateDepthFunc);
}
