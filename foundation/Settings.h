#pragma once
// Settings files: small text files of "key=value" lines (engine.ini, ted_map.ini, ...).
//
// There is no cache: every call opens, reads and closes the file, so a value changed on disk
// is seen by the next read. Only the first 32000 bytes of a file count. Keys are matched
// exactly at the start of a line; the value ends at the first CR, LF, "/" or space.
#include <cstddef>
#include <string>

// Bytes of a settings file that take part in reading and writing.
constexpr int kIniMaxBytes = 32000;

// True when the key was found; the value is copied into out (cut to outSize - 1 characters and
// always terminated). When false, out is untouched.
bool ReadIniString(char* out, size_t outSize, const char* key, const char* file);
// When the key is found, out becomes atoi/atof of the value; otherwise it is untouched, so
// callers preset their default.
bool ReadIniInt(int& out, const char* key, const char* file);
bool ReadIniFloat(float& out, const char* key, const char* file);
// The common getter: the float value, or the default when the key is missing.
float GetIniValue(const char* key, const char* file, float defaultValue);
// The text value, or the default text when the key is missing.
std::string GetIniString(const char* key, const char* file, const char* defaultText);

// In-place update of one key, keeping the rest of the file. Writes nothing when the stored
// text already equals the new one, and never creates a missing file. The file is replaced
// atomically. True when the file holds the value afterwards.
bool WriteIniString(const char* value, const char* key, const char* file);
bool WriteIniInt(int value, const char* key, const char* file);     // "%d"
bool WriteIniFloat(float value, const char* key, const char* file); // "%.4f"

// Developer mode: `debug_mode` of engine.ini equals "oryx". Read once, on first use, and kept.
bool IsDeveloperMode();
// Makes the next IsDeveloperMode() read engine.ini again (tests and the start-up order).
void ForgetDeveloperMode();
