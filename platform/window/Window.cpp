// Windows, GL contexts, the message queue, display modes, keys and the cursor over SDL2.
#include "platform/window/Window.h"

#include <SDL.h>

#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "platform/window/InputScript.h"
#include <algorithm>
#include <csignal>
#include <dlfcn.h>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

// SIGINT / SIGTERM only raise this flag; the queue turns it into a close request.
static volatile std::sig_atomic_t s_closeSignal = 0;

static void OnCloseSignal(int) {
    s_closeSignal = 1;
}

namespace {

struct ContextSlot {
    WinId window;
    SDL_GLContext context;
    // The last presented frames, oldest first, for the frames-in-flight limit of the swap.
    GLsync frameFences[2] = {nullptr, nullptr};
    int hasSync = -1; // GL_ARB_sync present: -1 not asked yet
};

struct PendingMove {
    WinId window;
    int x, y;
};

struct WindowState {
    bool videoTried = false;
    bool videoOk = false;
    bool quitPosted = false;
    WinId signalTarget = 0;
    int signalCloses = 0; // close requests made from SIGINT / SIGTERM so far
    Uint32 commandEvent = 0;
    std::deque<WinMessage> queue;
    WinEventObserver observer = nullptr;
    WinPixelFormat request;
    // Each window may own one context: the main window's, and those of modal dialogs opened
    // during the run, which must not take the main window's away.
    std::vector<ContextSlot> contexts;
    bool modeChanged = false;
    WinDisplayMode current;
    // While the cursor is hidden the program steers by it: the mouse is then in relative mode
    // and the cursor position is ours, moved by the reported motion and by WinSetCursorPos.
    // So looking around works on every driver, also where the real cursor cannot be warped
    // (Wayland) or does not exist (the offscreen driver).
    bool cursorCaptured = false;
    int cursorX = 0, cursorY = 0;
    WinId lastWindowId = 0;                // SDL numbers windows upwards from 1
    std::string failure;                   // why video could not start ("" while it could)
    std::vector<PendingMove> pendingMoves; // positions of hidden windows, set again when shown
};
WindowState s_win;

// Our queue is bounded: a window nobody drains cannot make it grow without end.
constexpr size_t kMaxQueuedMessages = 4096;

void InstallCloseSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnCloseSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

SDL_Window* FromId(WinId id) {
    return id ? SDL_GetWindowFromID(id) : nullptr;
}

ContextSlot* SlotOf(WinId window) {
    for (ContextSlot& c : s_win.contexts)
        if (c.window == window) return &c;
    return nullptr;
}

void Push(WinMessageType type, WinId window, int a = 0, int b = 0) {
    if (s_win.queue.size() >= kMaxQueuedMessages) return;
    WinMessage m;
    m.type = type;
    m.window = window;
    m.a = a;
    m.b = b;
    s_win.queue.push_back(m);
}

// A typed character from UTF-8 text: ASCII as it is, Latin-1 from two-byte sequences; others
// have no single-byte form and are skipped.
void PushText(WinId window, const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < SDL_TEXTINPUTEVENT_TEXT_SIZE && p[i];) {
        unsigned c = p[i];
        if (c < 0x80) {
            Push(WinMessageType::Char, window, static_cast<int>(c));
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && (p[i + 1] & 0xC0) == 0x80) {
            unsigned code = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
            if (code < 256) Push(WinMessageType::Char, window, static_cast<int>(code));
            i += 2;
        } else {
            i += 1;
            while (i < SDL_TEXTINPUTEVENT_TEXT_SIZE && (p[i] & 0xC0) == 0x80) ++i;
        }
    }
}

void Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        Push(WinMessageType::Close, s_win.signalTarget);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Push(WinMessageType::Size, e.window.windowID, e.window.data1, e.window.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Push(WinMessageType::Activate, e.window.windowID, 1);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Push(WinMessageType::Activate, e.window.windowID, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Push(WinMessageType::Close, e.window.windowID);
            break;
        default:
            Push(WinMessageType::Other, e.window.windowID);
            break;
        }
        break;
    case SDL_KEYDOWN: {
        int vk = WinVirtualKeyFromSdl(e.key.keysym.sym);
        const int mods = ((e.key.keysym.mod & KMOD_CTRL) ? kWinModCtrl : 0) |
                         ((e.key.keysym.mod & KMOD_SHIFT) ? kWinModShift : 0);
        if (vk) Push(WinMessageType::KeyDown, e.key.windowID, vk, mods);
        // These keys type a character of their own, as the program's key handling expects.
        if (vk == VK_ESCAPE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB)
            Push(WinMessageType::Char, e.key.windowID, vk);
        break;
    }
    case SDL_TEXTINPUT:
        PushText(e.text.windowID, e.text.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
        if (button) {
            Push(WinMessageType::MouseButton, e.button.windowID, button, e.type == SDL_MOUSEBUTTONDOWN);
            if (!s_win.queue.empty()) {
                s_win.queue.back().x = e.button.x;
                s_win.queue.back().y = e.button.y;
            }
        }
        break;
    }
    case SDL_MOUSEMOTION:
        if (s_win.cursorCaptured) {
            s_win.cursorX += e.motion.xrel;
            s_win.cursorY += e.motion.yrel;
        }
        break;
    default:
        if (s_win.commandEvent && e.type == s_win.commandEvent)
            Push(WinMessageType::Command, e.user.windowID, e.user.code);
        // Motion and the rest are read through state queries (cursor, keys), not as messages.
        break;
    }
}

void Drain() {
    if (s_closeSignal) {
        s_closeSignal = 0;
        ++s_win.signalCloses;
        Push(WinMessageType::Close, s_win.signalTarget);
    }
    if (!s_win.videoOk) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (s_win.observer) s_win.observer(&e);
        const size_t before = s_win.queue.size();
        Translate(e);
        // Late events of a window that is already gone would wait in the queue for ever.
        while (s_win.queue.size() > before && s_win.queue.back().window != 0 &&
               !SDL_GetWindowFromID(s_win.queue.back().window))
            s_win.queue.pop_back();
    }
}

// Close requests addressed to no particular window belong to whoever asks.
bool Matches(const WinMessage& m, WinId filter) {
    return filter == 0 || m.window == filter || m.window == 0;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer runs: the libraries named in AMBER_KEEP_LOADED (colon-separated; the GL driver)
// stay mapped until the process ends, so LeakSanitizer can still name their blocks at exit and
// its suppressions can leave the driver's own ones out by library.
static void KeepLibrariesLoaded() {
    const char* list = std::getenv("AMBER_KEEP_LOADED");
    if (!list) return;
    std::string names = list;
    for (size_t start = 0; start <= names.size();) {
        size_t end = names.find(':', start);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(start, end - start);
        if (!name.empty()) dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        start = end + 1;
    }
}
#endif

bool WinInitVideo() {
    if (s_win.videoTried) return s_win.videoOk;
    s_win.videoTried = true;
#if defined(__SANITIZE_ADDRESS__)
    KeepLibrariesLoaded();
#endif
    InstallCloseSignals();
    if (WinNoDisplay()) {
        // SDL would fall back on a driver that shows nothing, and the run would go on unseen.
        s_win.failure = "no display";
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    s_win.videoOk = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0;
    if (!s_win.videoOk) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        char reason[512];
        std::snprintf(reason, sizeof reason, "the video driver%s%s cannot start: %s", driver ? " " : "",
                      driver ? driver : "", SDL_GetError());
        s_win.failure = reason;
    }
    if (s_win.videoOk) {
        s_win.commandEvent = SDL_RegisterEvents(1);
        if (s_win.commandEvent == static_cast<Uint32>(-1)) s_win.commandEvent = 0;
        WinGetDesktopMode(&s_win.current);
        SDL_StartTextInput();
    }
    // The close signal is wanted even when there is no video at all.
    return s_win.videoOk;
}

void WinShutdownVideo() {
    if (!s_win.videoOk) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    s_win.videoOk = false;
    s_win.videoTried = false;
    s_win.queue.clear();
}

bool WinNoDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return !(driver && *driver) && !(x && *x) && !(w && *w);
}

