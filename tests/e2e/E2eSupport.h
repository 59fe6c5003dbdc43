#pragma once
// Small helpers the end-to-end tests share: the environment, whole files, settings edits.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets the integer value of `key` in a settings text (the key must be there).
inline void SetKey(std::string& ini, const std::string& key, const std::string& value) {
    const std::regex line("(^|\\n)" + key + "=[0-9]+");
    ini = std::regex_replace(ini, line, "$1" + key + "=" + value);
}
