// The settings files of the working directory, from the repository's engine.ini on.
#include "tools/islandgen/SettingsFiles.h"

#include "tools/islandgen/IslandFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef AMBER_SOURCE_ROOT
#define AMBER_SOURCE_ROOT "."
#endif

std::string ShippedEngineIniPath() {
    const char* override = std::getenv("AMBER_ENGINE_INI");
    if (override && *override) return override;
    return std::string(AMBER_SOURCE_ROOT) + "/engine.ini";
}

// The banner every settings file of ours starts with (the settings writer keeps it).
std::string SettingsBanner() {
    std::string slashes(77, '/');
    return slashes + "\r\n" + std::string(28, '/') + "  K-Vale ini file  " + std::string(30, '/') + "\r\n" +
           slashes + "\r\n";
}

// Lines are given with "\n" for readability and stored with CR LF, as the reader expects.
std::string WithCrLf(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            out += "\r\n";
        else
            out.push_back(*p);
    }
    return out;
}

static bool ReadWholeFile(const std::string& path, std::string* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool GenerateSettingsFiles(const std::string& outDir, uint32_t) {
    std::string engine;
    std::string enginePath = ShippedEngineIniPath();
    if (!ReadWholeFile(enginePath, &engine)) {
        std::fprintf(stderr, "islandgen: cannot read the shipped settings %s: %s\n", enginePath.c_str(),
                     std::strerror(errno));
        return false;
    }
    // Copied byte for byte: the program's integrity sums are computed from this very file.
    bool ok = WriteIslandFile(outDir, "engine.ini", engine);
    ok = WriteIslandFile(
             outDir, "ted_map.ini",
             SettingsBanner() +
                 WithCrLf("// Map settings of the terrain editor\n"
                          "wlevel=16 // sea level in terrain height units (x 0.6666 in the world)\n")) &&
         ok;
    ok = WriteIslandFile(outDir, "data\\map.ini",
                         SettingsBanner() +
                             WithCrLf("// Environment of the island\n"
                                      "skybox=data\\Textures\\skyboxpink // folder of the sky images\n"
                                      "rain=0 // 1 lets it rain\n"
                                      "BFlies=1 // 1 shows the butterflies\n")) &&
         ok;
    ok = WriteIslandFile(outDir, "data\\oemlogo.ini",
                         SettingsBanner() +
                             WithCrLf("// Placement of data\\oemlogo.jpg, in percent of the screen\n"
                                      "logo_pos_x=50\n"
                                      "logo_pos_y=50\n"
                                      "logo_size_x=25\n"
                                      "logo_size_y=25\n")) &&
         ok;
    return ok;
}
