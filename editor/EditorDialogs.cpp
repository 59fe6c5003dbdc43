// The editor's modal dialogs, drawn with Dear ImGui on the UI host, and their field checks.
#include "editor/EditorDialogs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "characters/AnimMesh.h"
#include "editor/ObjectToolForm.h"
#include "imgui.h"
#include "platform/ui/Ui.h"
#include "platform/window/SystemServices.h"

namespace {

// Dialog units to pixels for the default font (about 6 x 13 pixels per 4 x 8 units).
int UnitsX(int units) {
    // Multiplies before dividing, as 3 / 2 alone would be 1 in whole numbers: 160 units give 240
    // pixels.
    return units * 3 / 2;
}
int UnitsY(int units) {
    // Fractions are cut: 80 units give 130 pixels, 70 give 113.
    return units * 13 / 8;
}

// The text stays in the caller's buffer from frame to frame and is not checked here; the dialogs
// read it as a number on OK. An id starting with "##" is not shown, which is why the label is
// drawn apart.
void TextField(const char* label, const char* id, char* buffer, size_t size, float width = 90) {
    ImGui::TextUnformatted(label);
    ImGui::SameLine(110);
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(id, buffer, size);
}

void FormatFloat(char* out, size_t size, float value) {
    // %g keeps up to six significant digits and drops trailing zeros: 0.25 stays "0.25", 1234.567
    // becomes "1234.57".
    std::snprintf(out, size, "%g", double(value));
}

// Enter presses OK and Escape Cancel, as in every dialog.
int OkCancelButtons() {
    ImGui::Spacing();
    // OK is tested first and returns at once, so it wins when Enter and Escape arrive in the same
    // frame.
    if (ImGui::Button("OK", ImVec2(80, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)))
        return kUiOk;
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(80, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        return kUiCancel;
    return kUiContinue;
}

// A drop-down list of texts; *selected is -1 while none is chosen.
void DropDown(const char* id, const std::vector<std::string>& entries, int* selected, float width = 160) {
    ImGui::SetNextItemWidth(width);
    // An index outside the list shows an empty preview instead of reading past the end, so -1 is a
    // valid start.
    const char* preview = *selected >= 0 && *selected < int(entries.size()) ? entries[*selected].c_str() : "";
    if (ImGui::BeginCombo(id, preview)) {
        for (int i = 0; i < int(entries.size()); ++i)
            if (ImGui::Selectable(entries[i].c_str(), i == *selected)) *selected = i;
        ImGui::EndCombo();
    }
}

// ---- question -----------------------------------------------------------------------------

int QuestionFrame(void* user) {
    ImGui::TextUnformatted(static_cast<const char*>(user));
    return OkCancelButtons();
}

// ---- "Save changes?" ----------------------------------------------------------------------

// True when the character was typed since the last frame.
bool Typed(char lower) {
    const ImGuiIO& io = ImGui::GetIO();
    // Looks at the characters typed, not at key positions, so it follows the keyboard layout.
    // Taking 32 off gives the ASCII capital ('s' 115, 'S' 83), so `lower` must be a small ASCII
    // letter.
    for (int i = 0; i < io.InputQueueCharacters.Size; ++i)
        if (io.InputQueueCharacters[i] == ImWchar(lower) || io.InputQueueCharacters[i] == ImWchar(lower - 32))
            return true;
    return false;
}

int SaveChangesFrame(void* user) {
    ImGui::TextUnformatted(static_cast<const char*>(user));
    ImGui::Spacing();
    // Every answer has a key: Enter or s saves, d discards, Escape or c cancels.
    if (ImGui::Button("Save (Enter)", ImVec2(120, 0)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) || Typed('s'))
        return kAnswerSave;
    ImGui::SameLine();
    if (ImGui::Button("Discard (d)", ImVec2(120, 0)) || Typed('d')) return kAnswerDiscard;
    ImGui::SameLine();
    if (ImGui::Button("Cancel (Esc)", ImVec2(120, 0)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) || Typed('c'))
        return kAnswerCancel;
    return kUiContinue;
}

// ---- "Properties" -------------------------------------------------------------------------

struct PropertiesDialog {
    // The fields are edited as text and become numbers on OK. `values` points at the caller's
    // data, which stays untouched until every field has passed.
    char size[32], height[32];
    int mode;
    EffectProperties* values;
};

int PropertiesFrame(void* user) {
    PropertiesDialog& d = *static_cast<PropertiesDialog*>(user);
    TextField("Elem size :", "##1038", d.size, sizeof d.size);
    TextField("Hight :", "##1039", d.height, sizeof d.height);
    ImGui::TextUnformatted("Mode :");
    ImGui::SameLine(110);
    DropDown("##1040", {"Mode 0", "Mode 1"}, &d.mode, 90);
    const int r = OkCancelButtons();
    // Cancel and "go on" are passed straight through; the checks below run for OK alone.
    if (r != kUiOk) return r;
    EffectProperties v;
    // The || stops at the first refused field, so one message appears at a time. The dialog then
    // stays open with the typed text kept.
    if (!ReadFloatField(d.size, 0, 100, &v.size) || !ReadFloatField(d.height, -128, 128, &v.height))
        return kUiContinue;
    // The mode is not checked: -1, none selected, is stored as it is.
    v.mode = d.mode;
    *d.values = v;
    return kUiOk;
}

// ---- "Monster properties" -----------------------------------------------------------------

struct MonsterDialog {
    // Filled in the order of kRenderModeNames, so `selected` indexes both the drop-down and that
    // table.
    std::vector<std::string> names;
    int selected;
    char direction[32];
    int* renderMode;
    int* viewDirection;
};

int MonsterFrame(void* user) {
    MonsterDialog& d = *static_cast<MonsterDialog*>(user);
    ImGui::TextUnformatted("Render mode :");
    ImGui::SameLine(110);
    DropDown("##1037", d.names, &d.selected);
    TextField("View direction :", "##1035", d.direction, sizeof d.direction);
    const int r = OkCancelButtons();
    if (r != kUiOk) return r;
    // Without a chosen mode the dialog stays open.
    if (d.selected < 0) return kUiContinue;
    int direction = 0;
    // The value goes into a local first, so a refused direction leaves the caller's render mode
    // unchanged as well.
    if (!ReadIntField(d.direction, 0, 360, &direction)) return kUiContinue;
    *d.renderMode = kRenderModeNames[d.selected].value;
    *d.viewDirection = direction;
    return kUiOk;
}

// ---- "List of objects in level" -----------------------------------------------------------

struct ObjectListDialog {
    // The rows belong to the caller and must outlive the dialog.
    const std::vector<std::string>* rows;
    bool canSelect;
    int selected = -1;
};

int ObjectListFrame(void* user) {
    ObjectListDialog& d = *static_cast<ObjectListDialog*>(user);
    // The negative height leaves room for the button row below the scrolling list.
    ImGui::BeginChild("##1061", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() * 1.3f), true);
    for (int i = 0; i < int(d.rows->size()); ++i) {
        if (TabbedListRow((*d.rows)[i], d.selected == i, 60)) d.selected = i;
    }
    ImGui::EndChild();
    ImGui::BeginDisabled(!d.canSelect);
    // BeginDisabled blocks the button but not IsKeyPressed, so the Enter test needs its own
    // `canSelect`. Where selecting is not allowed, Enter closes the dialog instead.
    const bool select = ImGui::Button("Select", ImVec2(80, 0)) ||
                        (d.canSelect && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)));
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Close", ImVec2(80, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) ||
        (!d.canSelect && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))))
        return kUiCancel;
    // "Select" with no row chosen keeps the dialog open, so kUiOk guarantees a valid row index.
    return select && d.selected >= 0 ? kUiOk : kUiContinue;
}

