// The terrain pass alone along a fixed flight over the generated island, headless, at 640 x 480
// and 1024 x 768 (an offscreen framebuffer of that size), with the island's own detail texture.
// Reports triangles per frame.
// AMBER_BENCH_SNAPSHOT=<file.ppm> writes the first frame of each size for a look.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "external/terrain/TerrainDLL.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "textures/Jpeg.h"
#include "tools/islandgen/Terrain.h"
#include "tools/islandgen/WaterImages.h"

namespace {

// Times a terrain object's render calls into an offscreen framebuffer. A run gets a GL context, an
// island generated into a temporary directory, a terrain initialised from it and a bound target,
// in that order; an iteration then clears, sets the view, renders and waits for GL. FlightView
// both loads the GL matrices and hands back the eye and angles that the render call takes, so it
// has to come first. The fog colour doubles as the clear colour.
float s_fog[4] = {0.4166667f, 0.5833333f, 0.8333333f, 0};
void NoPrint(const char*, ...) {}

// The detail texture as the program loads it (a JPEG decoded into one texture).
unsigned int LoadDetail(const char* path, int* alphaKind) {
    *alphaKind = 0;
    int w = 0, h = 0;
    unsigned char* rgb = loadJPG(path, &w, &h);
    if (!rgb) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    FreeJPG(rgb);
    *alphaKind = 1;
    return name;
}

struct Target {
    GLuint fbo = 0, colour = 0, depth = 0;
};

// Leaves the new framebuffer bound, so that the later clears, draws and pixel reads go to it.
Target MakeTarget(int w, int h) {
    Target t;
    glGenFramebuffers(1, &t.fbo);
    glGenRenderbuffers(1, &t.colour);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    return t;
}

void FreeTarget(Target& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteRenderbuffers(1, &t.colour);
    glDeleteRenderbuffers(1, &t.depth);
}

// A loop around the volcano: low over the beach, climbing over the grassland, high past the
// summit, with the program's projection (field of view 95 / aspect, far 512).
View FlightView(int frame, int w, int h, float* eye, float* yaw, float* pitch) {
    float a = float(frame) * 0.02f;
    eye[0] = 512 + 330 * std::cos(a);
    eye[1] = 512 + 330 * std::sin(a);
    float ground = CTerrainDLL::GetZ(int(eye[0]), int(eye[1]));
    eye[2] = std::max(ground, 16 * 0.6666f) + 6 + 40 * (0.5f + 0.5f * std::sin(a * 3));
    *yaw = -a * 57.29578f; // towards the island centre, roughly tangential
    *pitch = -12;
    View v;
    v.x = eye[0], v.y = eye[1], v.z = eye[2];
    v.viewport[2] = w, v.viewport[3] = h;
    double aspect = double(w) / h;
    MatrixPerspective(v.projection, 95.0 / aspect, aspect, 0.2, 512);
    MatrixIdentity(v.modelview);
    float dx = 512 - eye[0], dy = 512 - eye[1];
    MatrixLookAt(v.modelview, eye[0], eye[1], eye[2], eye[0] + dx, eye[1] + dy,
                 eye[2] - 0.2 * std::sqrt(dx * dx + dy * dy), 0, 0, 1);
    LoadView(v);
    return v;
}

void Snapshot(int w, int h) {
    const char* path = std::getenv("AMBER_BENCH_SNAPSHOT");
    if (!path) return;
    std::vector<unsigned char> px(size_t(w) * h * 3);
    // Rows without padding, as the buffer of w * h * 3 bytes assumes; the default alignment of 4
    // could write past its end at a width whose row is not a multiple of four bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    std::string name = std::string(path) + "." + std::to_string(w) + ".ppm";
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fprintf(f, "P6 %d %d 255\n", w, h);
        // GL hands over the bottom row first, while a PPM starts with the top one.
        for (int y = h - 1; y >= 0; y--) std::fwrite(&px[size_t(y) * w * 3], 1, size_t(w) * 3, f);
        std::fclose(f);
    }
}

void BM_TerrainFlight(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const char* why = nullptr;
    if (!GlFixture::EnsureContext(&why)) {
        state.SkipWithError(why ? why : "no GL context");
        return;
    }
    TempDir dir;
    if (!GenerateTerrain(dir.Path(), 1) || !GenerateWaterImages(dir.Path(), 1)) {
        state.SkipWithError("island not generated");
        return;
    }
    CTerrainDLL t;
    if (!t.Initialize("Data", "Data\\Textures\\detail.jpg", 16 * 0.6666f, s_fog, 0.6666f, 16, 0.25f, 512, 512,
                      100, w, h, 0, NoPrint, NoPrint, nullptr, LoadDetail, 512, false, 0, nullptr, nullptr)) {
        state.SkipWithError("terrain not initialised");
        return;
    }
    Target target = MakeTarget(w, h);
    glClearColor(s_fog[0], s_fog[1], s_fog[2], 1);
    int frame = 0;
    double triangles = 0;
    for (auto _ : state) {
        float eye[3], yaw, pitch;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const View view = FlightView(frame, w, h, eye, &yaw, &pitch);
        triangles += t.Render(view, true, true, true, 0, nullptr, 1.0f);
        glFinish(); // the frame's cost includes the driver's rasterisation
        if (frame == 0) Snapshot(w, h);
        frame++;
    }
    state.counters["triangles/frame"] = triangles / std::max(frame, 1);
    FreeTarget(target);
    t.Release();
}

} // namespace

BENCHMARK(BM_TerrainFlight)
    ->Args({640, 480})
    ->Args({1024, 768})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
