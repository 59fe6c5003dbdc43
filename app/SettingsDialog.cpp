#include "app/SettingsDialog.h"

#include <cstdio>

#include "app/RunSettings.h"
#include "camera/Capture.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "imgui.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

namespace {

constexpr const char* kSettingsFile = "engine.ini";
// The dialog template is 581 x 231 dialog units; with the usual 8-point font that is about
// 1.5 x 1.625 pixels per unit.
constexpr int kDialogWidth = 872;
constexpr int kDialogHeight = 376;
// Outside developer mode the right part is cut off.
constexpr float kLeftPartShare = 0.62f;
constexpr float kLabelWidth = 130.0f;

const char* const kColorDepths[] = {"16 bit", "32 bit"};
const char* const kZDepths[] = {"16 bit", "24 bit"};
const char* const kRenderModes[] = {"6th Generation hardware (Geforce 3)",
                                    "5th Generation hardware (GeForce 1&2)"};
const char* const kDemoModes[] = {"Interactive educational", "Fly-high real-time movie", "Bumpmapping demo",
                                  "Reflections demo", "Refractions demo"};

struct DialogState {
    DialogValues values;
    bool developer = false;
    bool longList = false;
    bool aboutOpen = false;
};

bool Check(const char* label, int* value) {
    bool ticked = *value != 0;
    bool changed = ImGui::Checkbox(label, &ticked);
    *value = ticked ? 1 : 0;
    return changed;
}

// A combo box over a fixed list; a value outside it shows no selection, as the list box does.
void Combo(const char* label, int* index, const char* const* items, int count) {
    const char* shown = *index >= 0 && *index < count ? items[*index] : "";
    ImGui::TextUnformatted(label);
    ImGui::SameLine(kLabelWidth);
    ImGui::PushID(label);
    ImGui::SetNextItemWidth(-1);
    if (ImGui::BeginCombo("##combo", shown)) {
        for (int i = 0; i < count; ++i)
            if (ImGui::Selectable(items[i], *index == i)) *index = i;
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

void Group(const char* title) {
    ImGui::Spacing();
    ImGui::TextDisabled("%s", title);
    ImGui::Separator();
}

void LeftPart(DialogState* d) {
    DialogValues& v = d->values;
    Group("Video settings");
    const char* resolutions[7];
    int count = ResolutionCount(d->longList);
    for (int i = 0; i < count; ++i) resolutions[i] = ResolutionText(i);
    Combo("Resolution :", &v.m_nRes, resolutions, count);
    Combo("Color depth :", &v.m_color_depth, kColorDepths, 2);
    Combo("Z-buffer depth :", &v.m_z_depth, kZDepths, 2);
    Check("Full screen", &v.m_full_screen);
    ImGui::SameLine(200);
    Check("No vertical sync", &v.m_vsync_off);
    Group("Options");
    Combo("Rendering mode :", &v.m_render_mode, kRenderModes, 2);
    Combo("Demo mode :", &v.m_demo_mode, kDemoModes, 5);
    Check("Music", &v.m_music);
}

void RightPart(DialogState* d) {
    DialogValues& v = d->values;
    ImGui::BeginGroup();
    Group("General components");
    Check("Animals (a)", &v.m_anim_obj);
    Check("Vegetation (t)", &v.m_trees);
    Check("SkyBox (b)", &v.m_skybox);
    Check("Clouds & Sun (s)", &v.m_clouds);
    Check("Shadows (h)", &v.m_shadows);
    Check("Func obj", &v.m_func_obj);
    Check("Landscape", &v.m_show_ground);
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    Group("Sound");
    Check("Sound", &v.m_snd);
    Group("Other");
    Check("Editor Mode", &v.m_editor_mode);
    Check("Fly mode", &v.m_flymode);
    Check("Play demo", &v.m_play_demo);
    Check("Use lmaps", &v.m_useLMaps);
    Group("Indoors");
    ImGui::BeginDisabled();
    Check("Use PVS", &v.m_pvs);
    Check("Prec PVS", &v.m_prec_pvs);
    ImGui::EndDisabled();
    ImGui::EndGroup();
}

// The picture between the two parts: the island at dusk, drawn rather than loaded.
void Picture(float width, float height) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilledMultiColor(p, ImVec2(p.x + width, p.y + height * 0.6f), IM_COL32(250, 170, 90, 255),
                                IM_COL32(250, 170, 90, 255), IM_COL32(250, 210, 150, 255),
                                IM_COL32(250, 210, 150, 255));
    dl->AddRectFilled(ImVec2(p.x, p.y + height * 0.6f), ImVec2(p.x + width, p.y + height),
                      IM_COL32(40, 90, 140, 255));
    dl->AddTriangleFilled(ImVec2(p.x + width * 0.2f, p.y + height * 0.62f),
                          ImVec2(p.x + width * 0.5f, p.y + height * 0.25f),
                          ImVec2(p.x + width * 0.8f, p.y + height * 0.62f), IM_COL32(70, 60, 45, 255));
    dl->AddCircleFilled(ImVec2(p.x + width * 0.78f, p.y + height * 0.22f), height * 0.07f,
                        IM_COL32(255, 240, 200, 255));
    ImGui::Dummy(ImVec2(width, height));
}

void AboutPopup(DialogState* d) {
    if (d->aboutOpen) {
        ImGui::OpenPopup("About demo");
        d->aboutOpen = false;
    }
    if (ImGui::BeginPopupModal("About demo", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted("Amber Reach - a real-time island with its creatures.");
        ImGui::TextUnformatted("Choose the video mode and the demo, then Fire!");
        if (ImGui::Button("OK")) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

int DialogFrame(void* user) {
    DialogState* d = static_cast<DialogState*>(user);
    if (ImGui::BeginMenuBar()) {
        if (ImGui::MenuItem("About demo...")) d->aboutOpen = true;
        ImGui::EndMenuBar();
    }
    AboutPopup(d);
    const float total = ImGui::GetContentRegionAvail().x;
    const float leftWidth = d->developer ? total * 0.42f : total * 0.62f;
    const float pictureWidth = d->developer ? total * 0.2f : total * 0.34f;
    const float buttonsHeight = ImGui::GetFrameHeightWithSpacing() + 8;
    const float partHeight = ImGui::GetContentRegionAvail().y - buttonsHeight;
    ImGui::BeginChild("left", ImVec2(leftWidth, partHeight));
    LeftPart(d);
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginGroup();
    Picture(pictureWidth, partHeight);
    ImGui::EndGroup();
    if (d->developer) {
        ImGui::SameLine();
        ImGui::BeginChild("right", ImVec2(0, partHeight));
        RightPart(d);
        ImGui::EndChild();
    }
    ImGui::Separator();
    const ImGuiIO& io = ImGui::GetIO();
    bool fire = ImGui::Button("Fire!", ImVec2(100, 0));
    ImGui::SameLine();
    bool exitDialog = ImGui::Button("Exit", ImVec2(100, 0));
    // Enter is the default button, Escape cancels; Alt+F and Alt+X as the underlined letters say.
    if (!ImGui::IsPopupOpen("About demo")) {
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
            (io.KeyAlt && ImGui::IsKeyPressed('F')))
            fire = true;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) ||
            (io.KeyAlt && ImGui::IsKeyPressed('X')))
            exitDialog = true;
    }
    if (fire) return kUiOk;
    if (exitDialog) return kUiCancel;
    return kUiContinue;
}

struct Preview {
    DialogState dialog;
    int framesLeft = 0;
    int drawn = 0;
};

int PreviewFrame(void* user) {
    Preview* p = static_cast<Preview*>(user);
    int result = DialogFrame(&p->dialog);
    ++p->drawn;
    if (result != kUiContinue) return result;
    return --p->framesLeft > 0 ? kUiContinue : kUiCancel;
}

int DialogWidth(bool developer) {
    return developer ? kDialogWidth : static_cast<int>(kDialogWidth * kLeftPartShare);
}

} // namespace

bool PreviewSettingsDialog(int frames, bool developer) {
    Preview p;
    p.dialog.developer = developer;
    p.dialog.longList = developer;
    p.framesLeft = frames;
    UiRunModal(kSettingsDialogTitle, DialogWidth(developer), kDialogHeight, PreviewFrame, &p);
    return p.drawn == frames;
}

int RunSettingsDialog(int* benchCount, bool noDialog, int demoModeOverride) {
    DialogState d;
    d.developer = IsDeveloperMode();
    d.longList = d.developer || g_frameCapture;
    ReadDialogValues(&d.values, kSettingsFile);
    ShowDialogValuesInControls(&d.values, d.longList);
    if (!noDialog && WinIsHeadless()) {
        // Nobody can press a button without a screen: confirm what is stored, as nodialog does.
        LogPrintf("No display: confirming the stored settings");
        noDialog = true;
    }
    if (!noDialog) {
        int result =
            UiRunModal(kSettingsDialogTitle, DialogWidth(d.developer), kDialogHeight, DialogFrame, &d);
        if (result == kUiNoWindow) {
            // Leaving silently would look like the user's choice; go on with what is stored, and
            // let the main window report what is wrong with the screen.
            fprintf(stderr, "Warning: the settings dialog cannot be shown; using the stored settings\n");
            LogPrintf("Warning: the settings dialog cannot be shown; using the stored settings");
        } else if (result != kUiOk) {
            return 0;
        }
    }
    int count = benchCount ? *benchCount : 0;
    const int storedDemoMode = d.values.m_demo_mode;
    if (demoModeOverride >= 0 && demoModeOverride <= 4) d.values.m_demo_mode = demoModeOverride;
    ConfirmDialogValues(&d.values, count, d.developer, kSettingsFile);
    if (d.values.m_demo_mode != storedDemoMode) WriteIniInt(storedDemoMode, "m_demo_mode", kSettingsFile);
    if (benchCount) *benchCount = g_run.benchCount;
    return 1;
}