// ---- "Way point properties" ---------------------------------------------------------------

struct WaypointDialog {
    // The seven text buffers are what the user edits. ShowWaypointFields fills them from numbers
    // and ReadWaypointFields turns them back.
    WaypointDialogValues* values;
    const std::vector<std::string>* animations;
    int cursorX, cursorY;
    int selected;
    char x[32], y[32], z[32], time[32], pitch[32], roll[32], curve[32];
    bool lookForward;
};

void ShowWaypointFields(WaypointDialog& d, const WaypointDialogValues& v) {
    FormatFloat(d.x, sizeof d.x, v.x);
    FormatFloat(d.y, sizeof d.y, v.y);
    FormatFloat(d.z, sizeof d.z, v.z);
    FormatFloat(d.time, sizeof d.time, v.time);
    FormatFloat(d.pitch, sizeof d.pitch, v.pitch);
    FormatFloat(d.roll, sizeof d.roll, v.roll);
    FormatFloat(d.curve, sizeof d.curve, v.curve);
    d.lookForward = v.lookForward;
}

// Reads every field; false (with the range message) when one is refused.
bool ReadWaypointFields(WaypointDialog& d, WaypointDialogValues* v) {
    constexpr float kAny = 1e9f;
    // The chain stops at the first refused field, so `*v` may be half filled on failure; callers
    // pass a local copy for that reason. The comma expression ends in true because an unset
    // lookForward must not count as a refusal.
    return ReadFloatField(d.x, -kAny, kAny, &v->x) && ReadFloatField(d.y, -kAny, kAny, &v->y) &&
           ReadFloatField(d.z, -kAny, kAny, &v->z) && ReadFloatField(d.time, 0, 30000, &v->time) &&
           ReadFloatField(d.pitch, -kAny, kAny, &v->pitch) && ReadFloatField(d.roll, -kAny, kAny, &v->roll) &&
           ReadFloatField(d.curve, 0, 1, &v->curve) && ((v->lookForward = d.lookForward), true);
}

