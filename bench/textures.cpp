// Loading the island's texture set cold from its JPEG sources versus from ".cct" caches.
// The set is every colour image under $AMBER_ISLAND_DIR/data (alpha companions are merged by
// the loader); without a generated island a stand-in set of the same sizes is written.
#include "support/GlFixture.h"

#include "foundation/Settings.h"
#include "render/Caps.h"
#include "textures/Jpeg.h"
#include "textures/TextureRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds a private copy of the texture set once per process, makes it the working directory and
// times loading its images by relative path. Both benchmarks pass through Prepare, which needs the
// GL context before anything else, and then delete the caches to start from the same state; the
// cached one adds an untimed load in developer mode to write them anew. That mode travels through
// engine.ini in the working directory, so Set() must have run before DeveloperMode.
char s_root[1024];

struct TextureSet {
    fs::path root;
    std::vector<std::string> paths; // relative to root
};

// Goes by the last three letters of the stem, in lower case only: "leafalp" is a companion,
// "leafALP" is not.
bool IsCompanion(const std::string& stem) {
    for (const char* s : {"alp", "opa"})
        if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, s) == 0) return true;
    return false;
}

void WriteStandIn(const fs::path& root, std::vector<std::string>* paths) {
    fs::create_directories(root / "data/Textures");
    for (int i = 0; i < 32; ++i) {
        int side = i < 8 ? 512 : 256;
        int pitch = (side * 3 + 3) & ~3;
        std::vector<unsigned char> bgr(static_cast<size_t>(pitch) * side);
        // A fixed seed per image gives the same pixels on every run; the unsigned arithmetic below
        // may wrap.
        unsigned seed = 1234u + static_cast<unsigned>(i);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side * 3; ++x) {
                // Noise of 0 to 31 on a diagonal gradient, so that the JPEG has detail to decode;
                // the sum passes 255 on the larger images and wraps in the cast.
                seed = seed * 1103515245u + 12345u;
                bgr[static_cast<size_t>(y) * pitch + x] =
                    static_cast<unsigned char>((x + y) / 3 + ((seed >> 16) & 31));
            }
        std::string rel = "data/Textures/standin" + std::to_string(i) + ".jpg";
        SaveJPG(side, side, bgr.data(), (root / rel).string().c_str());
        paths->push_back(rel);
    }
}

TextureSet& Set() {
    static TextureSet set = [] {
        TextureSet s;
        s.root = fs::temp_directory_path() / ("amber-bench-textures-" + std::to_string(getpid()));
        // A process id can come round again, so a directory left under the same name is cleared
        // first.
        fs::remove_all(s.root);
        fs::create_directories(s.root);
        const char* island = getenv("AMBER_ISLAND_DIR");
        if (island && fs::is_directory(fs::path(island) / "data")) {
            for (const auto& e : fs::recursive_directory_iterator(fs::path(island) / "data")) {
                std::string ext = e.path().extension().string();
                if (!e.is_regular_file() || (ext != ".jpg" && ext != ".JPG")) continue;
                fs::path rel = fs::relative(e.path(), island);
                fs::create_directories((s.root / rel).parent_path());
                fs::copy_file(e.path(), s.root / rel, fs::copy_options::overwrite_existing);
                // Companions are copied too, for the loader to find beside their colour image, but
                // are not loaded on their own.
                if (!IsCompanion(e.path().stem().string())) s.paths.push_back(rel.string());
            }
        }
        if (s.paths.empty()) WriteStandIn(s.root, &s.paths);
        fs::current_path(s.root);
        // The set itself is gone by the time exit handlers run; keep the path apart.
        snprintf(s_root, sizeof s_root, "%s", s.root.string().c_str());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(s_root, ec);
        });
        return s;
    }();
    return set;
}

// The file is closed before the remembered mode is dropped, so that the next query finds the new
// text on disk.
void DeveloperMode(bool on) {
    FILE* f = fopen("engine.ini", "wb");
    if (f) {
        fputs(on ? "debug_mode=oryx\r\n" : "debug_mode=0\r\n", f);
        fclose(f);
    }
    ForgetDeveloperMode();
}

void RemoveCaches() {
    for (const auto& e : fs::recursive_directory_iterator(Set().root))
        if (e.path().extension() == ".cct") fs::remove(e.path());
}

// One load of the whole set into fresh texture names; they are deleted afterwards.
void LoadAll(benchmark::State& state) {
    std::vector<unsigned int> ids;
    for (const std::string& p : Set().paths) ids.push_back(LoadTexture(p.c_str()));
    // Waits inside the timed part, so that pending uploads count towards the load.
    glFinish();
    state.PauseTiming();
    for (unsigned int id : ids) glDeleteTextures(1, &id);
    // The registry must not keep names that have just been deleted, and the next iteration has to
    // load afresh.
    ResetTextureRegistry();
    state.ResumeTiming();
}

bool Prepare(benchmark::State& state) {
    if (!GlFixture::EnsureContext()) {
        state.SkipWithError("no GL context");
        return false;
    }
    GLCaps.textureCompression = true;
    Set();
    ResetTextureRegistry();
    return true;
}

void BM_LoadTextureSetFromJpeg(benchmark::State& state) {
    if (!Prepare(state)) return;
    // The library may call this function several times while it settles the iteration count, and
    // the other benchmark leaves caches behind.
    RemoveCaches();
    DeveloperMode(false); // an ordinary run: decode, mipmaps, compression, no cache writing
    for (auto _ : state) LoadAll(state);
    state.counters["textures"] = static_cast<double>(Set().paths.size());
}

void BM_LoadTextureSetFromCache(benchmark::State& state) {
    if (!Prepare(state)) return;
    RemoveCaches();
    DeveloperMode(true); // one load writes every cache
    for (const std::string& p : Set().paths) LoadTexture(p.c_str());
    ResetTextureRegistry();
    // Back to the ordinary mode before timing, so that both benchmarks measure the loader under
    // the same setting.
    DeveloperMode(false);
    for (auto _ : state) LoadAll(state);
    state.counters["textures"] = static_cast<double>(Set().paths.size());
}

BENCHMARK(BM_LoadTextureSetFromJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadTextureSetFromCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