const char* WinVideoFailure() {
    return s_win.failure.c_str();
}

bool WinCloseSignalled() {
    Drain();
    return s_win.signalCloses > 0;
}

void WinForgetCloseSignals() {
    s_win.signalCloses = 0;
}

bool WinIsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(w && *w);
}

void WinSetSignalTarget(WinId window) {
    s_win.signalTarget = window;
}

static void SetGlAttributes(const WinPixelFormat& f) {
    int channel = f.colorBits <= 16 ? 5 : 8;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.colorBits <= 16 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

void WinRequestPixelFormat(const WinPixelFormat& want) {
    s_win.request = want;
    if (s_win.videoOk) SetGlAttributes(want);
}

// The closest format: the request first, then fewer depth bits, then the plain formats every
// driver offers. `step` counts the tries; false when there is nothing left to try.
static bool Fallback(int step, WinPixelFormat* f) {
    static const int kDepths[] = {24, 16};
    if (step < 2) {
        if (f->depthBits <= kDepths[step]) return step == 0 ? Fallback(1, f) : false;
        f->depthBits = kDepths[step];
        return true;
    }
    if (step == 2 && f->colorBits != 32) {
        f->colorBits = 32;
        f->depthBits = 24;
        return true;
    }
    if (step <= 3 && f->alphaBits == 0) {
        f->colorBits = 32;
        f->depthBits = 24;
        f->alphaBits = 8;
        return true;
    }
    return false;
}

WinId WinCreateWindow(const char* title, int x, int y, int width, int height, bool popup, bool fullScreen) {
    if (!WinInitVideo()) return 0;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (popup) flags |= SDL_WINDOW_BORDERLESS;
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    WinPixelFormat f = s_win.request;
    for (int step = 0;; ++step) {
        SetGlAttributes(f);
        SDL_Window* w = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
        if (w) {
            if (fullScreen && s_win.modeChanged) {
                SDL_DisplayMode m{};
                m.w = s_win.current.width;
                m.h = s_win.current.height;
                SDL_DisplayMode closest{};
                if (SDL_GetClosestDisplayMode(0, &m, &closest)) SDL_SetWindowDisplayMode(w, &closest);
            }
            s_win.request = f;
            s_win.lastWindowId = std::max(s_win.lastWindowId, SDL_GetWindowID(w));
            return SDL_GetWindowID(w);
        }
        if (!Fallback(step, &f)) return 0;
    }
}

void WinDestroyWindow(WinId window) {
    SDL_Window* w = FromId(window);
    if (!w) return;
    WinReleaseGLContext(window);
    SDL_DestroyWindow(w);
    for (auto it = s_win.pendingMoves.begin(); it != s_win.pendingMoves.end(); ++it)
        if (it->window == window) {
            s_win.pendingMoves.erase(it);
            break;
        }
    // Messages for a window that is gone would wait forever.
    for (auto it = s_win.queue.begin(); it != s_win.queue.end();)
        it = it->window == window ? s_win.queue.erase(it) : it + 1;
}

bool WinIsWindow(WinId window) {
    return FromId(window) != nullptr;
}

// A window manager frames a shown window a little later; until its frame is known, a position
// set for the client area lands on the frame's corner. Waits a moment for it (not headless, and
// not at all for a window manager that draws no frame: then it gives up after 0.3 s).
static void WaitForFrame(SDL_Window* w) {
    if (WinIsHeadless() || (SDL_GetWindowFlags(w) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS))) return;
    for (int tries = 0; tries < 30; ++tries) {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0)) return;
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

