// Ambient butterflies near the viewer and the storm swarm that forms pictures in the air.
#include "effects/Butterflies.h"

#include <algorithm>
#include <cmath>

#include "effects/ButterflyFlight.h"
#include "effects/SwarmFigures.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/Frustum.h"
#include "render/StateBits.h"
#include "textures/TextureRegistry.h"

int bBFlies = 1;

namespace {

constexpr const char* kMapIni = "data\\map.ini";
constexpr const char* kButterflyTexture = "data\\Textures\\bfly\\bfly.jpg";
constexpr float kReachAboveGround = 48.0f;

struct SwarmState {
    float cx = 0, cy = 0, cz = 0, size = 0;
    int figureCount = 0; // figures the swarm was set up with
    FigureTimer timer;
    int assigned = -1; // figure whose targets the butterflies hold
};

struct ButterflyState {
    ButterflyFlock ambient;
    ButterflyFlock swarm;
    SwarmState storm;
    // The figure images, read at the first setup: the swarm is set up anew whenever the storm
    // it shows changes (with two storms in view, twice every frame), and the files do not
    // change while the program runs.
    std::vector<SwarmFigure> figures;
    bool figuresRead = false;
    unsigned int texture = 0;
    bool textureTried = false;
    std::vector<ButterflyVertex> vertices;
    std::vector<uint16_t> indices;
    FunctionalObjectNearTest nearTest = nullptr;
    FunctionalObjectInsideTest insideTest = nullptr;
    uint32_t setups = 0;
};
ButterflyState s_bf;

float GroundOrWater(float x, float y) {
    return std::max(CTerrainDLL::GetAprZ(x, y), g_waterLevel);
}

bool OverWater(float x, float y) {
    return CTerrainDLL::GetZSafe(int(x), int(y)) < g_waterLevel;
}

// Texture and state of both butterfly passes; false when the image is missing.
bool BeginButterflies() {
    if (!s_bf.textureTried) {
        s_bf.texture = LoadTexture(kButterflyTexture);
        s_bf.textureTried = true;
    }
    if (!s_bf.texture) return false;
    ApplyState(kStateTexture0 | kStateBlend | kStateBlendAlpha | kStateAlphaTest,
               kStateTexture0 | kStateBlend | kStateBlendFunc | kStateAlphaTest | kStateCullFace);
    glBindTexture(GL_TEXTURE_2D, s_bf.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glAlphaFunc(GL_GREATER, 0.375f);
    return true;
}

void EndButterflies() {
    ApplyState(0, kStateAlphaTest | kStateBlend);
    glColor4f(1, 1, 1, 1);
}

// Appends butterfly i of the flock to the frame's vertex array.
void Emit(const ButterflyFlock& f, int i) {
    const float shade = float(CTerrainDLL::GetShading(int(f.x[i]), int(f.y[i]))) / 255.0f;
    const size_t at = s_bf.vertices.size();
    s_bf.vertices.resize(at + kButterflyVertices);
    ButterflyGeometry(f, i, shade, &s_bf.vertices[at]);
}

// One draw of everything emitted since the array was emptied.
void FlushVertices() {
    const int butterflies = int(s_bf.vertices.size()) / kButterflyVertices;
    if (butterflies > 0) {
        if (int(s_bf.indices.size()) < butterflies * kButterflyIndices)
            ButterflyIndices(kSwarmButterflies, s_bf.indices);
        const ButterflyVertex* v = s_bf.vertices.data();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(ButterflyVertex), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(ButterflyVertex), &v->s);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ButterflyVertex), &v->r);
        glDrawElements(GL_TRIANGLES, butterflies * kButterflyIndices, GL_UNSIGNED_SHORT, s_bf.indices.data());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    s_bf.vertices.clear();
}

// Step 1 of the ambient flight on one axis: wrap by 64 to stay within 32 of the centre, unless
// the new place is over water or near a building.
void HoldNear(float* coord, float centre, float other, bool isX) {
    // Far off (the start at (0, 0), a jump of the viewer) they come over in one go: stepping
    // 64 at a time from the open sea, every step would be taken back and they would never come.
    if (!(std::fabs(*coord - centre) <= 96.0f)) {
        *coord = WrapIntoBox(std::isfinite(*coord) ? *coord : centre, centre, 32.0f);
        return;
    }
    float moved = *coord;
    if (moved < centre - 32.0f)
        moved += 64.0f;
    else if (moved > centre + 32.0f)
        moved -= 64.0f;
    if (moved == *coord) return;
    const float x = isX ? moved : other, y = isX ? other : moved;
    if (OverWater(x, y) || NearFunctionalObject(x, y)) return;
    *coord = moved;
}

} // namespace

bool NearFunctionalObject(float x, float y) {
    return s_bf.nearTest && s_bf.nearTest(x, y);
}
bool InsideFunctionalObject(float x, float y, float z) {
    return s_bf.insideTest && s_bf.insideTest(x, y, z);
}
void SetFunctionalObjectTests(FunctionalObjectNearTest near, FunctionalObjectInsideTest inside) {
    s_bf.nearTest = near;
    s_bf.insideTest = inside;
}

void InitButterflies() {
    bBFlies = g_run.demoMode >= 2 ? 0 : 1;
    CreateFlock(s_bf.ambient, kAmbientButterflies, 0, 0, 11);
    CreateFlock(s_bf.swarm, kSwarmButterflies, 0, 0, 23);
    s_bf.storm = SwarmState{};
    s_bf.figures = {};
    s_bf.figuresRead = false;
    s_bf.vertices.reserve(size_t(kSwarmButterflies) * kButterflyVertices);
}

