// Creature shadows: shadow textures rendered from above and projected onto the terrain, blob
// shadows, and the schedulers that spread shadow textures and cube maps over the frames.
#include "characters/CreatureShadows.h"

#include <algorithm>
#include <cmath>

#include "characters/AnimMesh.h"
#include "characters/Creatures.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/RenderState.h"
#include "render/TextureTarget.h"
#include "render/View.h"

namespace {

// Darkens the terrain under creatures in two ways: a silhouette rendered into a texture and
// projected onto the ground cells, or a soft blob from a ready texture. RenderShadowTexture draws
// the silhouette in the back buffer, keeps its matrices in the creature's draw state and copies
// the image out; DrawProjectedShadow later uses those matrices to find where each ground vertex
// falls in the image. Two schedulers share VisitInTurn to hand shadow textures and cube maps round
// the creature slots, and each remembers its own slot between frames.
constexpr unsigned kGlowTexture = 6;

struct SchedulerState {
    int shadowIndex = 0;
    int cubeIndex = 0;
    int shadowTextures = 0;
    int cubeUpdates = 0;
    TextureTarget shadowTarget; // the shadow textures are drawn into through it
};
SchedulerState s_sched;

bool CastsShadowTexture(const Creature& c) {
    const int m = c.draw.renderMode;
    // Only walkers seen in the last frame get a shadow drawn; the others would spend the frame's
    // one shadow texture on an image nobody sees.
    return c.kind && c.kind->lifeLevel == 0 && c.draw.visible &&
           (m == ORB_DECAL || m == ORB_BUMP || m == ORB_BUMP_TS);
}

bool WantsCubeMap(const Creature& c) {
    const int m = c.draw.renderMode;
    // The distance limit applies only once all six faces exist, so a distant creature can still
    // complete its first map; DrawCreatures uses none before that.
    return c.kind && (m == ORB_CUBE_REFLEX || m == ORB_CUBE_REFRACT) &&
           (c.cubeMap.facesRendered < 6 || c.draw.distance <= 256);
}

// Visits the 64 slots from one past the index; the first creature for which `work` reports
// done leaves the index on its slot.
template <class Want, class Work> void VisitInTurn(int& index, Want want, Work work) {
    // Starting one past the last served slot keeps low slots from taking every turn. After slot 9
    // was served the next call begins at 10; if nobody is done, the index still moves on by one.
    index = (index + 1) % kMaxCreatures;
    for (int k = 0; k < kMaxCreatures; ++k) {
        const int slot = (index + k) % kMaxCreatures;
        Creature* c = GetCreature(slot);
        if (!c || !want(*c) || !work(*c)) continue;
        index = slot;
        return;
    }
}

// The creature's shadow texture, size x size; the 2D binding of the active unit stays what it
// was, for the creature drawn next.
void PrepareShadowTexture(CreatureDrawState& draw, int size) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (!draw.shadowTexture) glGenTextures(1, &draw.shadowTexture);
    glBindTexture(GL_TEXTURE_2D, draw.shadowTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (draw.shadowSize != size) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        draw.shadowSize = size;
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

void CopyIntoShadowTexture(const CreatureDrawState& draw, int size) {
    glReadBuffer(GL_BACK);
    glBindTexture(GL_TEXTURE_2D, draw.shadowTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);
}

} // namespace

int ShadowReach(float radius) {
    // Radius 10 gives 62.8, cut to 62. Small radii can give 0, which RenderShadowTexture rejects
    // before dividing by it.
    return int(radius * 0.25125628f * 25);
}

int ShadowTextureSize(float k) {
    // With a reach of 62, a creature nearer than about 18.6 gets 256 and one nearer than 31 gets
    // 128.
    return k > 0.7f ? 256 : k > 0.5f ? 128 : 64;
}

bool RenderShadowTexture(Orb_AnimMesh& kind, float heading, CreatureDrawState& draw, AnimState& state,
                         float x, float y, float z) {
    if (!g_switches.bShadows || !g_switches.bAnimObj) return false;
    const float f = kind.radius * 0.25125628f;
    const int reach = ShadowReach(kind.radius);
    if (reach <= 0 || draw.distance > float(reach)) return false;
    const float fov = f * 2.209f > 2 ? f * 2.209f : 2.0f;
    const float k = 1 - draw.distance / float(reach);
    const int size = ShadowTextureSize(k);
    const float shade = std::max(1 - std::min(std::max(2 * k, 0.0f), 1.0f), 0.5f);

    // Drawn straight into the texture where the driver allows it (a copy out of the back buffer
    // would wait for everything queued before it).
    PrepareShadowTexture(draw, size);
    const bool direct = s_sched.shadowTarget.Bind(draw.shadowTexture, GL_TEXTURE_2D, size, size);
    glClearColor(1, 1, 1, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, 1.2, 0.2, 512);
    glViewport(0, 0, size, size);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(x, y - 150.58823, z + 130, x, y, z + 2.7, 0, 0, 1);
    glGetDoublev(GL_PROJECTION_MATRIX, draw.shadowProjection);
    glGetDoublev(GL_MODELVIEW_MATRIX, draw.shadowView);

    glColor4f(shade, shade, shade, 1);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    kind.Render(LastMainView(), x, y, z, heading, 0, 0, state, draw, false, shade);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    ResetRenderState();

    if (direct) {
        TextureTarget::Unbind();
        glBindTexture(GL_TEXTURE_2D, draw.shadowTexture); // as the copy leaves it
    } else {
        CopyIntoShadowTexture(draw, size);
    }
    s_sched.shadowTextures++;
    return true;
}

void DrawProjectedShadow(float x, float y, float radius, const CreatureDrawState& draw, float strength) {
    if (!draw.shadowTexture || !g_switches.bShadows) return;
    ResetRenderState();
    const float u = radius / 6;
    const GLint viewport[4] = {0, 0, 1, 1};
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, draw.shadowTexture);
    // The ground times (1 - strength x (1 - texel)): the texel's darkness, scaled by the
    // strength, taken off the ground; at full strength the ground times the texel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_ONE_MINUS_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    // The cells lie exactly on the terrain's own; pull them forward a hair against flicker.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glColor4f(strength, strength, strength, 1);
    const int i0 = int(std::floor(x - 10 * u)), i1 = int(std::floor(x + 10 * u));
    const int j0 = int(std::floor(y - 8 * u)), j1 = int(std::floor(y + 16 * u));
    for (int i = i0; i < i1; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = j0; j <= j1; ++j)
            for (int di = 0; di <= 1; ++di) {
                const double vx = i + di, vy = j, vz = CTerrainDLL::GetZ(i + di, j);
                double s = 0, t = 0, w = 0;
                gluProject(vx, vy, vz, draw.shadowView, draw.shadowProjection, viewport, &s, &t, &w);
                glTexCoord2d(s, t);
                glVertex3d(vx, vy, vz);
            }
        glEnd();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    ResetRenderState();
}