void WinShowWindow(WinId window, bool show) {
    SDL_Window* w = FromId(window);
    if (!w) return;
    if (!show) {
        SDL_HideWindow(w);
        return;
    }
    SDL_ShowWindow(w);
    // A position set while hidden was taken for the frame's corner by the window manager, which
    // then put the client area below its title bar; now that the frame is known, move again.
    for (auto it = s_win.pendingMoves.begin(); it != s_win.pendingMoves.end(); ++it) {
        if (it->window != window) continue;
        WaitForFrame(w);
        SDL_SetWindowPosition(w, it->x, it->y);
        s_win.pendingMoves.erase(it);
        break;
    }
}

void WinSetWindowTitle(WinId window, const char* title) {
    if (SDL_Window* w = FromId(window)) SDL_SetWindowTitle(w, title ? title : "");
}

bool WinSetWindowIcon(WinId window, const char* bmpPath) {
    SDL_Window* w = FromId(window);
    FILE* f = w && bmpPath ? FsOpen(bmpPath, "rb") : nullptr;
    if (!f) return false;
    // SDL reads the bitmap through our file, so the path's folders resolve as everywhere else.
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) {
        fclose(f);
        return false;
    }
    SDL_Surface* icon = SDL_LoadBMP_RW(rw, 1);
    if (!icon) return false;
    SDL_SetWindowIcon(w, icon);
    SDL_FreeSurface(icon);
    SDL_SetWindowData(w, "amber.icon", w);
    return true;
}

bool WinHasIcon(WinId window) {
    SDL_Window* w = FromId(window);
    return w && SDL_GetWindowData(w, "amber.icon") != nullptr;
}

WinId WinFindWindow(const char* title) {
    if (!title) return 0;
    // The newest first: a dialog may share its owner's title ("Characters" asks before adding).
    for (WinId id = s_win.lastWindowId; id >= 1; --id)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            if (std::strcmp(SDL_GetWindowTitle(w), title) == 0) return id;
    return 0;
}

WinId WinNewestWindow() {
    return s_win.lastWindowId;
}

void WinGetClientSize(WinId window, int* width, int* height) {
    int w = 0, h = 0;
    if (SDL_Window* win = FromId(window)) SDL_GetWindowSize(win, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void WinGetWindowRect(WinId window, int* x, int* y, int* width, int* height) {
    int px = 0, py = 0, w = 0, h = 0;
    if (SDL_Window* win = FromId(window)) {
        SDL_GetWindowPosition(win, &px, &py);
        SDL_GetWindowSize(win, &w, &h);
    }
    if (x) *x = px;
    if (y) *y = py;
    if (width) *width = w;
    if (height) *height = h;
}

void WinSetWindowRect(WinId window, int x, int y, int width, int height) {
    SDL_Window* w = FromId(window);
    if (!w) return;
    if (width > 0 && height > 0) SDL_SetWindowSize(w, width, height);
    WaitForFrame(w);
    SDL_SetWindowPosition(w, x, y);
    if (SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN) {
        for (auto it = s_win.pendingMoves.begin(); it != s_win.pendingMoves.end(); ++it)
            if (it->window == window) {
                s_win.pendingMoves.erase(it);
                break;
            }
        s_win.pendingMoves.push_back(PendingMove{window, x, y});
    }
}

WinRect WinWorkArea() {
    WinRect area;
    SDL_Rect r;
    if (WinInitVideo() && SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) {
        area.x = r.x;
        area.y = r.y;
        area.width = r.w;
        area.height = r.h;
    }
    return area;
}

void WinFitInWorkArea(const WinRect& area, int w, int h, int* x, int* y) {
    // The frame's border stays on screen too.
    const int right = area.x + area.width - kWinFrameRoom, bottom = area.y + area.height - kWinFrameRoom;
    if (*x + w > right) *x = right - w;
    if (*y + h > bottom) *y = bottom - h;
    if (*x < area.x) *x = area.x;
    if (*y < area.y + kWinTitleRoom) *y = area.y + kWinTitleRoom;
}

void WinFrameMetrics(int* captionHeight, int* frameWidth) {
    // SDL sizes windows by their client area; the decoration is the window manager's.
    if (captionHeight) *captionHeight = 0;
    if (frameWidth) *frameWidth = 0;
}

void WinScreenSize(int* width, int* height) {
    int w = 640, h = 480;
    if (WinInitVideo()) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
            w = r.w;
            h = r.h;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

bool WinCreateGLContext(WinId window) {
    SDL_Window* w = FromId(window);
    if (!w || SlotOf(window)) return false;
    WinPixelFormat f = s_win.request;
    SDL_GLContext c = nullptr;
    for (int step = 0;; ++step) {
        SetGlAttributes(f);
        c = SDL_GL_CreateContext(w);
        if (c || !Fallback(step, &f)) break;
    }
    if (!c) return false;
    if (SDL_GL_MakeCurrent(w, c) != 0) {
        SDL_GL_DeleteContext(c);
        return false;
    }
    s_win.contexts.push_back(ContextSlot{window, c});
    return true;
}

bool WinMakeCurrent(WinId window) {
    ContextSlot* slot = SlotOf(window);
    return slot && SDL_GL_MakeCurrent(FromId(window), slot->context) == 0;
}

WinId WinCurrentGLWindow() {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    return w && SDL_GL_GetCurrentContext() ? SDL_GetWindowID(w) : 0;
}

bool WinDescribeGLContext(WinPixelFormat* got) {
    if (!got || !SDL_GL_GetCurrentContext()) return false;
    int r = 0, g = 0, b = 0, a = 0, d = 0, s = 0, db = 0;
    if (SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r) || SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g) ||
        SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b) || SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &d))
        return false;
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &a);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &s);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &db);
    got->colorBits = r + g + b + a;
    got->alphaBits = a;
    got->depthBits = d;
    got->stencilBits = s;
    got->doubleBuffer = db != 0;
    return true;
}

