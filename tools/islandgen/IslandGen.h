#pragma once
// The island generator: `islandgen --out DIR [--seed N] [--only WHAT]` writes the demo's
// working directory group by group, deterministically from the seed.
#include <cstdint>
#include <string>

constexpr uint32_t kDefaultSeed = 1;

// One group of files: its name (for --only and the progress line) and its writer.
using GroupWriter = bool (*)(const std::string& outDir, uint32_t seed);
struct IslandGroup {
    const char* name;
    GroupWriter write;
};

// All groups in writing order; count in *count.
const IslandGroup* IslandGroups(int* count);

// Parses the command line and runs the groups. Returns the process exit code: 0 when every
// selected group wrote all its files, 1 on a write failure, 2 on a usage error.
int RunIslandGen(int argc, const char* const* argv);
