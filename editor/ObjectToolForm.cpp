// The list-and-buttons form of the static-object, creature and effects tools.
#include "editor/ObjectToolForm.h"

#include "editor/EditorDialogs.h"
#include "editor/EditorTools.h"
#include "imgui.h"

namespace {
// The list's tab stop: 88 dialog units.
constexpr float kTabStop = 132;

// A click only posts the command; the work is done when the tool receives it, not while the form
// is being drawn. The disabled block is opened and closed in either case, since ImGui needs the
// two calls paired.
void CommandButton(const char* label, int command, WinId window, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(label)) PostToolCommand(window, command);
    ImGui::EndDisabled();
}
} // namespace

void PostToolCommand(WinId window, int command) {
    WinPostCommand(window, command);
}

bool TabbedListRow(const std::string& row, bool selected, float tabStop) {
    const size_t tab = row.find('\t');
    // Without a tab the whole row becomes the first column and the second stays empty. "
    // 12\tnone" splits into "  12" and "none".
    const std::string first = row.substr(0, tab), rest = tab == std::string::npos ? "" : row.substr(tab + 1);
    // The string's address serves as the id, so rows with equal text stay apart. Callers must
    // therefore pass the stored rows themselves: temporaries could share an address.
    ImGui::PushID(&row);
    // The selectable has no visible label and spans the row; the texts are then drawn over it on
    // the same line.
    const bool clicked = ImGui::Selectable("##row", selected, ImGuiSelectableFlags_AllowItemOverlap);
    ImGui::SameLine(8);
    ImGui::TextUnformatted(first.c_str());
    if (!rest.empty()) {
        ImGui::SameLine(tabStop);
        ImGui::TextUnformatted(rest.c_str());
    }
    ImGui::PopID();
    return clicked;
}

// Two things change in the form directly while drawing, the selected row and the radius text. The
// rest goes out as commands.
void DrawObjectToolForm(ObjectToolForm& form, WinId window) {
    CommandButton("Save", kCmdSave, window, form.saveLoadEnabled);
    ImGui::SameLine();
    CommandButton("Load", kCmdLoad, window, form.saveLoadEnabled);
    ImGui::SameLine();
    CommandButton("Info", kCmdInfo, window);
    ImGui::SameLine();
    CommandButton("Save all", kCmdSaveAll, window);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Ctrl+S: the objects, the creatures with their key points and the effects");
    ImGui::TextUnformatted("Loaded objects");
    // A negative height in ImGui means "up to this far from the bottom", which keeps room for the
    // button row below the list.
    ImGui::BeginChild("##1033", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() * 1.2f), true);
    for (int i = 0; i < int(form.rows.size()); ++i)
        if (TabbedListRow(form.rows[i], form.selected == i, kTabStop)) form.selected = i;
    ImGui::EndChild();
    CommandButton("Put", kCmdPut, window);
    ImGui::SameLine();
    CommandButton("Prop", kCmdProp, window);
    ImGui::SameLine();
    CommandButton("Del", kCmdDel, window);
    ImGui::SameLine();
    CommandButton("Clear", kCmdClear, window);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(48);
    // The filter only limits which characters can be typed; the range is checked by
    // ReadClearRadius when "Clear" is handled.
    ImGui::InputText("##1035", form.clearRadius, sizeof form.clearRadius, ImGuiInputTextFlags_CharsDecimal);
}

// Both 0 and clearMax are passed as limits, so the same text can be accepted in one tool and
// refused in another.
bool ReadClearRadius(const ObjectToolForm& form, int* radius) {
    return ReadIntField(form.clearRadius, 0, form.clearMax, radius);
}