int WaypointFrame(void* user) {
    WaypointDialog& d = *static_cast<WaypointDialog*>(user);
    // Starts from the caller's values each frame, so members without a field, such as
    // `suggestion`, survive the final copy back.
    WaypointDialogValues v = *d.values;
    ImGui::TextUnformatted("Animation :");
    ImGui::SameLine(110);
    DropDown("##1058", *d.animations, &d.selected, 200);

    ImGui::TextUnformatted("Position :");
    ImGui::SameLine(110);
    ImGui::SetNextItemWidth(70);
    ImGui::InputText("##1057", d.x, sizeof d.x);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    ImGui::InputText("##1059", d.y, sizeof d.y);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    ImGui::InputText("##1061", d.z, sizeof d.z);
    ImGui::SameLine();
    // ShowWaypointFields rewrites all the fields, so what was typed must be read into `v` first,
    // or it would fall back to the old values. If a field is refused, the position is not changed.
    if (ImGui::Button("X##1065") && ReadWaypointFields(d, &v)) {
        v.x = float(d.cursorX);
        v.y = float(d.cursorY);
        ShowWaypointFields(d, v);
    }

    ImGui::TextUnformatted("Time :");
    ImGui::SameLine(110);
    ImGui::SetNextItemWidth(70);
    ImGui::InputText("##1056", d.time, sizeof d.time);
    ImGui::SameLine();
    ImGui::TextUnformatted("(frames)");
    ImGui::SameLine();
    char suggestion[48];
    // Cutting to two decimals before printing stops %.2f from rounding up: 12.349 shows as 12.34,
    // not 12.35. The field itself gets the uncut suggestion. The part from "##" on is not
    // displayed.
    std::snprintf(suggestion, sizeof suggestion, "%.2f##1060",
                  double(std::trunc(d.values->suggestion * 100) / 100));
    ImGui::BeginDisabled(d.values->suggestion == 0);
    if (ImGui::Button(suggestion) && ReadWaypointFields(d, &v)) {
        v.time = d.values->suggestion;
        ShowWaypointFields(d, v);
    }
    ImGui::EndDisabled();

    ImGui::TextUnformatted("Angles :");
    ImGui::SameLine(110);
    ImGui::SetNextItemWidth(70);
    ImGui::InputText("##1062", d.pitch, sizeof d.pitch);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    ImGui::InputText("##1063", d.roll, sizeof d.roll);
    TextField("Curve :", "##1064", d.curve, sizeof d.curve, 70);
    // The look-forward box (1002) is part of the dialog but hidden and disabled.

    const int r = OkCancelButtons();
    if (r != kUiOk) return r;
    if (!ReadWaypointFields(d, &v)) return kUiContinue;
    // With an empty animation list `selected` is -1, so OK can never get past this line.
    if (d.selected < 0 || d.selected >= int(d.animations->size())) return kUiContinue;
    v.name = (*d.animations)[d.selected];
    if (v.name.empty()) return kUiContinue;
    *d.values = v;
    return kUiOk;
}

} // namespace

bool ReadIntField(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse
    // a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // `end == text` means no digits were found, as in an empty field. Trailing spaces and tabs
    // were skipped above, so "90 " passes and "90x" does not. The range is checked while the value
    // is still a long, before the cast to int could cut it.
    if (end == text || (end && *end) || errno || v < low || v > high) {
        char message[96];
        std::snprintf(message, sizeof message, "Please enter an integer between %d and %d.", low, high);
        WinMessageBox("Amber Reach", message, WinBoxKind::Warning);
        return false;
    }
    *out = int(v);
    return true;
}

