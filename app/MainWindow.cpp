// The main window with its rendering context, the display mode and the window messages.
#include "app/MainWindow.h"

#include "app/Keys.h"
#include "app/RunSettings.h"
#include "camera/Capture.h"
#include "editor/EditorTools.h"
#include "foundation/Log.h"
#include "platform/gl/Gl.h"
#include "platform/gl/GlEmulation.h"

namespace {
// The window is 0 until creation succeeds and after destruction. hasContext is set only once the
// format and context checks have passed; drawing and viewport calls depend on it, not on the
// window id.
struct MainWindowState {
    WinId window = 0;
    bool hasContext = false;
    bool known = false;
};
MainWindowState s_main;

// The bits the settings ask for; hand-edited settings outside the lists still get a format
// the platform knows.
int RequestedColorBits() {
    return g_run.colorDepth > 0 ? 32 : 16;
}
int RequestedDepthBits() {
    // Clamped to 0..2, which gives 16, 24 or 32 bits; a setting of 5 counts as 2 and asks for 32.
    int z = g_run.zDepth < 0 ? 0 : g_run.zDepth > 2 ? 2 : g_run.zDepth;
    return (z + 2) * 8;
}
// The console drops lines until the window has its context; this one must not get lost.
void ReportDisplayModeError() {
    if (s_main.hasContext)
        ConsolePrintf("ChangeDisplaySettings error!");
    else
        LogPrintf("ChangeDisplaySettings error!");
}
} // namespace

bool MainWindowHasContext() {
    return s_main.hasContext;
}
bool MainWindowKnown() {
    return s_main.known;
}
WinId MainWindowId() {
    return s_main.window;
}
// Has no effect before CreateMainWindow has succeeded, since the window is then still 0.
void SetMainWindowKnown() {
    s_main.known = s_main.window != 0;
}

// Needs a live window. The request must precede context creation to have any influence, and the
// result is read back afterwards because the platform may grant other depths than those asked for.
int SetupPixelFormat(WinId window) {
    LogPrintf("  SetupPixelFormat . . .");
    WinPixelFormat want;
    want.colorBits = RequestedColorBits();
    want.depthBits = RequestedDepthBits();
    want.alphaBits = 0;
    want.stencilBits = 0;
    want.doubleBuffer = true;
    WinRequestPixelFormat(want);
    // Choosing the closest format and creating the context are one step here.
    if (!WinCreateGLContext(window)) {
        LogPrintf("Error: ChoosePixelFormat failed");
        return 0;
    }
    LogPrintf("    Selected cColorBits = %d, cDepthBits = %d", want.colorBits, want.depthBits);
    WinPixelFormat got;
    if (!WinDescribeGLContext(&got)) {
        LogPrintf("DescribePixelFormat error");
        return 0;
    }
    LogPrintf("    Using    cColorBits = %d, cDepthBits = %d", got.colorBits, got.depthBits);
    return 1;
}

WinId CreateMainWindow(const char* title, int x, int y, int width, int height, bool popup) {
    if (!WinInitVideo()) {
        LogPrintf("Error: RegisterClassEx");
        return 0;
    }
    WinPixelFormat want;
    want.colorBits = RequestedColorBits();
    want.depthBits = RequestedDepthBits();
    WinRequestPixelFormat(want);
    WinId window = WinCreateWindow(title, x, y, width, height, popup, popup);
    if (!window) {
        LogPrintf("Error: CreateWindowEx");
        return 0;
    }
    // What the window-creation message did: remember the handle, pixel format, context.
    s_main.window = window;
    WinSetSignalTarget(window);
    if (!SetupPixelFormat(window)) {
        LogPrintf("SetupPixelFormat failed");
        WinPostQuitMessage();
        return window;
    }
    if (!WinHasGLContext(window)) {
        LogPrintf("wglCreateContext failed");
        WinPostQuitMessage();
        return window;
    }
    s_main.hasContext = true;
    // The vendor-extension emulation must see the context before anything else touches GL.
    GlEmulationInstall();
    SeedRandomNumbers();
    int w = 0, h = 0;
    WinGetClientSize(window, &w, &h);
    if (w > 0 && h > 0) {
        g_windowWidth = w;
        g_windowHeight = h;
    }
    return window;
}

// A zero means "keep what is there", and width and height count only as a pair: (0, 0, 16) changes
// just the colour depth, while (800, 0, 0) changes nothing. Failures are reported in the log or
// console, not in the result.
int SetDisplayMode(int width, int height, int bitsPerPixel) {
    if (width == 0 && height == 0 && bitsPerPixel == 0) {
        WinRestoreDisplayMode();
        return 0;
    }
    WinDisplayMode current;
    if (!WinGetCurrentMode(&current)) {
        ReportDisplayModeError();
        return 0;
    }
    // Starts as a copy of the current mode, so whatever isn't asked for stays as it is.
    WinDisplayMode wanted = current;
    bool marked = false;
    if (width != 0 && height != 0 && (width != current.width || height != current.height)) {
        wanted.width = width;
        wanted.height = height;
        marked = true;
    }
    if (bitsPerPixel != 0 && bitsPerPixel != current.bitsPerPixel) {
        wanted.bitsPerPixel = bitsPerPixel;
        marked = true;
    }
    // Skips the switch when the display already matches the request.
    if (!marked) return 0;
    if (!WinChangeDisplayMode(wanted)) {
        // Goes back to the desktop mode before reporting, so a failed change doesn't leave the
        // display half switched.
        WinRestoreDisplayMode();
        ReportDisplayModeError();
    }
    return 0;
}

void ReleaseGLContext() {
    // Depends on the window rather than on hasContext, so it also runs when creation stopped after
    // the context was made.
    if (s_main.window) WinReleaseGLContext(s_main.window);
    s_main.hasContext = false;
}

void HandleMainWindowMessage(const WinMessage& m) {
    switch (m.type) {
    case WinMessageType::Size:
        g_windowWidth = m.a;
        g_windowHeight = m.b;
        if (s_main.hasContext) glViewport(0, 0, g_windowWidth, g_windowHeight);
        break;
    case WinMessageType::Activate:
        g_windowActive = m.a != 0 ? 1 : 0;
        break;
    case WinMessageType::Close:
        // The editor asks before unsaved work is lost; Cancel keeps the window.
        if (!g_run.editorMode || EditorMayQuit()) WinPostQuitMessage();
        break;
    case WinMessageType::KeyDown:
        OnKeyDown(m.a, m.b);
        break;
    case WinMessageType::Char:
        OnChar(m.a);
        break;
    case WinMessageType::MouseButton:
        OnMouseButton(m.a, m.b != 0, m.x, m.y);
        break;
    default:
        break;
    }
}

void SwapMainWindow() {
    if (s_main.window) WinSwapBuffers(s_main.window);
}

// The context goes before the window it belongs to. Clearing the id makes a second call harmless
// and turns later swaps into no-ops.
void DestroyMainWindow() {
    ReleaseGLContext();
    if (s_main.window) WinDestroyWindow(s_main.window);
    s_main.window = 0;
    s_main.known = false;
}
