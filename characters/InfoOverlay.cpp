// The information overlay: the creature in focus, its pages and the texts of "data\info.txt".
#include "characters/InfoOverlay.h"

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

// Finds a creature close to the viewer and prints centred lines of text about it, or about the
// water. Each DrawInfoOverlay call picks the focus anew, turns page and focus into a section name,
// loads that section unless it is the cached one, and formats its lines. NextInfoPage works with
// the focus left in s_info by the latest draw, so paging follows what was last shown.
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

int FindFocus(const View& view) {
    for (int i = 0; i < kMaxCreatures; ++i) {
        const Creature* c = GetCreature(i);
        if (!c || !c->kind || !(c->draw.distance < kFocusDistance)) continue;
        if (!SphereInFrustum(view, c->x, c->y, c->z + c->kind->height, c->kind->radius * 0.25f)) continue;
        if (IsDinosaur(*c)) return i;
    }
    return -1;
}

bool NearWater(float eyeZ) {
    return eyeZ < g_waterLevel + kInfoSpotHeight;
}

// Page 0 gives the hint whatever the focus. Pages 1 to 3 index the tables as page - 1, and the
// focus must be a slot that FindFocus has just returned, because the creature is used without a
// null test.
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
    // The name is marked as cached before the file is opened, so a missing file is not tried again
    // on every frame.
    s_info.cached = true;
    s_info.cachedName = name;
    FILE* f = FsOpen(kInfoFile, "rb");
    if (!f) return;
    std::vector<char> text(kMaxInfoBytes);
    const size_t got = fread(text.data(), 1, text.size(), f);
    fclose(f);
    s_info.lines = ReadInfoSection(text.data(), got, name);
}

} // namespace

int InfoPage() {
    return s_info.page;
}

bool InfoSpotTargeted() {
    return s_info.focus >= 0;
}

void DrawInfoOverlay(const View& view) {
    s_info.focus = -1;
    if (g_switches.flyMode || !g_switches.bAnimObj) return;
    s_info.focus = FindFocus(view);
    const bool nearWater = g_run.advancedMode && NearWater(view.z);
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
        // Lines stand 16 apart: with a window height of 600 and three lines, y is 224, 208 and
        // 192.
        const int y = g_windowHeight / 3 + n * 8 - i * 16;
        DrawScreenTextCentered(unsigned(g_windowWidth / 2), unsigned(y > 0 ? y : 0), 20, "%s", shown);
    }
}

void NextInfoPage() {
    if (s_info.focus < 0 && !NearWater(g_camera.z)) return;
    // Page 0 leads to 1, and 3 goes back to 1, so paging does not return to the hint.
    s_info.page = s_info.page + 1 > 3 ? 1 : s_info.page + 1;
}

void ResetInfoOverlay() {
    s_info = InfoState{};
}
