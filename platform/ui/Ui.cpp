// Dear ImGui on SDL2 and OpenGL 2: modal dialogs, message boxes, tool windows, the file dialog.
#include "platform/ui/Ui.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/imgui_impl_opengl2.h"
#include "backends/imgui_impl_sdl.h"
#include "imgui.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "platform/window/InputScript.h"
#include "platform/window/SystemServices.h"
#include "platform/window/Window.h"

namespace {

struct UiState {
    bool attached = false;
    WinId window = 0;
    ImGuiContext* context = nullptr;
};
UiState s_ui;

// The dialogs' icon: kept apart from UiState, which a nested dialog saves and clears.
struct DialogIconState {
    std::string path;
};
DialogIconState s_dialogIcon;

// Editor tool windows: each has its own GL context and its own ImGui context.
struct ToolHost {
    WinId window;
    ImGuiContext* context;
};
std::vector<ToolHost> s_toolHosts;

ToolHost* FindToolHost(WinId window) {
    for (ToolHost& h : s_toolHosts)
        if (h.window == window) return &h;
    return nullptr;
}

WinId EventWindow(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        return 0;
    }
}

// The pointer as the events of a UI's window told it. The UI reads the mouse from here rather
// than from the system's pointer state, so it follows the event queue exactly: several windows
// never see one pointer, and queued (scripted) events act as a user's would.
struct MouseTrack {
    ImGuiContext* context = nullptr;
    float x = -FLT_MAX, y = -FLT_MAX;
    bool held[3] = {};
    bool pressed[3] = {}; // a press since the last frame, so a quick click is never missed
};
std::vector<MouseTrack> s_mice;

MouseTrack& MouseOf(ImGuiContext* context) {
    for (MouseTrack& m : s_mice)
        if (m.context == context) return m;
    s_mice.push_back(MouseTrack{});
    s_mice.back().context = context;
    return s_mice.back();
}

void ForgetMouse(ImGuiContext* context) {
    for (size_t i = 0; i < s_mice.size(); ++i)
        if (s_mice[i].context == context) {
            s_mice.erase(s_mice.begin() + static_cast<long>(i));
            return;
        }
}

void TrackMouse(ImGuiContext* context, const SDL_Event& e) {
    MouseTrack& m = MouseOf(context);
    auto index = [](int button) {
        return button == SDL_BUTTON_LEFT ? 0 : button == SDL_BUTTON_RIGHT ? 1 : 2;
    };
    switch (e.type) {
    case SDL_MOUSEMOTION:
        m.x = float(e.motion.x);
        m.y = float(e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        m.x = float(e.button.x);
        m.y = float(e.button.y);
        m.held[index(e.button.button)] = true;
        m.pressed[index(e.button.button)] = true;
        break;
    case SDL_MOUSEBUTTONUP:
        m.x = float(e.button.x);
        m.y = float(e.button.y);
        m.held[index(e.button.button)] = false;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE && !m.held[0]) m.x = m.y = -FLT_MAX;
        break;
    default:
        break;
    }
}

void FeedTrackedMouse() {
    ImGuiIO& io = ImGui::GetIO();
    MouseTrack& m = MouseOf(ImGui::GetCurrentContext());
    io.MousePos = ImVec2(m.x, m.y);
    for (int i = 0; i < 3; ++i) {
        io.MouseDown[i] = m.held[i] || m.pressed[i];
        m.pressed[i] = false;
    }
}

// Every event goes to the UI of the window it belongs to.
void ObserveEvent(const void* event) {
    const SDL_Event* e = static_cast<const SDL_Event*>(event);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* target = nullptr;
    if (ToolHost* host = FindToolHost(EventWindow(*e)))
        target = host->context;
    else if (s_ui.attached && (EventWindow(*e) == s_ui.window || EventWindow(*e) == 0))
        target = s_ui.context;
    if (target) {
        ImGui::SetCurrentContext(target);
        ImGui_ImplSDL2_ProcessEvent(e);
        TrackMouse(target, *e);
    }
    ImGui::SetCurrentContext(previous);
}

