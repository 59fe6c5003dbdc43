// Settings files: read one key, write one key in place.
#include "foundation/Settings.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/Log.h"
#include "platform/fs/Fs.h"

namespace {

struct SettingsState {
    bool developerModeKnown = false;
    bool developerMode = false;
    // "file key=value" of the numbers already reported, so a value read every frame is
    // reported once.
    std::vector<std::string> reportedNumbers;
};
SettingsState s_settings;

constexpr const char* kDeveloperCode = "oryx";

// The banner the writer puts on top of a file that does not begin with a comment.
std::string Banner() {
    std::string line(77, '/');
    std::string middle = std::string(28, '/') + "  K-Vale ini file  " + std::string(30, '/');
    return line + "\r\n" + middle + "\r\n" + line + "\r\n";
}

// Reads at most kIniMaxBytes of the file; *whole tells whether that was all of it.
bool ReadSettingsText(const char* file, std::string* text, bool* whole = nullptr) {
    FILE* f = FsOpen(file, "rb");
    if (!f) return false;
    text->assign(size_t(kIniMaxBytes), '\0');
    size_t got = fread(text->data(), 1, size_t(kIniMaxBytes), f);
    text->resize(got);
    if (whole) *whole = got < size_t(kIniMaxBytes) || fgetc(f) == EOF;
    fclose(f);
    return true;
}

bool EndsValue(char c) {
    return c == '\r' || c == '\n' || c == '/' || c == ' ' || c == '\0';
}

size_t ValueEnd(std::string_view text, size_t start) {
    size_t end = start;
    while (end < text.size() && !EndsValue(text[end])) end++;
    return end;
}

bool UsableKey(const char* key) {
    return key && *key;
}

// Finds the value of key in text (start of line, exact key); logs a second copy.
bool FindValue(std::string_view text, const char* key, const char* file, std::string* value) {
    std::string lined = std::string("\r\n") + key + "=";
    std::string_view pattern = lined;
    size_t at = text.find(pattern);
    if (at == std::string_view::npos) {
        pattern.remove_prefix(2); // a key on the very first line has no CR LF before it
        if (text.substr(0, pattern.size()) != pattern) return false;
        at = 0;
    }
    size_t start = at + pattern.size();
    if (text.find(pattern, start) != std::string_view::npos) {
        char line[512];
        snprintf(line, sizeof line, "Warning: Second copy of %s variable found in %s file", key, file);
        LogAppendLine(line);
    }
    value->assign(text.substr(start, ValueEnd(text, start) - start));
    return true;
}

bool FindValueInFile(const char* key, const char* file, std::string* value) {
    if (!UsableKey(key) || !file) return false;
    std::string text;
    if (!ReadSettingsText(file, &text)) return false;
    return FindValue(text, key, file, value);
}

void ReportSettingsProblem(const char* message) {
    if (ConsoleWindowHasContext())
        ConsolePrintf("%s", message);
    else
        LogPrintf("%s", message);
}

// A number setting whose text is not one is read as the Part's atoi / atof reading does, and
// said so once: key, value and the number used instead, on standard error (nobody sees the
// console outside developer mode) and in the log.
void ReportUnreadableNumber(const char* key, const char* file, const std::string& value, const char* what,
                            const char* used) {
    std::string seen = std::string(file) + " " + key + "=" + value;
    for (const std::string& r : s_settings.reportedNumbers)
        if (r == seen) return;
    if (s_settings.reportedNumbers.size() < 256) s_settings.reportedNumbers.push_back(seen);
    char line[400];
    snprintf(line, sizeof line, "Warning: %s=%.64s in %s is not %s; using %s", key, value.c_str(), file, what,
             used);
    fprintf(stderr, "%s\n", line);
    ReportSettingsProblem(line);
}

// True when the whole text is a decimal integer (optional sign).
bool IsWholeNumber(const std::string& text) {
    size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// True when the whole text is a finite decimal number.
bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = strtod(text.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(v) && text[0] != ' ';
}

} // namespace

bool ReadIniString(char* out, size_t outSize, const char* key, const char* file) {
    std::string value;
    if (!FindValueInFile(key, file, &value)) return false;
    if (out && outSize > 0) {
        size_t n = value.size() < outSize - 1 ? value.size() : outSize - 1;
        memcpy(out, value.data(), n);
        out[n] = '\0';
    }
    return true;
}

bool ReadIniInt(int& out, const char* key, const char* file) {
    std::string value;
    if (!FindValueInFile(key, file, &value)) return false;
    // atoi's reading, without its undefined result on overflow.
    errno = 0;
    long v = strtol(value.c_str(), nullptr, 10);
    const bool inRange = errno != ERANGE && v <= INT_MAX && v >= INT_MIN;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = int(v);
    if (!IsWholeNumber(value) || !inRange) {
        char used[24];
        snprintf(used, sizeof used, "%d", out);
        const char* what = !inRange          ? "a whole number within range"
                           : IsNumber(value) ? "a whole number"
                                             : "a number";
        ReportUnreadableNumber(key, file, value, what, used);
    }
    return true;
}

bool ReadIniFloat(float& out, const char* key, const char* file) {
    std::string value;
    if (!FindValueInFile(key, file, &value)) return false;
    const float parsed = float(atof(value.c_str()));
    if (!std::isfinite(parsed)) {
        // "nan", "inf" or beyond the float range: the value the caller had stays.
        char used[40];
        snprintf(used, sizeof used, "%g", double(out));
        ReportUnreadableNumber(key, file, value, "a finite number", used);
        return true;
    }
    out = parsed;
    if (!IsNumber(value)) {
        char used[40];
        snprintf(used, sizeof used, "%g", double(out));
        ReportUnreadableNumber(key, file, value, "a number", used);
    }
    return true;
}

float GetIniValue(const char* key, const char* file, float defaultValue) {
    float value = defaultValue;
    ReadIniFloat(value, key, file);
    return value;
}

std::string GetIniString(const char* key, const char* file, const char* defaultText) {
    std::string value;
    if (FindValueInFile(key, file, &value)) return value;
    return defaultText ? defaultText : "";
}

bool WriteIniString(const char* value, const char* key, const char* file) {
    if (!UsableKey(key) || !file || !value) return false;
    // A line break in a value would plant extra key lines; the value stops there.
    std::string newValue(value, strcspn(value, "\r\n"));
    if (strchr(key, '\r') || strchr(key, '\n') || strchr(key, '=')) return false;

    std::string current;
    if (FindValueInFile(key, file, &current) && current == newValue) return true;

    std::string text;
    bool whole = true;
    if (!ReadSettingsText(file, &text, &whole)) return false; // the writer never creates a file
    if (!whole) {
        // Rewriting would drop everything after the first 32000 bytes.
        char message[512];
        snprintf(message, sizeof message, "Warning: %s is larger than %d bytes, %s not written", file,
                 kIniMaxBytes, key);
        ReportSettingsProblem(message);
        return false;
    }

    if (text.empty() || (text[0] != '/' && text[0] != '\\')) text.insert(0, Banner());

    std::string pattern = std::string("\r\n") + key + "=";
    bool replaced = false;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at)) {
        size_t start = at + pattern.size();
        size_t end = ValueEnd(text, start);
        text.replace(start, end - start, newValue);
        at = start + newValue.size();
        replaced = true;
    }
    if (text.back() != '\n' && text.back() != '\r') text += "\r\n";
    if (!replaced) {
        // A new key line must follow CR LF to be found again; after a bare LF (a file edited
        // elsewhere) every later write would append yet another unreadable copy.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
        text += std::string(key) + "=" + newValue + "\r\n";
    }

    if (text.size() > size_t(kIniMaxBytes)) {
        // Readers would no longer see the end of the file.
        char message[512];
        snprintf(message, sizeof message, "Warning: %s would grow beyond %d bytes, %s not written", file,
                 kIniMaxBytes, key);
        ReportSettingsProblem(message);
        return false;
    }
    return FsReplaceFile(file, text.data(), text.size());
}

bool WriteIniInt(int value, const char* key, const char* file) {
    char text[32];
    snprintf(text, sizeof text, "%d", value);
    return WriteIniString(text, key, file);
}

bool WriteIniFloat(float value, const char* key, const char* file) {
    char text[64];
    snprintf(text, sizeof text, "%.4f", double(value));
    return WriteIniString(text, key, file);
}

bool IsDeveloperMode() {
    if (!s_settings.developerModeKnown) {
        char code[64] = "0";
        ReadIniString(code, sizeof code, "debug_mode", "engine.ini");
        s_settings.developerMode = strcmp(code, kDeveloperCode) == 0;
        s_settings.developerModeKnown = true;
    }
    return s_settings.developerMode;
}

void ForgetDeveloperMode() {
    s_settings.developerModeKnown = false;
}
