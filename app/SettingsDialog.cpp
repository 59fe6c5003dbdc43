// The settings dialog before the window opens, in Dear ImGui, and its confirm without a screen.
#include "app/SettingsDialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/RunSettings.h"
#include "camera/Capture.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "imgui.h"
#include "platform/gl/Gl.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "textures/FileBytes.h"
#include "textures/JpegCodec.h"

namespace {

constexpr const char* kSettingsFile = "engine.ini";
// The application icon the island brings; the dialog (and every dialog after it) carries it.
constexpr const char* kAppIconFile = "Data\\Textures\\ui\\icon.bmp";
constexpr int kDialogHeight = 376;
// The picture between the left and the right part (data\dialog.jpg is 200 x 300).
constexpr float kPictureWidth = 200.0f;
// The dialog's font (Dear ImGui's default) advances 7 pixels a character; the window is sized
// from the texts before any UI exists, and the frame checks its real layout against it.
constexpr int kGlyphWidth = 7;
constexpr int kDialogMargin = 48; // window padding and the gaps between the parts

const char* const kColorDepths[] = {"16 bit", "32 bit"};
const char* const kZDepths[] = {"16 bit", "24 bit"};
const char* const kRenderModes[] = {"6th Generation hardware (Geforce 3)",
                                    "5th Generation hardware (GeForce 1&2)"};
const char* const kDemoModes[] = {"Interactive educational", "Fly-high real-time movie", "Bumpmapping demo",
                                  "Reflections demo", "Refractions demo"};
const char* const kLabels[] = {
    "Resolution :", "Color depth :", "Z-buffer depth :", "Rendering mode :", "Demo mode :"};

struct DialogState {
    DialogValues values;
    bool developer = false;
    bool longList = false;
    bool aboutOpen = false;
    unsigned picture = 0; // GL texture of data\dialog.jpg in the dialog's own context
    bool pictureTried = false;
    float pictureAspect = 1.5f; // height / width
    bool textsFit = true;       // every control's text had the room it needs (last frame)
};

int LongestText(const char* const* texts, int count) {
    int longest = 0;
    for (int i = 0; i < count; ++i) longest = std::max(longest, int(std::strlen(texts[i])));
    return longest;
}

// Widths of the left part's two columns: labels, and combo boxes wide enough for their items.
struct Columns {
    float label;
    float combo;
};
Columns MeasureColumns() {
    const ImGuiStyle& style = ImGui::GetStyle();
    Columns c{0, 0};
    for (const char* label : kLabels) c.label = std::max(c.label, ImGui::CalcTextSize(label).x);
    c.label += style.ItemSpacing.x * 2;
    for (const char* item : kRenderModes) c.combo = std::max(c.combo, ImGui::CalcTextSize(item).x);
    for (const char* item : kDemoModes) c.combo = std::max(c.combo, ImGui::CalcTextSize(item).x);
    c.combo += style.FramePadding.x * 2 + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x;
    return c;
}

bool Check(const char* label, int* value) {
    bool ticked = *value != 0;
    bool changed = ImGui::Checkbox(label, &ticked);
    *value = ticked ? 1 : 0;
    return changed;
}

// A combo box over a fixed list; a value outside it shows no selection, as the list box does.
void Combo(const char* label, int* index, const char* const* items, int count, const Columns& columns) {
    const char* shown = *index >= 0 && *index < count ? items[*index] : "";
    ImGui::TextUnformatted(label);
    ImGui::SameLine(columns.label);
    ImGui::PushID(label);
    ImGui::SetNextItemWidth(columns.combo);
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

void LeftPart(DialogState* d, const Columns& columns) {
    DialogValues& v = d->values;
    Group("Video settings");
    const char* resolutions[7];
    int count = ResolutionCount(d->longList);
    // Sizes the desktop cannot show are marked: full screen needs a mode the display offers, a
    // window the room of the work area.
    static char marked[7][64];
    WinDisplayMode desktop;
    const bool known = WinGetDesktopMode(&desktop);
    const WinRect area = WinWorkArea();
    for (int i = 0; i < count; ++i) {
        int w = 0, h = 0;
        ResolutionSize(i, &w, &h);
        const bool fits = !known || (v.m_full_screen ? w <= desktop.width && h <= desktop.height
                                                     : w <= area.width && h + kWinTitleRoom <= area.height);
        snprintf(marked[i], sizeof marked[i], "%s%s", ResolutionText(i),
                 fits ? "" : "  (larger than this screen)");
        resolutions[i] = marked[i];
    }
    Combo("Resolution :", &v.m_nRes, resolutions, count, columns);
    Combo("Color depth :", &v.m_color_depth, kColorDepths, 2, columns);
    Combo("Z-buffer depth :", &v.m_z_depth, kZDepths, 2, columns);
    Check("Full screen", &v.m_full_screen);
    ImGui::SameLine(columns.label);
    Check("No vertical sync", &v.m_vsync_off);
    Group("Options");
    Combo("Rendering mode :", &v.m_render_mode, kRenderModes, 2, columns);
    Combo("Demo mode :", &v.m_demo_mode, kDemoModes, 5, columns);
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

// The island's own picture, made by the generator; loaded into the dialog's context once.
void LoadPicture(DialogState* d) {
    d->pictureTried = true;
    std::vector<unsigned char> file;
    if (!ReadWholeFile("Data\\dialog.jpg", kJpegMaxFileBytes, &file)) return;
    int w = 0, h = 0;
    unsigned char* rgb = DecodeJpegMemory(file.data(), file.size(), 3, &w, &h);
    if (!rgb) return;
    glGenTextures(1, &d->picture);
    glBindTexture(GL_TEXTURE_2D, d->picture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    d->pictureAspect = float(h) / float(w);
    FreeJPG(rgb);
}

// Without the picture file: a plain dusk gradient in its place.
void PictureStandIn(float width, float height) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilledMultiColor(
        p, ImVec2(p.x + width, p.y + height), IM_COL32(90, 110, 180, 255), IM_COL32(90, 110, 180, 255),
        IM_COL32(40, 90, 140, 255), IM_COL32(40, 90, 140, 255));
    ImGui::Dummy(ImVec2(width, height));
}

void Picture(DialogState* d, float height) {
    if (!d->pictureTried) LoadPicture(d);
    const float width = std::min(kPictureWidth, height / d->pictureAspect);
    if (d->picture)
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(d->picture)),
                     ImVec2(width, width * d->pictureAspect));
    else
        PictureStandIn(width, height);
}

void AboutPopup(DialogState* d) {
    if (d->aboutOpen) {
        ImGui::OpenPopup("About demo");
        d->aboutOpen = false;
    }
    if (ImGui::BeginPopupModal("About demo", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted("Amber Reach - a real-time island with its creatures.");
        ImGui::TextUnformatted("Choose the video mode and the demo, then Fire!");
        if (ImGui::Button("OK") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            ImGui::CloseCurrentPopup();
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
    const Columns columns = MeasureColumns();
    const float leftWidth = columns.label + columns.combo + ImGui::GetStyle().WindowPadding.x;
    const float available = ImGui::GetContentRegionAvail().x;
    const float buttonsHeight = ImGui::GetFrameHeightWithSpacing() + 8;
    const float partHeight = ImGui::GetContentRegionAvail().y - buttonsHeight;
    ImGui::BeginChild("left", ImVec2(leftWidth, partHeight));
    LeftPart(d, columns);
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginGroup();
    Picture(d, partHeight);
    ImGui::EndGroup();
    float used = leftWidth + ImGui::GetStyle().ItemSpacing.x + kPictureWidth;
    if (d->developer) {
        ImGui::SameLine();
        ImGui::BeginChild("right", ImVec2(0, partHeight));
        RightPart(d);
        used += ImGui::GetStyle().ItemSpacing.x + ImGui::GetItemRectSize().x;
        ImGui::EndChild();
    }
    d->textsFit = used <= available + 0.5f;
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
    bool textsFit = true;
};

int PreviewFrame(void* user) {
    Preview* p = static_cast<Preview*>(user);
    int result = DialogFrame(&p->dialog);
    ++p->drawn;
    p->textsFit = p->textsFit && p->dialog.textsFit;
    if (result != kUiContinue) return result;
    return --p->framesLeft > 0 ? kUiContinue : kUiCancel;
}

// The window width the texts need: label and combo columns, the picture, and in developer mode
// the right part's two columns of check boxes.
int DialogWidth(bool developer) {
    const int labels = LongestText(kLabels, 5) + 2;
    const int combos = std::max(LongestText(kRenderModes, 2), LongestText(kDemoModes, 5)) + 6;
    int width = kGlyphWidth * (labels + combos) + int(kPictureWidth) + kDialogMargin;
    if (developer) width += kGlyphWidth * 2 * 24 + kDialogMargin;
    return width;
}

} // namespace

bool PreviewSettingsDialog(int frames, bool developer) {
    Preview p;
    p.dialog.developer = developer;
    p.dialog.longList = developer;
    p.framesLeft = frames;
    UiSetDialogIcon(kAppIconFile);
    UiRunModal(kSettingsDialogTitle, DialogWidth(developer), kDialogHeight, PreviewFrame, &p);
    return p.drawn == frames && p.textsFit;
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
        UiSetDialogIcon(kAppIconFile);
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
