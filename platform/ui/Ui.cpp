// Dear ImGui on SDL2 and OpenGL 2: modal dialogs, message boxes, tool windows, the file dialog.
#include "platform/ui/Ui.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/imgui_impl_opengl2.h"
#include "backends/imgui_impl_sdl.h"
#include "imgui.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "platform/window/SystemServices.h"
#include "platform/window/Window.h"

namespace {

struct UiState {
    bool attached = false;
    WinId window = 0;
    ImGuiContext* context = nullptr;
};
UiState g_ui;

// Editor tool windows: each has its own GL context and its own ImGui context.
struct ToolHost {
    WinId window;
    ImGuiContext* context;
};
std::vector<ToolHost> g_toolHosts;

ToolHost* FindToolHost(WinId window) {
    for (ToolHost& h : g_toolHosts)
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

// Every event goes to the UI of the window it belongs to.
void ObserveEvent(const void* event) {
    const SDL_Event* e = static_cast<const SDL_Event*>(event);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (ToolHost* host = FindToolHost(EventWindow(*e))) {
        ImGui::SetCurrentContext(host->context);
        ImGui_ImplSDL2_ProcessEvent(e);
    } else if (g_ui.attached) {
        ImGui::SetCurrentContext(g_ui.context);
        ImGui_ImplSDL2_ProcessEvent(e);
    }
    ImGui::SetCurrentContext(previous);
}

void UpdateObserver() {
    WinSetEventObserver(g_ui.attached || !g_toolHosts.empty() ? ObserveEvent : nullptr);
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
    if (g_ui.attached) return g_ui.window == windowId;
    ImGuiContext* context = CreateUiContext(windowId);
    if (!context) return false;
    g_ui.context = context;
    g_ui.attached = true;
    g_ui.window = windowId;
    UpdateObserver();
    return true;
}

void UiDetach() {
    if (!g_ui.attached) return;
    DestroyUiContext(g_ui.context);
    g_ui = UiState{};
    UpdateObserver();
}

bool UiAttached() {
    return g_ui.attached;
}

void UiBeginFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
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
void DrawWholeWindowFrame(WinId window, const char* name, ImGuiWindowFlags extraFlags, const float background[3],
                          Body body) {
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
    DrawWholeWindowFrame(window, "##modal", ImGuiWindowFlags_MenuBar, dialogGrey, [&] { *result = frame(user); });
}

int RunModalLoop(const char* title, int width, int height, UiDialogFrame frame, void* user) {
    int screenW = 0, screenH = 0;
    WinScreenSize(&screenW, &screenH);
    WinPixelFormat format;
    format.colorBits = 32;
    format.depthBits = 16;
    WinRequestPixelFormat(format);
    WinId window =
        WinCreateWindow(title, (screenW - width) / 2, (screenH - height) / 2, width, height, false, false);
    if (!window) return kUiNoWindow;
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

int UiRunModal(const char* title, int width, int height, UiDialogFrame frame, void* user) {
    if (!frame) return kUiCancel;
    if (!WinInitVideo()) return kUiNoWindow;
    // A dialog opened during the run borrows nothing: the main window keeps its UI and its
    // GL context, and both are current again afterwards.
    const WinId previousGl = WinCurrentGLWindow();
    const UiState saved = g_ui;
    ImGuiContext* savedContext = ImGui::GetCurrentContext();
    g_ui = UiState{};
    int result = RunModalLoop(title, width, height, frame, user);
    g_ui = saved;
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
    return ImGui::Button("OK", ImVec2(80, 0)) || ImGui::IsKeyPressed(ImGuiKey_Enter) ? kUiOk : kUiContinue;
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
    g_toolHosts.push_back(ToolHost{windowId, context});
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
    g_toolHosts.erase(g_toolHosts.begin() + (host - g_toolHosts.data()));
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
struct FileDialog {
    std::vector<std::string> names;
    int selected = -1;
};

int FileDialogFrame(void* user) {
    FileDialog* d = static_cast<FileDialog*>(user);
    ImGui::BeginChild("files", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() * 1.5f), true);
    for (int i = 0; i < static_cast<int>(d->names.size()); ++i)
        if (ImGui::Selectable(d->names[i].c_str(), d->selected == i, ImGuiSelectableFlags_AllowDoubleClick)) {
            d->selected = i;
            if (ImGui::IsMouseDoubleClicked(0)) return kUiOk;
        }
    ImGui::EndChild();
    if (ImGui::Button("Open") && d->selected >= 0) return kUiOk;
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) return kUiCancel;
    return kUiContinue;
}
} // namespace

bool UiOpenFileDialog(const char* title, const char* folder, const char* extension, char* out, int outSize) {
    if (!out || outSize <= 0 || WinIsHeadless()) return false;
    FileDialog d;
    std::string dir = FsResolvePath(folder && *folder ? folder : ".");
    std::error_code ec;
    size_t extLen = extension ? std::strlen(extension) : 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec)) continue;
        if (extLen &&
            (name.size() < extLen || strcasecmp(name.c_str() + name.size() - extLen, extension) != 0))
            continue;
        d.names.push_back(name);
    }
    if (UiRunModal(title ? title : "Open", 480, 360, FileDialogFrame, &d) != kUiOk || d.selected < 0)
        return false;
    std::string path =
        folder && *folder ? std::string(folder) + "\\" + d.names[d.selected] : d.names[d.selected];
    if (static_cast<int>(path.size()) >= outSize) return false;
    std::snprintf(out, static_cast<size_t>(outSize), "%s", path.c_str());
    return true;
}
