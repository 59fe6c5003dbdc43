// What draws cost the calling thread in the driver (on many cores that thread is the frame; the
// driver's rasterisers are not counted). BM_TerrainDrawWays: one terrain-sized draw by the way its
// vertices and indices are handed over (client memory with glDrawElements or glDrawRangeElements,
// 32- or 16-bit indices, vertices or both streamed into buffer objects); BM_TerrainStates: the same
// draw under lighter states; BM_SmallDraws: a one-quad draw with nothing changed before it, after a
// texture bind, an alpha-test change or its arrays re-specified. The mesh is the terrain's own (the
// refinement of a hilly height field at the main view's threshold and budget), drawn with the
// terrain pass's state (two units with generated coordinates, linear fog) into a 1024 x 768
// framebuffer. Each counter is the median of its draws in microseconds; the variants take turns
// draw by draw, so that what else runs on the machine meets them all alike.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/HillyIsland.h"
#include "external/terrain/TerrainLod.h"
#include "render/View.h"
#include "support/GlFixture.h"

namespace {

constexpr int kSize = 1024;
constexpr int kWidth = 1024, kHeight = 768;

struct Scene {
    bool ready = false;
    View view;
    TerrainLodMesh mesh;
    std::vector<uint16_t> shortIndex;
    GLuint fbo = 0, colour = 0, depth = 0, vertexBuffer = 0, indexBuffer = 0, texture[2] = {0, 0};
};

Scene& TheScene() {
    static Scene s;
    if (s.ready) return s;
    const char* why = nullptr;
    if (!GlFixture::EnsureContext(&why)) return s;
    const std::vector<float> heights = HillyIslandHeights(kSize);
    TerrainLodGrid grid;
    BuildLodGrid(heights.data(), kSize, &grid);
    const float ex = 512 + 330, ey = 512, ez = 40;
    MatrixPerspective(s.view.projection, 95.0 / (4.0 / 3.0), 4.0 / 3.0, 0.2, 512);
    MatrixIdentity(s.view.modelview);
    MatrixLookAt(s.view.modelview, ex, ey, ez, 512, 512, ez - 60, 0, 0, 1);
    TerrainLodView lod;
    lod.eye[0] = ex, lod.eye[1] = ey, lod.eye[2] = ez;
    FrustumPlanesFromMatrices(s.view.projection, s.view.modelview, lod.planes);
    lod.pixelsPerUnit = std::fabs(s.view.projection[5]) * kHeight * 0.5f;
    lod.threshold = 1.25f;
    BuildLodMesh(&grid, lod, 40000, &s.mesh);
    for (uint32_t i : s.mesh.index) s.shortIndex.push_back(uint16_t(i));

    glGenFramebuffers(1, &s.fbo);
    glGenRenderbuffers(1, &s.colour);
    glGenRenderbuffers(1, &s.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, s.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depth);
    glViewport(0, 0, kWidth, kHeight);
    s.view.viewport[2] = kWidth, s.view.viewport[3] = kHeight;
    LoadView(s.view);

    // The terrain pass's state: cover and detail textures from generated coordinates, fog.
    std::vector<uint8_t> texels(64 * 64 * 3);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 37);
    glGenTextures(2, s.texture);
    const float s0[4] = {1.0f / kSize, 0, 0, 0}, t0[4] = {0, 1.0f / kSize, 0, 0};
    const float s1[4] = {0.25f, 0, 0, 0}, t1[4] = {0, 0.25f, 0, 0};
    for (int unit = 0; unit < 2; ++unit) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        glBindTexture(GL_TEXTURE_2D, s.texture[unit]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glEnable(GL_TEXTURE_2D);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, unit ? s1 : s0);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, unit ? t1 : t0);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    glActiveTexture(GL_TEXTURE0);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 100);
    glFogf(GL_FOG_END, 512);
    glEnable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glGenBuffers(1, &s.vertexBuffer);
    glGenBuffers(1, &s.indexBuffer);
    s.ready = true;
    return s;
}

