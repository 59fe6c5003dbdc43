// The information overlay: the creature in focus, its pages and the texts of "data\info.txt".
#include "characters/InfoOverlay.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "camera/Camera.h"
#include "characters/Creatures.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "render/Frustum.h"
#include "render/TextDraw.h"

namespace {

constexpr const char* kInfoFile = "data\\info.txt";
constexpr size_t kMaxInfoBytes = 1 << 20;
constexpr float kFocusDistance = 16;

struct InfoState {
    int page = 0;
    int focus = -1; // creature slot
    std::string cachedName;
    bool cached = false;
    std::vector<std::string> lines;
};
InfoState s_info;

bool IsDinosaur(const Creature& c) {
    return std::strstr(c.kind->path, "rex.") || std::strstr(c.kind->path, "brach.");
}

int FindFocus() {
    for (int i = 0; i < kMaxCreatures; ++i) {
        const Creature* c = GetCreature(i);
        if (!c || !c->kind || !(c->draw.distance < kFocusDistance)) continue;
        if (!SphereInFrustum(c->x, c->y, c->z + c->kind->height, c->kind->radius * 0.25f)) continue;
        if (IsDinosaur(*c)) return i;
    }
    return -1;
}

bool NearWater() {
    return g_camera.z < g_waterLevel + kInfoSpotHeight;
}

const char* SectionFor(int page, int focus) {
    if (page == 0) return "[If Spot over Dinosaur]";
    if (focus < 0) return "[Water-Surface]";
    const bool rex = std::strstr(GetCreature(focus)->kind->path, "rex.") != nullptr;
    static const char* const rexPages[3] = {"[T-Rex]", "[T-Rex Tech Info]", "[Dino Press]"};
    static const char* const brachPages[3] = {"[Brachiosaur]", "[Brachiosaur Tech Info]", "[Dino Press]"};
    return (rex ? rexPages : brachPages)[page - 1];
}

void LoadSection(const char* name) {
    if (s_info.cached && s_info.cachedName == name) return;
    s_info.lines.clear();
    s_info.cached = true;
    s_info.cachedName = name;
    FILE* f = FsOpen(kInfoFile, "rb");
    if (!f) return;
    std::vector<char> text(kMaxInfoBytes);
    const size_t got = fread(text.data(), 1, text.size(), f);
    fclose(f);
    s_info.lines = ReadInfoSection(text.data(), got, name);
}

// Flags, width and precision only: what an integer conversion may carry here.
bool PlainIntegerSpec(const char* from, const char* to) {
    for (const char* p = from + 1; p < to; ++p)
        if (!std::strchr("-+ #0123456789.", *p)) return false;
    return *to == 'd' || *to == 'i';
}

} // namespace

std::vector<std::string> ReadInfoSection(const char* text, size_t size, const char* name) {
    std::vector<std::string> lines, out;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
        if (i == size || text[i] == '\n') {
            if (i < size || start < size)
                lines.emplace_back(text + start, i < size ? i + 1 - start : i - start);
            start = i + 1;
        }
    auto length = [](const std::string& s) {
        size_t n = s.size();
        while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r')) --n;
        return n;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(name) == std::string::npos) continue;
        for (size_t j = i + 1; j < lines.size() && length(lines[j]) >= 3; ++j) out.push_back(lines[j]);
    }
    return out;
}

void FormatInfoLine(const char* line, int page, char* out, size_t outSize) {
    if (outSize == 0) return;
    // Find the conversions; "%%" is one too (it would print a single '%').
    const char* spec = nullptr;
    const char* specEnd = nullptr;
    int conversions = 0;
    for (const char* p = line; *p; ++p) {
        if (*p != '%') continue;
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.*hlLqjzt", *q)) ++q;
        if (!*q) {
            conversions += 2; // a conversion cut off by the end of the line: show it as it is
            break;
        }
        ++conversions;
        spec = p;
        specEnd = q;
        p = q;
    }
    // A page number needs no more than a few characters of flags and width.
    if (conversions != 1 || !PlainIntegerSpec(spec, specEnd) || specEnd - spec > 5) {
        std::snprintf(out, outSize, "%s", line);
        return;
    }
    char format[24];
    std::snprintf(format, sizeof format, "%.*s", int(specEnd - spec + 1), spec);
    char number[64];
    std::snprintf(number, sizeof number, format, page);
    std::snprintf(out, outSize, "%.*s%s%s", int(spec - line), line, number, specEnd + 1);
}

int InfoPage() {
    return s_info.page;
}

bool InfoSpotTargeted() {
    return s_info.focus >= 0;
}

void DrawInfoOverlay() {
    s_info.focus = -1;
    if (g_run.flyMode || !bAnimObj) return;
    s_info.focus = FindFocus();
    const bool nearWater = g_run.advancedMode && NearWater();
    if (s_info.focus < 0 && !nearWater) {
        s_info.page = 0;
        return;
    }
    LoadSection(SectionFor(s_info.page, s_info.focus));
    const int n = int(s_info.lines.size());
    for (int i = 0; i < n; ++i) {
        char shown[1024];
        std::string line = s_info.lines[size_t(i)];
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        FormatInfoLine(line.c_str(), s_info.page, shown, sizeof shown);
        const int y = g_windowHeight / 3 + n * 8 - i * 16;
        DrawScreenTextCentered(unsigned(g_windowWidth / 2), unsigned(y > 0 ? y : 0), 20, "%s", shown);
    }
}

void NextInfoPage() {
    if (s_info.focus < 0 && !NearWater()) return;
    s_info.page = s_info.page + 1 > 3 ? 1 : s_info.page + 1;
}

void ResetInfoOverlay() {
    s_info = InfoState{};
}
