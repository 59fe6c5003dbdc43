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

// Copies the generated island into `dir` with its files' times (a cache is used only when it
// is not older than its source) and names the program; false when either is missing.
inline bool CopyIslandAndFindProgram(const std::filesystem::path& dir, std::filesystem::path* program) {
    namespace fs = std::filesystem;
    const fs::path island = Env("AMBER_ISLAND_DIR");
    *program = fs::path(Env("AMBER_BIN_DIR")) / "amber-reach";
    if (island.empty() || !fs::exists(island / "engine.ini") || !fs::exists(*program)) return false;
    fs::copy(island, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(island))
        if (e.is_regular_file())
            fs::last_write_time(dir / fs::relative(e.path(), island), e.last_write_time());
    return true;
}

// Sets the integer value of `key` in a settings text (the key must be there).
inline void SetKey(std::string& ini, const std::string& key, const std::string& value) {
    const std::regex line("(^|\\n)" + key + "=[0-9]+");
    ini = std::regex_replace(ini, line, "$1" + key + "=" + value);
}