void UpdateObserver() {
    WinSetEventObserver(s_ui.attached || !s_toolHosts.empty() ? ObserveEvent : nullptr);
}

// Makes a new ImGui context for a window whose GL context is current; null on failure.
ImGuiContext* CreateUiContext(WinId window) {
    SDL_Window* w = static_cast<SDL_Window*>(WinNativeWindow(window));
    void* gl = WinNativeGLContext(window);
    if (!w || !gl) return nullptr;
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    // CreateContext leaves another context current when there is one (a dialog over the run).
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    // Window positions are the program's business, not a file's.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsClassic();
    if (!ImGui_ImplSDL2_InitForOpenGL(w, gl)) {
        ImGui::DestroyContext(context);
        return nullptr;
    }
    if (!ImGui_ImplOpenGL2_Init()) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
        return nullptr;
    }
    return context;
}

void DestroyUiContext(ImGuiContext* context) {
    ForgetMouse(context);
    ImGui::SetCurrentContext(context);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
}

// Switches GL and ImGui to another window for a while and back.
struct ContextSwitch {
    WinId previousGl;
    ImGuiContext* previousUi;
    ContextSwitch() : previousGl(WinCurrentGLWindow()), previousUi(ImGui::GetCurrentContext()) {}
    ~ContextSwitch() {
        ImGui::SetCurrentContext(previousUi);
        if (previousGl) WinMakeCurrent(previousGl);
    }
};

} // namespace

bool UiAttach(unsigned windowId) {
    if (s_ui.attached) return s_ui.window == windowId;
    ImGuiContext* context = CreateUiContext(windowId);
    if (!context) return false;
    s_ui.context = context;
    s_ui.attached = true;
    s_ui.window = windowId;
    UpdateObserver();
    return true;
}

void UiDetach() {
    if (!s_ui.attached) return;
    DestroyUiContext(s_ui.context);
    s_ui = UiState{};
    UpdateObserver();
}

bool UiAttached() {
    return s_ui.attached;
}

void UiBeginFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    FeedTrackedMouse();
    ImGui::NewFrame();
}

void UiEndFrame() {
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

namespace {

// One dialog frame: the widgets in a window covering the whole client area, then present.
// One ImGui frame whose single window fills the client area, drawn by `body`, then presented
// on the given background colour.
template <class Body>
void DrawWholeWindowFrame(WinId window, const char* name, ImGuiWindowFlags extraFlags,
                          const float background[3], Body body) {
    UiBeginFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | extraFlags);
    body();
    ImGui::End();
    int w = 0, h = 0;
    WinGetClientSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    UiEndFrame();
    WinSwapBuffers(window);
}

void DrawModalFrame(WinId window, UiDialogFrame frame, void* user, int* result) {
    const float dialogGrey[3] = {0.83f, 0.82f, 0.78f};
    DrawWholeWindowFrame(window, "##modal", ImGuiWindowFlags_MenuBar, dialogGrey,
                         [&] { *result = frame(user); });
}

int RunModalLoop(const char* title, int width, int height, UiDialogFrame frame, void* user) {
    int screenW = 0, screenH = 0;
    WinScreenSize(&screenW, &screenH);
    WinPixelFormat format;
    format.colorBits = 32;
    format.depthBits = 16;
    WinRequestPixelFormat(format);
    const WinRect area = WinWorkArea();
    int x = area.x + (screenW - width) / 2, y = area.y + (screenH - height) / 2;
    WinFitInWorkArea(area, width, height, &x, &y);
    WinId window = WinCreateWindow(title, x, y, width, height, false, false);
    if (!window) return kUiNoWindow;
    if (!s_dialogIcon.path.empty()) WinSetWindowIcon(window, s_dialogIcon.path.c_str());
    if (!WinCreateGLContext(window) || !UiAttach(window)) {
        WinReleaseGLContext(window);
        WinDestroyWindow(window);
        return kUiNoWindow;
    }
    WinShowWindow(window, true);
    int result = kUiContinue;
    while (result == kUiContinue) {
        WinMessage m;
        while (WinGetMessage(window, &m))
            if (m.type == WinMessageType::Close) result = kUiCancel;
        if (WinCloseSignalled()) result = kUiCancel;
        if (m.type == WinMessageType::Quit) {
            // The quit belongs to the main loop; leave the dialog and hand it on.
            WinPostQuitMessage();
            result = kUiCancel;
        }
        if (result != kUiContinue) break;
        DrawModalFrame(window, frame, user, &result);
        // A dialog has nothing to animate; don't spin the processor while the user reads.
        SDL_Delay(15);
    }
    UiDetach();
    WinReleaseGLContext(window);
    WinDestroyWindow(window);
    return result;
}

} // namespace

