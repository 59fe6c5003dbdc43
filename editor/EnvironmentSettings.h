#pragma once
// The sky path the environment tool keeps in "data\map.ini" (`skybox`) and how a chosen file
// becomes it.
#include <cstddef>

constexpr const char* kMapIniFile = "data\\map.ini";
constexpr size_t kSkyPathBytes = 129; // at most 128 characters
constexpr const char* kDefaultSkyPath = "data\\Textures\\skyboxpink";

// `skybox` of "data\map.ini", the default when missing.
void ReadSkyPath(char* out, size_t size);
// The chosen file's folder, relative to the working directory when it lies below it: the
// working directory and its separator go, then the file name and the separator before it (a
// path without a separator gives an empty text).
void SkyPathFromChosenFile(const char* chosen, char* out, size_t size);
