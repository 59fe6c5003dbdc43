#pragma once
// The settings files of the working directory: the shipped engine.ini (copied from the
// repository), ted_map.ini, data\map.ini and data\oemlogo.ini.
#include <cstdint>
#include <string>

// The repository's engine.ini, found next to the generator's sources; may be overridden by the
// AMBER_ENGINE_INI environment variable (tests).
std::string ShippedEngineIniPath();

// The banner every settings file of ours starts with, and text with "\n" turned into CR LF,
// as the settings reader expects (for other groups' settings-form files).
std::string SettingsBanner();
std::string WithCrLf(const char* text);

bool GenerateSettingsFiles(const std::string& outDir, uint32_t seed);
