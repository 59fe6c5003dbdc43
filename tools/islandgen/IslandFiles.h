#pragma once
// The output tree of the generator. The program names its files with Windows-style relative
// paths ("Data\Textures\font.jpg") and resolves every component case-insensitively; on disk
// each folder must exist once, so a folder already made under another spelling ("data" vs
// "Data") is reused instead of being made twice.
#include <cstdint>
#include <string>

// Disk path under outDir for a program path; creates the missing folders on the way. Empty
// (with the reason on stderr) when a folder cannot be made or the path is unusable (empty,
// absolute, or climbing out with "..").
std::string IslandPath(const std::string& outDir, const char* programPath);

// Writes bytes to a program path under outDir (through a sibling file renamed into place).
// False, with "islandgen: cannot write <path>: <reason>" on stderr, when it fails.
bool WriteIslandFile(const std::string& outDir, const char* programPath, const std::string& bytes);

// The stderr report every writer uses.
void ReportWriteFailure(const std::string& diskPath, const char* reason);
