// The timing window: slider over the time window, key strip with draggable bars, key editing of
// the selected path, the camera paths, the time window fields, play and stop with the music.
#include "editor/WaypointTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "characters/Timeline.h"
#include "editor/EditHistory.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/ObjectToolForm.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "imgui.h"
#include "sound/Sound.h"

namespace {

constexpr int kCmdKeyAdd = 1048, kCmdPlay = 1055, kCmdSet = 1059, kCmdEdit = 1060, kCmdCam0 = 1061,
              kCmdT0 = 1062, kCmdCam1 = 1064, kCmdT1 = 1065;
// The slider and the key strip share this width, and the strip's pixel sums depend on it.
constexpr float kSliderWidth = 1020; // 680 dialog units
constexpr float kStripHeight = 34;   // 21 dialog units
constexpr const char* kMusicFile = "data\\sound\\music\\halvor.cmf";
constexpr const char* kEngineIni = "engine.ini";

// The start and stop numbers are the window in force, while the two text fields hold what is being
// typed; they meet when "Set" is handled. The slider mirrors the timeline clock in whole steps.
struct WaypointToolState {
    bool initialised = false;
    // An index into the currently selected path, -1 for none. It is not adjusted when the path
    // changes by itself, so code that uses it has to compare it with the path's count.
    int selectedKey = -1;
    int start = 0, stop = 30000;
    char startField[16] = "0", stopField[16] = "30000";
    int slider = 0;
    bool playing = false; // the play button's caption is "Stop"
    bool dragging = false;
    // Pointer position and key time at the start of the drag; the new time is computed from these
    // two and not from the last frame.
    float dragX = 0, dragTime = 0;
    std::vector<Waypoint> dragBefore; // the path when the drag began, for its undo step
};
WaypointToolState s_wpt;

// SelectKey and SelectedKey depend on this: while the tool has no window, selecting is ignored and
// the answer is -1.
bool WindowExists() {
    return EditorToolWindow(kWaypointTool) != 0;
}

// Overwrites anything typed but not yet applied with the numbers in force.
void ShowFields() {
    std::snprintf(s_wpt.startField, sizeof s_wpt.startField, "%d", s_wpt.start);
    std::snprintf(s_wpt.stopField, sizeof s_wpt.stopField, "%d", s_wpt.stop);
}

// The slider takes its value from the clock after the window is set, so it shows where the clock
// stands from then on.
void SetUpSlider() {
    SetTimeWindow(float(s_wpt.start), float(s_wpt.stop));
    s_wpt.slider = int(g_timelineClock);
    ShowFields();
}

// Runs on the first draw. The ini values, or 0 and 30000 when they are missing, go through the
// window check before the slider and the fields are set up.
void Initialise() {
    s_wpt.initialised = true;
    s_wpt.start = int(GetIniValue("m_time_start", kEngineIni, 0));
    s_wpt.stop = int(GetIniValue("m_time_stop", kEngineIni, 30000));
    SetTimeWindow(float(s_wpt.start), float(s_wpt.stop));
    CheckTimeWindow();
    SetUpSlider();
}

// Reads the start and stop fields; false (with the range message) when one is refused.
bool ReadFields(int* start, int* stop) {
    // The stop field is not read once the start field is refused, so two bad fields give one
    // message at a time.
    return ReadIntField(s_wpt.startField, -1000000, 1000000, start) &&
           ReadIntField(s_wpt.stopField, -1000000, 1000000, stop);
}

// Keeps the button's caption and the timeline's own state in step; change them through this
// function and not one by one.
void SetPlaying(bool playing) {
    s_wpt.playing = playing;
    SetTimelinePlaying(playing);
}

// The clock is set from the slider before the music starts, because the music's offset is worked
// out from the clock. One step is 40 ms: at step 250 the music starts 10000 ms in.
void OnPlay() {
    SetPlaying(!s_wpt.playing);
    g_timelineClock = float(s_wpt.slider);
    if (s_wpt.playing)
        PlayMusic(kMusicFile, int(g_timelineClock * 40));
    else
        StopMusic();
}

// Limits the typed window to 0..30000 and falls back to the full range when nothing is left of it.
// Fields of -50 and 2000 give 0 to 2000; 40000 and 50000 give a stop of 30000 below the start, and
// so 0 to 30000.
void OnSet() {
    int start = 0, stop = 0;
    if (!ReadFields(&start, &stop)) return;
    if (start < 0) start = 0;
    if (stop > 30000) stop = 30000;
    // Equal bounds are turned away too, because the strip's sums divide by stop minus start.
    if (start >= stop) {
        start = 0;
        stop = 30000;
    }
    s_wpt.start = start;
    s_wpt.stop = stop;
    // This also rewrites the fields, so the user sees the corrected numbers, the same ones that go
    // to the ini file below.
    SetUpSlider();
    WriteIniInt(start, "m_time_start", kEngineIni);
    WriteIniInt(stop, "m_time_stop", kEngineIni);
}

// Cuts towards zero to a multiple of unit: with 0.01, 1.239 becomes about 1.23 and -1.239 about
// -1.23.
float Truncated(float v, float unit) {
    return std::trunc(v / unit) * unit;
}

bool HaveSelectedPath() {
    if (g_editor.path) return true;
    ConsolePrintf("Monster not selected");
    return false;
}

// Fills the dialog with a proposal from the clock and the cursor, and changes the path only after
// OK. The new key is selected afterwards by the index the insertion returns.
void OnAdd() {
    if (!HaveSelectedPath()) return;
    int start = 0, stop = 0;
    // The two numbers are not used here; a refused field stops the command after its message.
    if (!ReadFields(&start, &stop)) return;
    WaypointDialogValues v;
    // The key goes where the timeline stands now.
    v.time = float(int(g_timelineClock));
    v.x = float(g_editor.cursorX);
    v.y = float(g_editor.cursorY);
    // A quarter above the ground, cut to hundredths: ground at 12.3456 gives 12.5956 and then
    // 12.59.
    v.z = std::trunc((CTerrainDLL::GetZ(g_editor.cursorX, g_editor.cursorY) + 0.25f) * 100) * 0.01f;
    // No selected creature means that the path is a camera's; its keys are proposed 1.25 above the
    // ground.
    if (g_editor.creature < 0) v.z += 1; // camera keys ride higher
    if (!RunWaypointDialog(&v, KeyAnimationNames(), g_editor.cursorX, g_editor.cursorY)) return;
    Waypoint key = MakeWaypoint(v.x, v.y, v.z, v.time, v.name.c_str());
    key.pitch = v.pitch;
    key.roll = v.roll;
    // The dialog shows the curve 0.25 higher than it is stored: 0.25 on screen is 0 in the key.
    // OnEdit adds the same amount when it fills the dialog, so the two must be changed together.
    key.curve = v.curve - 0.25f;
    key.lookForward = v.lookForward;
    int index = -1;
    // The index is captured by reference and set while EditPath runs the insertion; it is valid
    // only after that call.
    EditPath("Add key", SelectedPathRef(), [&] { index = InsertWaypoint(*g_editor.path, key); });
    SelectKey(index);
}

// Checks in the order path, time fields, key, and each failed check ends the command with its own
// message.
bool HaveSelectedKey() {
    if (!HaveSelectedPath()) return false;
    int start = 0, stop = 0;
    if (!ReadFields(&start, &stop)) return false;
    if (s_wpt.selectedKey >= 0) return true;
    ConsolePrintf("Way point not selected");
    return false;
}

// Copies the key into the dialog and writes it back only after OK, so a cancel leaves the path as
// it was.
void OnEdit() {
    if (!HaveSelectedKey()) return;
    WaypointPath& path = *g_editor.path;
    const int i = s_wpt.selectedKey;
    // The index may come from a time when the path was longer.
    if (i >= path.count) return;
    Waypoint& key = path[i];
    WaypointDialogValues v;
    v.name = key.animation;
    v.time = key.time;
    v.x = key.x;
    v.y = key.y;
    // The shown values are cut to hundredths and written back as shown, so pressing OK without a
    // change still turns 1.239 into 1.23. Position x and y and the time are passed uncut.
    v.z = Truncated(key.z, 0.01f);
    v.pitch = Truncated(key.pitch, 0.01f);
    v.roll = Truncated(key.roll, 0.01f);
    v.curve = Truncated(key.curve + 0.25f, 0.01f);
    v.lookForward = key.lookForward != 0;
    v.suggestion = SuggestedKeyTime(path, i);
    if (!RunWaypointDialog(&v, KeyAnimationNames(), g_editor.cursorX, g_editor.cursorY)) return;
    // The key keeps its place in the path even when its time now passes a neighbour's.
    const std::vector<Waypoint> before = CopyPath(path);
    // A name longer than the key's buffer is cut, and the text stays terminated.
    std::snprintf(key.animation, sizeof key.animation, "%s", v.name.c_str());
    key.x = v.x;
    key.y = v.y;
    key.z = v.z;
    key.time = v.time;
    key.pitch = v.pitch;
    key.roll = v.roll;
    key.curve = v.curve - 0.25f;
    key.lookForward = v.lookForward;
    // The path was copied before the first field changed and is handed over after the last one, so
    // the whole edit is one undo step.
    RecordPathChange("Edit key", SelectedPathRef(), before);
}

// The selection is dropped afterwards because the old index would now point at the following key
// or past the end.
void OnDelete() {
    if (!HaveSelectedKey()) return;
    EditPath("Del key", SelectedPathRef(), [] { RemoveWaypoint(*g_editor.path, s_wpt.selectedKey); });
    SelectKey(-1);
}

// The other path of the selected camera (position with target and the reverse), or null.
const WaypointPath* PartnerCameraPath() {
    // A creature's path or no path gives -1 and ends in the default case.
    switch (CameraPathIndexOf(g_editor.path)) {
    case kCamera0Positions:
        return &g_cameraPaths[kCamera0Targets];
    case kCamera0Targets:
        return &g_cameraPaths[kCamera0Positions];
    case kCamera1Positions:
        return &g_cameraPaths[kCamera1Targets];
    case kCamera1Targets:
        return &g_cameraPaths[kCamera1Positions];
    default:
        return nullptr;
    }
}

// Draws the bars, then handles a click, then a running drag. The invisible button makes the strip
// an ImGui item; drawing into the draw list adds no item, so the click test below and the caller's
// tip still refer to the strip.
void DrawKeyStrip() {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float w = kSliderWidth, h = kStripHeight;
    ImGui::InvisibleButton("##1053", ImVec2(w, h));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + w - 10, origin.y + h), IM_COL32(50, 50, 50, 255));
    const float start = float(s_wpt.start), stop = float(s_wpt.stop);
    // Bars outside the time window are skipped. A bar is 6 pixels wide and starts 7 to the right
    // of its offset, so offset 496 covers 503 to 509.
    auto bar = [&](float time, float top, float bottom, ImU32 colour) {
        const int u = KeyStripOffset(time, start, stop, w);
        if (u < 0 || u > w) return;
        const float left = origin.x + float(u) + 7;
        draw->AddRectFilled(ImVec2(left, origin.y + top), ImVec2(left + 6, origin.y + bottom), colour);
    };
    // The partner's bars come first and fill just the middle third, so the selected path's
    // full-height bars stay visible on top of them.
    if (const WaypointPath* partner = PartnerCameraPath())
        for (int i = 0; i < partner->count; ++i)
            bar((*partner)[i].time, h / 3, h * 2 / 3, IM_COL32(0, 160, 0, 255));
    if (g_editor.path)
        for (int i = 0; i < g_editor.path->count; ++i)
            bar((*g_editor.path)[i].time, 0, h,
                i == s_wpt.selectedKey ? IM_COL32(255, 255, 0, 255) : IM_COL32(255, 0, 0, 255));

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        // This shift works together with the one in KeyStripFrame. With a window of 0 to 30000,
        // the bar for 15000 has its middle 506 pixels in; a click there gives 511 and a frame of
        // about 15070, just past the key, so the search below finds it.
        const float u = mouse.x - origin.x + 5;
        if (u >= 0 && u <= w) {
            const float frame = KeyStripFrame(u, start, stop, w);
            ConsolePrintf("selected frame %d", int(frame));
            WaypointPath* path = g_editor.path;
            if (path && path->count > 0) {
                // The search stops at the first key that is not earlier than the click, and the
                // one before it is selected. With keys at 0, 100 and 200, a click at 150 stops at
                // index 2 and selects key 1; a click before the first key selects key 0.
                int i = 0;
                while (i < path->count && (*path)[i].time < frame) ++i;
                SelectKey(i == 0 ? 0 : i - 1);
                // Copied before the key moves, since the undo step needs the path from before the
                // drag.
                s_wpt.dragBefore = CopyPath(*path);
                s_wpt.dragging = true;
                s_wpt.dragX = mouse.x;
                s_wpt.dragTime = (*path)[s_wpt.selectedKey].time;
            }
        }
    }
    // The drag goes on while the button is held, even outside the strip. The key moves by the
    // pointer's distance from the press: at 30000 steps over 1020 pixels, 10 pixels are about 294
    // steps. The times of neighbouring keys do not limit it.
    if (s_wpt.dragging) {
        WaypointPath* path = g_editor.path;
        // The change is recorded at release, which makes one undo step of the whole drag instead
        // of one per frame.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            s_wpt.dragging = false;
            RecordPathChange("Key time", SelectedPathRef(), s_wpt.dragBefore);
        } else if (path && s_wpt.selectedKey >= 0 && s_wpt.selectedKey < path->count) {
            (*path)[s_wpt.selectedKey].time =
                std::trunc((stop - start) / w * (mouse.x - s_wpt.dragX) + s_wpt.dragTime);
        }
    }
}

