#pragma once
// The settings files of the working directory: the shipped engine.ini (copied from the
// repository), ted_map.ini, data\map.ini and data\oemlogo.ini.
#include <cstdint>
#include <string>

// The repository's engine.ini, found next to the generator's sources; may be overridden by the
// AMBER_ENGINE_INI environment variable (tests).
std::string ShippedEngineIniPath();

bool GenerateSettingsFiles(const std::string& outDir, uint32_t seed);
