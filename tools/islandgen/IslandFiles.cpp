/*
 * Turns a program path into a disk path under the output folder and puts bytes there. The path is
 * first split into components, then each one is matched against what already lies on disk while
 * walking down, with folders made as needed. WriteIslandFile relies on that result: an empty
 * string means the failure has already been printed.
 */
#include "tools/islandgen/IslandFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

void ReportWriteFailure(const std::string& diskPath, const char* reason) {
    std::fprintf(stderr, "islandgen: cannot write %s: %s\n", diskPath.c_str(),
                 reason ? reason : "unknown error");
}

// Splits a program path at `\` and `/`; false for empty, absolute or climbing paths.
static bool SplitProgramPath(const char* programPath, std::vector<std::string>* parts) {
    if (!programPath || !*programPath || programPath[0] == '\\' || programPath[0] == '/') return false;
    std::string part;
    for (const char* p = programPath;; ++p) {
        // The closing null counts as a separator, so the last component passes the same test:
        // "Data\" ends in an empty part and is refused.
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (part.empty() || part == "." || part == "..") return false;
            parts->push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part.push_back(*p);
        }
    }
    return true;
}

// An existing entry of dir whose name matches `name` ignoring case, or `name` itself.
static std::string ExistingSpelling(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    // An exact match wins over one differing in case. If dir cannot be opened, the loop is skipped
    // and `name` is returned.
    if (fs::exists(dir / name, ec)) return name;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) == 0) return entry;
    }
    return name;
}

std::string IslandPath(const std::string& outDir, const char* programPath) {
    std::vector<std::string> parts;
    if (outDir.empty() || !SplitProgramPath(programPath, &parts)) {
        ReportWriteFailure(outDir + "/" + (programPath ? programPath : ""), "unusable path");
        return {};
    }
    fs::path path(outDir);
    std::error_code ec;
    fs::create_directories(path, ec);
    // Stops before the last part, the file itself. Each lookup needs the folder resolved so far,
    // so the order matters.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        path /= ExistingSpelling(path, parts[i]);
        if (!fs::is_directory(path, ec) && !fs::create_directory(path, ec)) {
            ReportWriteFailure(path.string(), ec ? ec.message().c_str() : "cannot make folder");
            return {};
        }
    }
    path /= ExistingSpelling(path, parts.back());
    return path.string();
}

bool WriteIslandFile(const std::string& outDir, const char* programPath, const std::string& bytes) {
    std::string target = IslandPath(outDir, programPath);
    if (target.empty()) return false;
    // Until the rename succeeds, an earlier file at the target keeps its content.
    std::string tmp = target + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        ReportWriteFailure(target, std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write; its own failure counts because
    // buffered bytes may be lost there.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ReportWriteFailure(target, std::strerror(errno));
        std::remove(tmp.c_str());
    }
    return ok;
}