void WinReleaseGLContext(WinId window) {
    for (auto it = s_win.contexts.begin(); it != s_win.contexts.end(); ++it) {
        if (it->window != window) continue;
        if (SDL_GL_GetCurrentContext() == it->context) {
            for (GLsync fence : it->frameFences)
                if (fence) glDeleteSync(fence);
            SDL_GL_MakeCurrent(FromId(window), nullptr);
        }
        SDL_GL_DeleteContext(it->context);
        s_win.contexts.erase(it);
        return;
    }
}

bool WinHasGLContext(WinId window) {
    return window && SlotOf(window) != nullptr;
}

void WinSwapBuffers(WinId window) {
    SDL_Window* w = FromId(window);
    if (!w) return;
    SDL_GL_SwapWindow(w);
    // Scripted input moves on with the frames that windows present.
    InputScriptOnSwap(window);
    // Drivers that present into an offscreen surface (Mesa's EGL pbuffers) do not throttle at
    // the swap: the program would queue seconds of frames and time only their submission. So
    // at most two frames stay in flight, as on a display: wait for the older one, fence this one.
    ContextSlot* slot = SlotOf(window);
    if (!slot || SDL_GL_GetCurrentContext() != slot->context) return;
    if (slot->hasSync < 0) slot->hasSync = epoxy_has_gl_extension("GL_ARB_sync") ? 1 : 0;
    if (!slot->hasSync) return;
    if (GLsync oldest = slot->frameFences[0]) {
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull); // 1 s at most
        glDeleteSync(oldest);
    }
    slot->frameFences[0] = slot->frameFences[1];
    slot->frameFences[1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool WinSwapWaitsForFrame() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

bool WinSetSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void* WinNativeWindow(WinId window) {
    return FromId(window);
}
void* WinNativeGLContext(WinId window) {
    ContextSlot* slot = SlotOf(window);
    return slot ? slot->context : nullptr;
}

bool WinPeekMessage(WinId filter, WinMessage* out) {
    Drain();
    if (s_win.quitPosted) {
        if (out) *out = WinMessage{WinMessageType::Quit, 0, 0, 0};
        return true;
    }
    for (const WinMessage& m : s_win.queue)
        if (Matches(m, filter)) {
            if (out) *out = m;
            return true;
        }
    return false;
}

bool WinGetMessage(WinId filter, WinMessage* out) {
    WinMessage none;
    if (!out) out = &none;
    *out = WinMessage{};
    Drain();
    if (s_win.quitPosted) {
        s_win.quitPosted = false;
        out->type = WinMessageType::Quit;
        return false;
    }
    for (auto it = s_win.queue.begin(); it != s_win.queue.end(); ++it)
        if (Matches(*it, filter)) {
            *out = *it;
            s_win.queue.erase(it);
            return true;
        }
    return false;
}

void WinPostQuitMessage() {
    s_win.quitPosted = true;
}

void WinPostCommand(WinId window, int command) {
    Push(WinMessageType::Command, window, command);
}

void WinSetEventObserver(WinEventObserver observer) {
    s_win.observer = observer;
}

static int BitsOf(Uint32 format) {
    return SDL_BYTESPERPIXEL(format) * 8;
}

bool WinGetDesktopMode(WinDisplayMode* mode) {
    SDL_DisplayMode m;
    if (!WinInitVideo() || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    mode->width = m.w;
    mode->height = m.h;
    mode->bitsPerPixel = BitsOf(m.format);
    return true;
}

bool WinGetCurrentMode(WinDisplayMode* mode) {
    if (!WinInitVideo()) return false;
    *mode = s_win.current;
    return true;
}

// A mode the display really offers (some drivers answer any size as "closest").
static bool DisplayOffers(int width, int height) {
    WinDisplayMode desktop;
    if (WinGetDesktopMode(&desktop) && desktop.width == width && desktop.height == height) return true;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w == width && m.h == height) return true;
    }
    return false;
}