bool ReadFloatField(const char* text, float low, float high, float* out) {
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // strtof also accepts "nan" and "inf". NaN is neither below `low` nor above `high`, so the
    // range test alone would let it through. Both limits are themselves allowed.
    if (end == text || (end && *end) || errno || !std::isfinite(v) || v < low || v > high) {
        char message[96];
        std::snprintf(message, sizeof message, "Please enter a number between %g and %g.", double(low),
                      double(high));
        WinMessageBox("Amber Reach", message, WinBoxKind::Warning);
        return false;
    }
    *out = v;
    return true;
}

bool AskOkCancel(const char* title, const char* text) {
    // The cast is there because the user pointer is not const; QuestionFrame just reads the text.
    return UiRunModal(title, 420, 90, QuestionFrame, const_cast<char*>(text)) == kUiOk;
}

SaveChangesAnswer AskSaveChanges(const char* text) {
    int lines = 1;
    // The box grows by 16 pixels per line: one newline makes two lines and a height of 70 + 32 =
    // 102.
    for (const char* c = text; *c; ++c) lines += *c == '\n';
    const int answer =
        UiRunModal(kSaveChangesTitle, 460, 70 + 16 * lines, SaveChangesFrame, const_cast<char*>(text));
    // Any result other than save or discard counts as cancel, so closing the box never loses or
    // writes anything.
    return answer == kAnswerSave ? kAnswerSave : answer == kAnswerDiscard ? kAnswerDiscard : kAnswerCancel;
}

bool RunPropertiesDialog(EffectProperties* values) {
    PropertiesDialog d{};
    FormatFloat(d.size, sizeof d.size, values->size);
    FormatFloat(d.height, sizeof d.height, values->height);
    d.mode = values->mode;
    d.values = values;
    // `d` lives on this stack frame, so UiRunModal must be done with it when it returns.
    return UiRunModal("Properties", UnitsX(160), UnitsY(80), PropertiesFrame, &d) == kUiOk;
}

bool RunMonsterPropertiesDialog(int* renderMode, int* viewDirection) {
    MonsterDialog d{};
    // Stays -1 when the current mode is not among the nine; the user must then pick one before OK
    // works.
    d.selected = -1;
    for (int i = 0; i < 9; ++i) {
        d.names.push_back(kRenderModeNames[i].name);
        if (kRenderModeNames[i].value == *renderMode) d.selected = i;
    }
    std::snprintf(d.direction, sizeof d.direction, "%d", *viewDirection);
    d.renderMode = renderMode;
    d.viewDirection = viewDirection;
    return UiRunModal("Monster properties", UnitsX(180), UnitsY(70), MonsterFrame, &d) == kUiOk;
}

bool RunObjectListDialog(const std::vector<std::string>& rows, bool canSelect, int* selected) {
    ObjectListDialog d;
    d.rows = &rows;
    d.canSelect = canSelect;
    const bool chosen =
        UiRunModal("List of objects in level", UnitsX(200), UnitsY(200), ObjectListFrame, &d) == kUiOk;
    // On Close, `*selected` keeps the value the caller gave it.
    if (chosen) *selected = d.selected;
    return chosen;
}

bool RunWaypointDialog(WaypointDialogValues* values, const std::vector<std::string>& animations, int cursorX,
                       int cursorY) {
    WaypointDialog d{};
    d.values = values;
    d.animations = &animations;
    d.cursorX = cursorX;
    d.cursorY = cursorY;
    // The first animation is the default, and it stays chosen when the key's name is not in the
    // list. Names are compared with letter case.
    d.selected = animations.empty() ? -1 : 0;
    if (!values->name.empty())
        for (int i = 0; i < int(animations.size()); ++i)
            if (animations[i] == values->name) d.selected = i;
    ShowWaypointFields(d, *values);
    return UiRunModal("Way point properties", UnitsX(260), UnitsY(110), WaypointFrame, &d) == kUiOk;
}

std::string WithoutModelsFolder(const char* path) {
    std::string s = path ? path : "";
    static const char kFolder[] = "data\\models\\";
    // Leaves out the terminating zero, giving 12 characters.
    const size_t n = sizeof kFolder - 1;
    // Written as `i + n <= size` because `size - n` would wrap round for short strings. The first
    // match is cut out wherever it stands: "Data\Models\Fox.car" becomes "Fox.car". A null path
    // gives an empty string.
    for (size_t i = 0; i + n <= s.size(); ++i)
        if (strncasecmp(s.c_str() + i, kFolder, n) == 0) return s.substr(0, i) + s.substr(i + n);
    return s;
}