// What a field or button is for, when the pointer rests on it.
void Tip(const char* text) {
    // Refers to the item drawn last, so it has to follow its widget directly.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// Ends with SameLine, which keeps the next widget in the row. The last button of the row is
// therefore drawn without this helper.
void CommandButton(const char* label, int command, WinId window, const char* tip) {
    if (ImGui::Button(label)) PostToolCommand(window, command);
    Tip(tip);
    ImGui::SameLine();
}

} // namespace

// The index is stored unchecked; -1 clears the selection.
void SelectKey(int i) {
    if (!WindowExists()) return;
    s_wpt.selectedKey = i;
}

int SelectedKey() {
    return WindowExists() ? s_wpt.selectedKey : -1;
}

// The creature selection has to be cleared first, because clearing it also sets the path to null.
// The key is deselected since its index belonged to the former path.
void SelectCameraPath(bool target, int k) {
    ClearCreatureSelection();
    g_editor.path = target ? &CameraTargetPath(k) : &CameraPositionPath(k);
    if (target)
        ConsolePrintf("Camera target %d selected", k);
    else
        ConsolePrintf("Camera %d selected", k);
    g_activeCamera = k;
    SelectKey(-1);
}

// A step is 0.04 seconds, so a clock of 312.5 gives "12:50" and "312". Seconds do not roll over
// into minutes: 30000 steps read "1200:00".
void FormatTimelineClock(float clock, char* steps, size_t stepsSize, char* seconds, size_t secondsSize) {
    const float s = clock * 0.04f;
    const int whole = int(s);
    const int hundredths = int((s - float(whole)) * 100);
    std::snprintf(seconds, secondsSize, "%02d:%02d", whole, hundredths);
    std::snprintf(steps, stepsSize, "%d", int(clock));
}