bool WinChangeDisplayMode(const WinDisplayMode& mode) {
    if (!WinInitVideo() || !DisplayOffers(mode.width, mode.height)) return false;
    // SDL switches the display for full-screen windows; the mode is applied to those.
    s_win.current = mode;
    s_win.modeChanged = true;
    return true;
}

void WinRestoreDisplayMode() {
    if (!s_win.videoOk) return;
    WinGetDesktopMode(&s_win.current);
    s_win.modeChanged = false;
}

void WinGetCursorPos(int* x, int* y) {
    int px = s_win.cursorX, py = s_win.cursorY;
    if (s_win.videoOk && !s_win.cursorCaptured) SDL_GetGlobalMouseState(&px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void WinSetCursorPos(int x, int y) {
    s_win.cursorX = x;
    s_win.cursorY = y;
    if (s_win.videoOk && !s_win.cursorCaptured) SDL_WarpMouseGlobal(x, y);
}

void WinSetWaitCursor(bool wait) {
    if (!s_win.videoOk) return;
    static SDL_Cursor* busy = nullptr;
    if (wait && !busy) busy = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    SDL_SetCursor(wait && busy ? busy : SDL_GetDefaultCursor());
}

void WinShowCursor(bool show) {
    if (!s_win.videoOk) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    if (s_win.cursorCaptured == !show) return;
    if (show) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
    } else {
        SDL_GetGlobalMouseState(&s_win.cursorX, &s_win.cursorY);
        SDL_SetRelativeMouseMode(SDL_TRUE); // not every driver has it; the motion still counts
    }
    s_win.cursorCaptured = !show;
}

int WinVirtualKeyFromSdl(int key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= '0' && key <= '9') return key;
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    default:
        return 0;
    }
}

bool WinIsKeyDown(int vk) {
    if (!s_win.videoOk) return false;
    if (vk == VK_LBUTTON || vk == VK_RBUTTON) {
        Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        return (buttons & SDL_BUTTON(vk == VK_LBUTTON ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT)) != 0;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // Both keys of a pair (left/right Shift, ...) count; scan every scancode mapping to vk.
    for (int sc = 0; sc < count; ++sc)
        if (state[sc] && WinVirtualKeyFromSdl(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc))) == vk)
            return true;
    return false;
}
