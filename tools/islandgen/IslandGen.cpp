/*
 * Drives the generator from the command line: options are parsed, the group names checked, and
 * then the writers in one static table are called in turn with the output folder and the seed. The
 * same table feeds the usage text, the check of --only and the run itself, so a new row shows up
 * in all three. Nothing is written until every option and name has been accepted, and the first
 * writer that fails ends the run.
 */
#include "tools/islandgen/IslandGen.h"

#include "tools/islandgen/CameraPaths.h"
#include "tools/islandgen/CreatureFiles.h"
#include "tools/islandgen/EffectFiles.h"
#include "tools/islandgen/FontImage.h"
#include "tools/islandgen/HudImages.h"
#include "tools/islandgen/Objects.h"
#include "tools/islandgen/SettingsFiles.h"
#include "tools/islandgen/SkyImages.h"
#include "tools/islandgen/SoundEffects.h"
#include "tools/islandgen/Terrain.h"
#include "tools/islandgen/WaterImages.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Row order is the order of writing, whatever order --only lists the names in.
static const IslandGroup kGroups[] = {
    {"settings", GenerateSettingsFiles}, {"terrain", GenerateTerrain},     {"camera", GenerateCameraPaths},
    {"sky", GenerateSkyImages},          {"water", GenerateWaterImages},   {"font", GenerateFontImage},
    {"hud", GenerateHudImages},          {"effects", GenerateEffectFiles}, {"sounds", GenerateSounds},
    {"creatures", GenerateCreatures},    {"objects", GenerateObjects},
};

const IslandGroup* IslandGroups(int* count) {
    *count = int(sizeof(kGroups) / sizeof(kGroups[0]));
    return kGroups;
}

static void PrintUsage(FILE* to) {
    std::fprintf(to, "usage: islandgen --out DIR [--seed N] [--only GROUP[,GROUP...]]\n"
                     "Writes the demo's working directory into DIR. Groups:");
    int count = 0;
    const IslandGroup* groups = IslandGroups(&count);
    for (int i = 0; i < count; ++i) std::fprintf(to, " %s", groups[i].name);
    std::fprintf(to, "\n");
}

// True when `name` is one of the comma-separated entries of `list`.
static bool ListHas(const std::string& list, const char* name) {
    size_t start = 0;
    // Entries are compared whole, so "sky" does not match "skyline". For "sky,hud" (size 7) start
    // goes 0, 4, 8 and the loop ends; <= also lets an empty entry after a trailing comma be seen.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, end - start, name) == 0) return true;
        start = end + 1;
    }
    return false;
}

static bool ParseSeed(const char* text, uint32_t* seed) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    // strtoull stops at the first character that is not a digit, so "12x" fails on *end. It would
    // negate "-1" into a huge value rather than refuse it, hence the test for a minus sign.
    // 4294967296 is one too large for the seed. *seed changes only on success.
    if (errno != 0 || *end != '\0' || text[0] == '-' || v > 0xFFFFFFFFull) return false;
    *seed = uint32_t(v);
    return true;
}

int RunIslandGen(int argc, const char* const* argv) {
    std::string outDir, only;
    uint32_t seed = kDefaultSeed;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An option that needs a value but comes last falls through to the final else and is
        // reported as incomplete.
        bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        } else if (std::strcmp(arg, "--out") == 0 && hasValue) {
            // The increment consumes the value, so it is not read as an option next time round.
            // When an option is repeated, the last value wins.
            outDir = argv[++i];
        } else if (std::strcmp(arg, "--seed") == 0 && hasValue) {
            if (!ParseSeed(argv[++i], &seed)) {
                std::fprintf(stderr, "islandgen: --seed wants a number from 0 to 4294967295, not \"%s\"\n",
                             argv[i]);
                return 2;
            }
        } else if (std::strcmp(arg, "--only") == 0 && hasValue) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "islandgen: unknown or incomplete option \"%s\"\n", arg);
            PrintUsage(stderr);
            return 2;
        }
    }
    if (outDir.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    int count = 0;
    const IslandGroup* groups = IslandGroups(&count);
    // An empty --only value counts as no filter, so all groups run.
    if (!only.empty()) {
        // Every name asked for must exist, so a typo is not a silent no-op.
        size_t start = 0;
        // Splits the same way as ListHas, so both see the same entries; an empty one, as in
        // "sky,", matches no group and is refused.
        while (start <= only.size()) {
            size_t end = only.find(',', start);
            if (end == std::string::npos) end = only.size();
            std::string name = only.substr(start, end - start);
            bool known = false;
            for (int g = 0; g < count; ++g) known = known || name == groups[g].name;
            if (!known) {
                std::fprintf(stderr, "islandgen: no group named \"%s\"\n", name.c_str());
                PrintUsage(stderr);
                return 2;
            }
            start = end + 1;
        }
    }

    auto begin = std::chrono::steady_clock::now();
    for (int g = 0; g < count; ++g) {
        // Going through the table rather than the list means that a name given twice still runs
        // once.
        if (!only.empty() && !ListHas(only, groups[g].name)) continue;
        auto t0 = std::chrono::steady_clock::now();
        std::printf("islandgen: %-9s ...", groups[g].name);
        // The line has no newline yet; without the flush it could stay in the buffer while the
        // group is running.
        std::fflush(stdout);
        bool ok = groups[g].write(outDir, seed);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf(" %s (%.2f s)\n", ok ? "done" : "FAILED", s);
        std::fflush(stdout);
        // Later groups are not started after a failure; files from earlier groups are left in
        // place.
        if (!ok) {
            std::fprintf(stderr, "islandgen: group \"%s\" could not be written into %s\n", groups[g].name,
                         outDir.c_str());
            return 1;
        }
    }
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("islandgen: island written to %s (seed %u, %.2f s)\n", outDir.c_str(), seed, total);
    return 0;
}