// Proposes the time at which key i is reached at the speed of the stretch before it, so two
// earlier keys are needed. With stretches of 4 and then 6 and earlier times of 100 and 200, the
// result is 6 / 4 * 100 + 200 = 350. An answer of 0 means no suggestion.
float SuggestedKeyTime(const WaypointPath& path, int i) {
    if (i < 2 || i >= path.count) return 0;
    const float before = PathLength(path, i - 2, i - 1);
    // Two earlier keys in the same place give no speed and would make the division below fail.
    if (before <= 0) return 0;
    return PathLength(path, i - 1, i) / before * (path[i - 1].time - path[i - 2].time) + path[i - 1].time;
}

// For a window of 0 to 30000 and a width of 1020, time 15000 gives 496.23 and so 496. Start and
// stop must differ because their distance is the divisor.
int KeyStripOffset(float time, float start, float stop, float width) {
    return int((time - start) / (stop - start) * width * 0.973f);
}

// Leads back from a pixel to a time, close to the reverse of KeyStripOffset but not exact: 511
// gives (511 - 14) / 1020 * 30000 * 1.0309278, about 15070.
float KeyStripFrame(float u, float start, float stop, float width) {
    return ((u - 14) / width * (stop - start) + start) * 1.0309278f;
}

// The sum is made in 64 bits, so a large page count cannot overflow before it is limited. The
// upper bound is never below start, as std::clamp requires.
int SliderPageStep(int position, int pages, int start, int stop) {
    const long long to = (long long)position + (long long)pages * kSliderPage;
    return int(std::clamp<long long>(to, start, std::max(start, stop)));
}

