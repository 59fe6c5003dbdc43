#pragma once
// Small helpers shared by the start-up tests: the shipped settings file and text edits.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The engine.ini the repository ships (the build's integrity sums come from it).
inline std::string ShippedEngineIni() {
    const char* src = std::getenv("AMBER_SOURCE_DIR");
    std::ifstream in(std::string(src ? src : ".") + "/engine.ini", std::ios::binary);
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