void DrawBlobShadow(float x, float y, float c, float s) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, kGlowTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    glColor4f(s, s, s, 1);
    const float cx = x + 0.5f, cy = y + 0.5f;
    const int i0 = int(std::floor(cx + 0.25f - 2 * c)), i1 = int(std::floor(cx + 0.25f + 2 * c));
    const int j0 = int(std::floor(cy + 0.25f - 2 * c)), j1 = int(std::floor(cy + 0.25f + 2 * c));
    const float scale = 1.0f / (3 * c);
    for (int i = i0; i < i1; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = j0; j <= j1; ++j) {
            const float t = (float(j) - cy + 2 * c) * scale;
            glTexCoord2f((float(i) - cx + 2 * c) * scale, t);
            glVertex3f(float(i), float(j), CTerrainDLL::GetZ(i, j) + 0.05f);
            glTexCoord2f((float(i + 1) - cx + 2 * c) * scale, t);
            glVertex3f(float(i + 1), float(j), CTerrainDLL::GetZ(i + 1, j) + 0.05f);
            g_frameClock.polygons += 2;
        }
        glEnd();
        g_frameClock.polygons -= 2;
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void UpdateShadowTextures() {
    if (!g_switches.bShadows || !g_run.advancedMode || !g_switches.bAnimObj) return;
    VisitInTurn(s_sched.shadowIndex, CastsShadowTexture, [](Creature& c) {
        return RenderShadowTexture(*c.kind, c.heading, c.draw, c.anim, c.x, c.y, c.z);
    });
}

void UpdateCubeMaps(StaticObjectsCallback objects) {
    if (!g_switches.bAnimObj) return;
    VisitInTurn(s_sched.cubeIndex, WantsCubeMap, [objects](Creature& c) {
        const bool done =
            c.cubeMap.UpdateCubeMap(c.x, c.y, c.z + c.kind->height + 1.25f, c.draw.distance, objects);
        if (done) s_sched.cubeUpdates++;
        return done;
    });
}

int ShadowTexturesRendered() {
    return s_sched.shadowTextures;
}

int CreatureCubeMapUpdates() {
    return s_sched.cubeUpdates;
}

void ResetCreatureSchedulers() {
    // Only the turns restart; the two totals keep counting.
    s_sched.shadowIndex = s_sched.cubeIndex = 0;
}
