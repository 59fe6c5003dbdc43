#pragma once
// Small helpers shared by the start-up tests: the shipped settings file and text edits.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// The repository root: AMBER_SOURCE_DIR, or three folders up from this header.
inline std::string SourceDir() {
    const char* src = std::getenv("AMBER_SOURCE_DIR");
    if (src && *src) return src;
    std::string here = __FILE__;
    for (int i = 0; i < 3; ++i) here = here.substr(0, here.find_last_of('/'));
    return here;
}

// The folder of the program: AMBER_BIN_DIR, or the folder of this test binary.
inline std::string BinDir() {
    const char* bin = std::getenv("AMBER_BIN_DIR");
    if (bin && *bin) return bin;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "bin";
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// The engine.ini the repository ships (the build's integrity sums come from it).
inline std::string ShippedEngineIni() {
    std::ifstream in(SourceDir() + "/engine.ini", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the first occurrence of `from` (which must be there) by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}