void UiSetDialogIcon(const char* bmpPath) {
    s_dialogIcon.path = bmpPath ? bmpPath : "";
}

int UiRunModal(const char* title, int width, int height, UiDialogFrame frame, void* user) {
    if (!frame) return kUiCancel;
    if (!WinInitVideo()) return kUiNoWindow;
    // A dialog opened during the run borrows nothing: the main window keeps its UI and its
    // GL context, and both are current again afterwards.
    const WinId previousGl = WinCurrentGLWindow();
    const UiState saved = s_ui;
    ImGuiContext* savedContext = ImGui::GetCurrentContext();
    s_ui = UiState{};
    int result = RunModalLoop(title, width, height, frame, user);
    s_ui = saved;
    ImGui::SetCurrentContext(savedContext);
    UpdateObserver();
    if (previousGl) WinMakeCurrent(previousGl);
    return result;
}

namespace {
struct MessageBoxText {
    const char* text;
};

int MessageBoxFrame(void* user) {
    ImGui::TextUnformatted(static_cast<MessageBoxText*>(user)->text);
    ImGui::Spacing();
    // Keys by their mapped index: a bare ImGuiKey_ value is the index of some other key (Enter's is J's).
    // Enter and Escape both dismiss it, as the one button would.
    const bool key = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    return ImGui::Button("OK", ImVec2(80, 0)) || key ? kUiOk : kUiContinue;
}
} // namespace

void UiMessageBox(const char* title, const char* text, WinBoxKind kind) {
    (void)kind;
    // Sized to the text: the widest line and the line count at the default font's metrics.
    int lines = 1, longest = 0, current = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            ++lines;
            current = 0;
        } else if (++current > longest) {
            longest = current;
        }
    }
    const int width = std::min(std::max(260, 7 * longest + 40), 900);
    const int height = std::min(70 + 16 * lines, 700);
    MessageBoxText box{text};
    if (UiRunModal(title, width, height, MessageBoxFrame, &box) == kUiNoWindow)
        fprintf(stderr, "%s: %s\n", title, text);
}

bool UiCreateToolHost(unsigned windowId) {
    if (FindToolHost(windowId)) return true;
    ContextSwitch keep;
    if (!WinCreateGLContext(windowId)) return false;
    ImGuiContext* context = CreateUiContext(windowId);
    if (!context) {
        WinReleaseGLContext(windowId);
        return false;
    }
    s_toolHosts.push_back(ToolHost{windowId, context});
    UpdateObserver();
    return true;
}

void UiDestroyToolHost(unsigned windowId) {
    ToolHost* host = FindToolHost(windowId);
    if (!host) return;
    {
        ContextSwitch keep;
        WinMakeCurrent(windowId);
        DestroyUiContext(host->context);
        if (keep.previousUi == host->context) keep.previousUi = nullptr;
    }
    WinReleaseGLContext(windowId);
    s_toolHosts.erase(s_toolHosts.begin() + (host - s_toolHosts.data()));
    UpdateObserver();
}