void ReleaseButterflies() {
    s_bf.ambient = ButterflyFlock{};
    s_bf.swarm = ButterflyFlock{};
    s_bf.storm = SwarmState{};
    s_bf.figures = {};
    s_bf.figuresRead = false;
    s_bf.vertices = {};
    s_bf.indices = {};
    s_bf.texture = 0;
    s_bf.textureTried = false;
}

bool ButterfliesInReach(const View& view) {
    const View& c = view;
    if (!bBFlies || !g_run.showGround) return false;
    const float below = std::max(CTerrainDLL::GetZSafe(int(c.x), int(c.y)), g_waterLevel);
    return c.z - below < kReachAboveGround;
}

void DrawAmbientButterflies(const View& view) {
    const ButterflyFlock& f = s_bf.ambient;
    if (f.count == 0 || g_rain || !ButterfliesInReach(view)) return;
    if (!BeginButterflies()) return;
    for (int i = 0; i < f.count; ++i) {
        if (f.z[i] >= g_waterLevel + 12.0f || f.scale[i] <= 0.0f || NearFunctionalObject(f.x[i], f.y[i]))
            continue;
        Emit(f, i);
    }
    FlushVertices();
    EndButterflies();
}

void UpdateAmbientButterflies(const View& view) {
    ButterflyFlock& f = s_bf.ambient;
    if (f.count == 0 || g_rain || !ButterfliesInReach(view)) return;
    const float dt = g_frameClock.timeFactor;
    const float cx = view.x + view.forward.x * 31.0f, cy = view.y + view.forward.y * 31.0f;
    for (int i = 0; i < f.count; ++i) {
        HoldNear(&f.x[i], cx, f.y[i], true);
        HoldNear(&f.y[i], cy, f.x[i], false);
        f.ground[i] = CTerrainDLL::GetAprZ(f.x[i], f.y[i]);
    }
    StepFlight(f, dt, -0.25f, g_waterLevel);
    MoveForward(f, dt);
    for (int i = 0; i < f.count; ++i) f.z[i] = GroundOrWater(f.x[i], f.y[i]) + f.height[i];
    GiveWayToViewer(f, view.x, view.y, view.z, dt);
}

void SetupSwarm(int x, int y, int z, float size) {
    SwarmState& st = s_bf.storm;
    st.cx = float(x), st.cy = float(y), st.cz = float(z), st.size = size;
    if (!s_bf.figuresRead) {
        s_bf.figures = LoadSwarmFigures(FigureFileFormat());
        s_bf.figuresRead = true;
    }
    st.figureCount = int(s_bf.figures.size());
    st.timer = FigureTimer{};
    st.assigned = -1;
    ButterflyFlock& f = s_bf.swarm;
    ScatterFlock(f, st.cx, st.cy, 37 + s_bf.setups++);
    // They take off from the ground where they are scattered.
    for (int i = 0; i < f.count; ++i) f.z[i] = GroundOrWater(f.x[i], f.y[i]) + f.height[i];
}

void UpdateSwarm(const View& view) {
    SwarmState& st = s_bf.storm;
    ButterflyFlock& f = s_bf.swarm;
    if (f.count == 0 || st.cx == 0 || st.cy == 0 || !ButterfliesInReach(view)) return;
    const float dt = g_frameClock.timeFactor;
    const float distance = std::hypot(view.x - st.cx, view.y - st.cy);
    const int figure = StepFigureTimer(st.timer, distance, dt, st.figureCount);
    if (figure != -1 && figure != st.assigned) {
        AssignFigureTargets(f, s_bf.figures[size_t(figure)], st.cx, st.cy, st.cz, st.size);
        st.assigned = figure;
    }
    if (figure == -1) {
        for (int i = 0; i < f.count; ++i) f.ground[i] = CTerrainDLL::GetAprZ(f.x[i], f.y[i]);
        StepSwarmCloud(f, st.cx, st.cy, st.cz, dt, g_waterLevel);
    } else {
        StepSwarmFigure(f, dt);
    }
    GiveWayToViewer(f, view.x, view.y, view.z, dt);
}

void DrawSwarm(const View& view) {
    const SwarmState& st = s_bf.storm;
    const ButterflyFlock& f = s_bf.swarm;
    if (f.count == 0 || st.cx == 0 || st.cy == 0 || !ButterfliesInReach(view)) return;
    g_frameClock.polygons += kSwarmButterflies * 4;
    if (!BeginButterflies()) return;
    // Only those that can reach the screen: with two storms in view the swarm is set up and drawn
    // at each in every frame, and the driver transforms every vertex it is given.
    for (int i = 0; i < f.count; ++i)
        if (f.scale[i] > 0.0f && SphereInFrustum(view, f.x[i], f.y[i], f.z[i], ButterflyRadius(f, i)))
            Emit(f, i);
    FlushVertices();
    EndButterflies();
}

uint32_t SwarmSetupCount() {
    return s_bf.setups;
}

int CurrentSwarmFigure() {
    return s_bf.storm.timer.figure;
}
int SwarmFigureCount() {
    return s_bf.storm.figureCount;
}

void ReadEnvironmentEffectSettings(int* rain, int* butterflies) {
    ReadIniInt(*rain, "rain", kMapIni);
    // Files written by the old tool hold the switch under bBFlies only.
    if (!ReadIniInt(*butterflies, "BFlies", kMapIni)) ReadIniInt(*butterflies, "bBFlies", kMapIni);
}

void SetRainSetting(int on) {
    g_rain = on;
    WriteIniInt(on, "rain", kMapIni);
}

void SetButterflySetting(int on) {
    bBFlies = on;
    // Written under the key that is read back, so the choice survives a restart of the tool.
    WriteIniInt(on, "BFlies", kMapIni);
}