enum class Way { Elements, RangeElements, ShortRange, StreamedVertices, StreamedBoth };

void Draw(Scene& s, Way way) {
    const GLsizei count = GLsizei(s.mesh.index.size());
    const GLuint last = GLuint(s.mesh.xyz.size() / 3 - 1);
    switch (way) {
    case Way::Elements:
        glVertexPointer(3, GL_FLOAT, 0, s.mesh.xyz.data());
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, s.mesh.index.data());
        break;
    case Way::RangeElements:
        glVertexPointer(3, GL_FLOAT, 0, s.mesh.xyz.data());
        glDrawRangeElements(GL_TRIANGLES, 0, last, count, GL_UNSIGNED_INT, s.mesh.index.data());
        break;
    case Way::ShortRange:
        glVertexPointer(3, GL_FLOAT, 0, s.mesh.xyz.data());
        glDrawRangeElements(GL_TRIANGLES, 0, last, count, GL_UNSIGNED_SHORT, s.shortIndex.data());
        break;
    case Way::StreamedVertices:
        glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.mesh.xyz.size() * sizeof(float)), s.mesh.xyz.data(),
                     GL_STREAM_DRAW);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDrawRangeElements(GL_TRIANGLES, 0, last, count, GL_UNSIGNED_INT, s.mesh.index.data());
        break;
    case Way::StreamedBoth:
        glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.mesh.xyz.size() * sizeof(float)), s.mesh.xyz.data(),
                     GL_STREAM_DRAW);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.mesh.index.size() * sizeof(uint32_t)),
                     s.mesh.index.data(), GL_STREAM_DRAW);
        glDrawRangeElements(GL_TRIANGLES, 0, last, count, GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        break;
    }
}

double ThreadMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

void BM_TerrainDrawWays(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    constexpr int kWays = 5;
    const bool shortIndices = s.mesh.xyz.size() / 3 <= 65536;
    std::vector<double> times[kWays];
    for (auto _ : state) {
        for (int w = 0; w < kWays; ++w) {
            if (Way(w) == Way::ShortRange && !shortIndices) continue;
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            const double t0 = ThreadMicroseconds();
            Draw(s, Way(w));
            glFlush();
            times[w].push_back(ThreadMicroseconds() - t0);
            glFinish(); // the rasterisers' work is not the calling thread's
        }
    }
    const char* names[kWays] = {"elements_us", "range_us", "short_range_us", "streamed_vertices_us",
                                "streamed_both_us"};
    for (int w = 0; w < kWays; ++w) {
        if (times[w].empty()) continue;
        std::sort(times[w].begin(), times[w].end());
        state.counters[names[w]] = times[w][times[w].size() / 2];
    }
    state.counters["triangles"] = double(s.mesh.triangles);
    state.counters["vertices"] = double(s.mesh.xyz.size() / 3);
}

// The same draw under lighter states: what each part of the terrain's state costs per draw.
void BM_TerrainStates(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    constexpr int kStates = 6;
    std::vector<double> times[kStates];
    for (auto _ : state) {
        for (int k = 0; k < kStates; ++k) {
            // 0 full, 1 unit 0 replaces, 2 no fog, 3 one unit, 4 no culling, 5 flat shading
            glActiveTexture(GL_TEXTURE0);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, k == 1 ? GL_REPLACE : GL_MODULATE);
            if (k == 2) glDisable(GL_FOG);
            if (k == 3) {
                glActiveTexture(GL_TEXTURE1);
                glDisable(GL_TEXTURE_2D);
                glActiveTexture(GL_TEXTURE0);
            }
            if (k == 4) glDisable(GL_CULL_FACE);
            if (k == 5) glShadeModel(GL_FLAT);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Draw(s, Way::Elements);
            glFlush();
            glFinish();
            const double t0 = ThreadMicroseconds();
            Draw(s, Way::Elements);
            glFlush();
            times[k].push_back(ThreadMicroseconds() - t0);
            glFinish();
            glEnable(GL_FOG);
            glEnable(GL_CULL_FACE);
            glShadeModel(GL_SMOOTH);
            glActiveTexture(GL_TEXTURE1);
            glEnable(GL_TEXTURE_2D);
            glActiveTexture(GL_TEXTURE0);
        }
    }
    const char* names[kStates] = {"full_us",     "replace_us", "no_fog_us",
                                  "one_unit_us", "no_cull_us", "flat_us"};
    for (int k = 0; k < kStates; ++k) {
        std::sort(times[k].begin(), times[k].end());
        state.counters[names[k]] = times[k][times[k].size() / 2];
    }
}

} // namespace

