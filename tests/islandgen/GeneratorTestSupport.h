#pragma once
// What the generator tests share: running the generator as its command line would, whole files.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/islandgen/IslandGen.h"

inline int RunGenerator(std::vector<std::string> args) {
    args.insert(args.begin(), "islandgen");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return RunIslandGen(int(argv.size()), argv.data());
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