// The first tick is at start and stop itself gets none; the list is empty when start is not below
// stop. The 64-bit counter keeps the last addition from overflowing.
std::vector<int> SliderTicks(int start, int stop) {
    std::vector<int> ticks;
    for (long long t = start; t < stop; t += kSliderPage) ticks.push_back(int(t));
    return ticks;
}

namespace {

// The trackbar's keys and ticks on the slider just drawn; true when a key moved it.
bool SliderPagesAndTicks() {
    // The rectangle belongs to the last item, so this must be called directly after the slider.
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    bool moved = false;
    if (ImGui::IsItemHovered() || ImGui::IsItemFocused()) {
        int pages = 0;
        // Both keys in one frame cancel out and leave the slider where it is.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_PageUp))) --pages;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_PageDown))) ++pages;
        const int to = pages ? SliderPageStep(s_wpt.slider, pages, s_wpt.start, s_wpt.stop) : s_wpt.slider;
        moved = to != s_wpt.slider;
        s_wpt.slider = to;
    }
    // An empty window has no span to divide by and gets no ticks.
    if (s_wpt.stop > s_wpt.start) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const float span = float(s_wpt.stop - s_wpt.start), width = b.x - a.x;
        float last = -1.0f;
        for (int t : SliderTicks(s_wpt.start, s_wpt.stop)) {
            // Ticks closer than a pixel fall on one line.
            const float x = std::floor(a.x + float(t - s_wpt.start) / span * width);
            if (x == last) continue;
            draw->AddLine(ImVec2(x, b.y - 4), ImVec2(x, b.y - 1), IM_COL32(90, 90, 90, 255));
            last = x;
        }
    }
    return moved;
}

} // namespace