BENCHMARK(BM_TerrainStates)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_TerrainDrawWays)->Unit(benchmark::kMillisecond)->Iterations(300);

namespace {

// Small draws, as the far sprites and the objects make them: what a draw of one quad costs the
// calling thread with nothing changed before it, after a texture bind, after an alpha-test
// change, and with its client arrays re-specified and re-enabled.
void BM_SmallDraws(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    struct V {
        float x, y, z, u, v, r, g, b, a;
    };
    std::vector<V> quad;
    for (int i = 0; i < 4; ++i)
        quad.push_back({600.0f + (i == 1 || i == 2) * 3, 512, 20.0f + (i >= 2) * 3, 0, 0, 1, 1, 1, 1});
    glDisable(GL_CULL_FACE);
    glEnable(GL_ALPHA_TEST);
    constexpr int kKinds = 5, kDraws = 50;
    std::vector<double> times[kKinds];
    for (auto _ : state) {
        for (int k = 0; k < kKinds; ++k) {
            // 0 nothing changed, 1 texture bind, 2 alpha reference, 3 arrays re-specified,
            // 4 all three (a far sprite batch break)
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            glVertexPointer(3, GL_FLOAT, sizeof(V), &quad[0].x);
            glTexCoordPointer(2, GL_FLOAT, sizeof(V), &quad[0].u);
            glColorPointer(4, GL_FLOAT, sizeof(V), &quad[0].r);
            const double t0 = ThreadMicroseconds();
            for (int d = 0; d < kDraws; ++d) {
                if (k == 1 || k == 4) glBindTexture(GL_TEXTURE_2D, s.texture[d & 1]);
                if (k == 2 || k == 4) glAlphaFunc(GL_GREATER, (d & 1) ? 0.25f : 0.125f);
                if (k == 3 || k == 4) {
                    glEnableClientState(GL_VERTEX_ARRAY);
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                    glEnableClientState(GL_COLOR_ARRAY);
                    glVertexPointer(3, GL_FLOAT, sizeof(V), &quad[0].x);
                    glTexCoordPointer(2, GL_FLOAT, sizeof(V), &quad[0].u);
                    glColorPointer(4, GL_FLOAT, sizeof(V), &quad[0].r);
                }
                glDrawArrays(GL_QUADS, 0, 4);
                if (k == 3 || k == 4) {
                    glDisableClientState(GL_COLOR_ARRAY);
                    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                }
            }
            glFlush();
            times[k].push_back((ThreadMicroseconds() - t0) / kDraws);
            glFinish();
            glDisableClientState(GL_COLOR_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glEnable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    const char* names[kKinds] = {"same_us", "bind_us", "alpha_us", "arrays_us", "all_us"};
    for (int k = 0; k < kKinds; ++k) {
        std::sort(times[k].begin(), times[k].end());
        state.counters[names[k]] = times[k][times[k].size() / 2];
    }
}

} // namespace

BENCHMARK(BM_SmallDraws)->Unit(benchmark::kMillisecond)->Iterations(100);
