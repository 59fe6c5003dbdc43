// Shared pieces of the world tests.
#include "WorldTestSupport.h"

#include <cstdio>
#include <vector>

#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "textures/Jpeg.h"
#include "textures/TextureRegistry.h"
#include "world/StaticCatalogue.h"

// Gives the world tests their console search, file writers and GL fixture. The fixture starts each
// test with a new temporary directory and an empty registry, catalogue and console, and clears the
// registry and catalogue again while the GL fixture is still up.
bool ConsoleHas(const std::string& text) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (std::string(ConsoleLine(i)).find(text) != std::string::npos) return true;
    return false;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    const size_t slash = path.find_last_of("\\/");
    // Either kind of slash counts, and a bare file name needs no directory.
    if (slash != std::string::npos) FsCreateDirectories(path.substr(0, slash).c_str());
    FILE* f = FsOpen(path.c_str(), "wb");
    // A failed assertion leaves this helper only; the calling test runs on, marked as failed.
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void WriteJpeg(const std::string& path, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> bgr(8 * 8 * 3);
    // SaveJPG is fed blue first, so the channels are swapped here.
    for (size_t i = 0; i < bgr.size(); i += 3) bgr[i] = b, bgr[i + 1] = g, bgr[i + 2] = r;
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) FsCreateDirectories(path.substr(0, slash).c_str());
    ASSERT_TRUE(SaveJPG(8, 8, bgr.data(), path.c_str())) << path;
}

void WorldGlTest::SetUp() {
    GlFixture::SetUp();
    dir_ = std::make_unique<TempDir>();
    ForceConsoleWindow(true);
    ClearConsole();
    ResetTextureRegistry();
    ResetStaticCatalogue();
}

void WorldGlTest::TearDown() {
    ResetStaticCatalogue();
    ResetTextureRegistry();
    dir_.reset();
    GlFixture::TearDown();
}