bool UiDrawToolWindow(unsigned windowId, UiToolFrame frame, void* user) {
    ToolHost* host = FindToolHost(windowId);
    if (!host || !frame) return false;
    ContextSwitch keep;
    if (!WinMakeCurrent(windowId)) return false;
    ImGui::SetCurrentContext(host->context);
    const float toolGrey[3] = {0.2f, 0.2f, 0.2f};
    DrawWholeWindowFrame(windowId, "##tool", 0, toolGrey, [&] { frame(user); });
    return true;
}

namespace {
// A folder's listing: sub-folders first (shown in brackets, ".." to go up), then the files.
struct FileDialog {
    std::string folder; // relative to the working directory, "" for it
    std::string extension;
    std::vector<std::string> folders, names;
    int selected = -1; // index into folders then names
};

void ListFolder(FileDialog* d) {
    d->folders.clear();
    d->names.clear();
    d->selected = -1;
    if (!d->folder.empty()) d->folders.push_back("..");
    std::error_code ec;
    const std::string dir = FsResolvePath(d->folder.empty() ? "." : d->folder.c_str());
    std::vector<std::string> folders, names;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec)) {
            folders.push_back(name);
            continue;
        }
        const size_t n = d->extension.size();
        if (!entry.is_regular_file(ec) ||
            (n && (name.size() < n || strcasecmp(name.c_str() + name.size() - n, d->extension.c_str()) != 0)))
            continue;
        names.push_back(name);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(names.begin(), names.end());
    d->folders.insert(d->folders.end(), folders.begin(), folders.end());
    d->names = names;
}

// Opens the selected folder; true when the selection was one.
bool EnterSelectedFolder(FileDialog* d) {
    if (d->selected < 0 || d->selected >= int(d->folders.size())) return false;
    const std::string& name = d->folders[d->selected];
    if (name == "..") {
        const size_t cut = d->folder.find_last_of("\\/");
        d->folder = cut == std::string::npos ? std::string() : d->folder.substr(0, cut);
    } else {
        d->folder = d->folder.empty() ? name : d->folder + "\\" + name;
    }
    ListFolder(d);
    return true;
}

int FileDialogFrame(void* user) {
    FileDialog* d = static_cast<FileDialog*>(user);
    ImGui::Text("%s", d->folder.empty() ? "." : d->folder.c_str());
    ImGui::BeginChild("files", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() * 1.5f), true);
    const int folderCount = int(d->folders.size());
    bool open = false;
    for (int i = 0; i < folderCount + int(d->names.size()); ++i) {
        const std::string label = i < folderCount ? "[" + d->folders[i] + "]" : d->names[i - folderCount];
        ImGui::PushID(i);
        if (ImGui::Selectable(label.c_str(), d->selected == i, ImGuiSelectableFlags_AllowDoubleClick)) {
            d->selected = i;
            if (ImGui::IsMouseDoubleClicked(0)) open = true;
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (ImGui::Button("Open") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) open = true;
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) return kUiCancel;
    if (!open || d->selected < 0) return kUiContinue;
    if (EnterSelectedFolder(d)) return kUiContinue;
    return kUiOk;
}
} // namespace

bool UiOpenFileDialog(const char* title, const char* folder, const char* extension, char* out, int outSize) {
    // Without a screen nobody can answer, unless the input is scripted.
    if (!out || outSize <= 0 || (WinIsHeadless() && !InputScriptActive())) return false;
    FileDialog d;
    d.folder = folder && std::strcmp(folder, ".") != 0 ? folder : "";
    d.extension = extension ? extension : "";
    ListFolder(&d);
    if (UiRunModal(title ? title : "Open", 480, 360, FileDialogFrame, &d) != kUiOk) return false;
    const int file = d.selected - int(d.folders.size());
    if (file < 0 || file >= int(d.names.size())) return false;
    const std::string path = d.folder.empty() ? d.names[file] : d.folder + "\\" + d.names[file];
    if (static_cast<int>(path.size()) >= outSize) return false;
    std::snprintf(out, static_cast<size_t>(outSize), "%s", path.c_str());
    return true;
}