// Brings the slider up to date first, lets the user move it, and then shows the clock, so the
// clock fields already contain a move made in this frame. The buttons only post commands, which
// OnWaypointCommand handles later.
void DrawWaypointTool(WinId window) {
    if (!s_wpt.initialised) Initialise();
    // While playing the window follows the clock.
    if (s_wpt.playing) s_wpt.slider = int(g_timelineClock);
    ImGui::SetNextItemWidth(kSliderWidth);
    bool moved = ImGui::SliderInt("##1052", &s_wpt.slider, s_wpt.start, s_wpt.stop, "");
    // The function stands first because || would skip it after a slider move, and the ticks would
    // be missing for that frame.
    moved = SliderPagesAndTicks() || moved;
    if (moved) {
        // Moving the slider stops the timeline and puts the clock where the slider is.
        SetPlaying(false);
        StopMusic();
        // The clock is set last, after the timeline and the music have stopped.
        g_timelineClock = float(s_wpt.slider);
    }
    Tip("Timeline position: drag to move the clock (it stops playing)");
    DrawKeyStrip();
    Tip("The selected path's keys (red, the selected one yellow; the camera's other path green): "
        "click to select, drag to move a key's time");

    char steps[16], seconds[16];
    // The two texts are rebuilt from the clock on each draw, which is why their fields are
    // read-only.
    FormatTimelineClock(g_timelineClock, steps, sizeof steps, seconds, sizeof seconds);
    ImGui::SetNextItemWidth(60);
    ImGui::InputText("##1054", steps, sizeof steps, ImGuiInputTextFlags_ReadOnly);
    Tip("Timeline clock in steps of 40 ms (25 a second)");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    ImGui::InputText("##1066", seconds, sizeof seconds, ImGuiInputTextFlags_ReadOnly);
    Tip("Timeline clock in seconds:hundredths");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    ImGui::InputText("##1056", s_wpt.startField, sizeof s_wpt.startField);
    Tip("Start of the time window (steps); \"Set\" applies it");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    ImGui::InputText("##1057", s_wpt.stopField, sizeof s_wpt.stopField);
    Tip("Stop of the time window (steps, at most 30000); \"Set\" applies it");
    ImGui::SameLine();
    CommandButton("Set", kCmdSet, window, "Apply the start and stop of the time window");
    CommandButton("Add", kCmdKeyAdd, window,
                  "New key of the selected path at the cursor, at the current time");
    CommandButton("Del", kWaypointDeleteCommand, window,
                  "Delete the selected key (also Delete in the main window)");
    char key[16];
    std::snprintf(key, sizeof key, "%d", s_wpt.selectedKey);
    ImGui::SetNextItemWidth(40);
    ImGui::InputText("##1058", key, sizeof key, ImGuiInputTextFlags_ReadOnly);
    Tip("Selected key of the selected path (-1: none); click a bar in the strip to select one");
    ImGui::SameLine();
    CommandButton("Edit", kCmdEdit, window, "Change the selected key");
    // With "###" ImGui takes the id from the part behind it alone, so it stays the same button
    // when the caption changes between "Play" and "Stop".
    CommandButton(s_wpt.playing ? "Stop###1055" : "Play###1055", kCmdPlay, window,
                  "Play or stop the timeline with the music");
    CommandButton("Cam0", kCmdCam0, window, "Camera 0's position path");
    CommandButton("T", kCmdT0, window, "Camera 0's target path");
    CommandButton("cam1", kCmdCam1, window, "Camera 1's position path");
    if (ImGui::Button("t")) PostToolCommand(window, kCmdT1);
    Tip("Camera 1's target path");
}

// Unknown commands are ignored. In the camera cases the flag picks the target path instead of the
// position path, and the number is the camera.
void OnWaypointCommand(int command) {
    switch (command) {
    case kCmdPlay:
        OnPlay();
        break;
    case kCmdSet:
        OnSet();
        break;
    case kCmdKeyAdd:
        OnAdd();
        break;
    case kWaypointDeleteCommand:
        OnDelete();
        break;
    case kCmdEdit:
        OnEdit();
        break;
    case kCmdCam0:
        SelectCameraPath(false, 0);
        break;
    case kCmdT0:
        SelectCameraPath(true, 0);
        break;
    case kCmdCam1:
        SelectCameraPath(false, 1);
        break;
    case kCmdT1:
        SelectCameraPath(true, 1);
        break;
    default:
        break;
    }
}

std::vector<std::string> KeyAnimationNames() {
    // Without a selected creature the keys belong to a camera path, and the dialog offers the
    // camera entries below instead of animations.
    if (g_editor.creature >= 0) return CreatureAnimationNames(g_editor.creature);
    return {"none", "goto camera0", "goto camera1"};
}
