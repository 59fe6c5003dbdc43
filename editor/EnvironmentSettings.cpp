// The environment tool's sky path: reading it and turning a chosen file into it.
#include "editor/EnvironmentSettings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/Settings.h"

// Supplies the sky folder, from the ini file or the default, and reduces a chosen file to such a
// folder.
void ReadSkyPath(char* out, size_t size) {
    if (!ReadIniString(out, size, "skybox", kMapIniFile)) std::snprintf(out, size, "%s", kDefaultSkyPath);
}

void SkyPathFromChosenFile(const char* chosen, char* out, size_t size) {
    std::string path(chosen ? chosen : "");
    if (path.size() >= kSkyPathBytes) path.resize(kSkyPathBytes - 1);
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    // Strips the working directory only when the text matches exactly, letter case included; other
    // paths stay absolute.
    if (!cwd.empty() && path.compare(0, cwd.size(), cwd) == 0) {
        path.erase(0, cwd.size());
        if (!path.empty() && (path[0] == '\\' || path[0] == '/')) path.erase(0, 1);
    }
    // Drops the file name: "data\sky\a.bmp" becomes "data\sky".
    const size_t cut = path.find_last_of("\\/");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut);
    std::snprintf(out, size, "%s", path.c_str());
}
