#pragma once
// The windowing layer over SDL2: windows with their GL context, the one message queue the
// main loop drains between frames, display modes, cursor, key state by virtual key.
//
// Windows are named by their SDL window id (0 is none). Messages are those the program's
// handlers know: close request, size, activation, key down (Windows virtual-key codes),
// typed character, mouse buttons, and the quit message posted by WinPostQuitMessage.
#include <cstdint>

using WinId = uint32_t;

enum class WinMessageType {
    None,
    Quit,        // posted quit message; ends the main loop
    Close,       // close request from the user or SIGINT/SIGTERM
    Size,        // a = client width, b = client height
    Activate,    // a = 1 active, 0 inactive
    KeyDown,     // a = virtual-key code, b = the kWinMod... bits held with it
    Char,        // a = typed character (0..255); Escape, Enter, Backspace and Tab come as 27, 13, 8, 9
    MouseButton, // a = 1 left / 2 right, b = 1 down / 0 up; x, y the client position
    Command,     // a = command id posted with WinPostCommand
    Other,       // anything else for that window (repaint, motion, ...)
};

struct WinMessage {
    WinMessageType type = WinMessageType::None;
    WinId window = 0;
    int a = 0;
    int b = 0;
    int x = 0; // mouse messages: client coordinates of the pointer
    int y = 0;
};

// Starts SDL video (once; later calls return the first result). SIGINT and SIGTERM become a
// close request of the main window from here on.
bool WinInitVideo();
// True when nothing names a screen or a driver: no DISPLAY, no WAYLAND_DISPLAY, no
// SDL_VIDEODRIVER. Video then does not start at all.
bool WinNoDisplay();
// Why video could not start: "no display", or "the video driver NAME cannot start: " and SDL's
// reason; "" while it could.
const char* WinVideoFailure();
void WinShutdownVideo();
// True when there is no screen to show anything on (offscreen or dummy video driver, or no
// DISPLAY / WAYLAND_DISPLAY): message boxes then go to the standard streams and the log.
bool WinIsHeadless();
// True once SIGINT / SIGTERM asked the program to close. From then on no modal dialog waits
// for the user (the request itself stays queued for its target, so the shutdown goes on).
bool WinCloseSignalled();
// Forgets the close signals (tests that raise one).
void WinForgetCloseSignals();

// Creates a window whose client area is width x height at (x, y); `popup` gives a borderless
// window, `fullScreen` a full-screen one in the mode last set by WinChangeDisplayMode. Every
// window can take an OpenGL context: its pixel format is the one of WinRequestPixelFormat (or
// the nearest the driver accepts), the context itself comes from WinCreateGLContext.
// Hidden until WinShowWindow; 0 on failure.
WinId WinCreateWindow(const char* title, int x, int y, int width, int height, bool popup, bool fullScreen);
void WinDestroyWindow(WinId window);
bool WinIsWindow(WinId window);
void WinShowWindow(WinId window, bool show);
void WinSetWindowTitle(WinId window, const char* title);
// Gives the window the icon of a Windows bitmap file (the program's relative path); false, and
// the window keeps what it had, when the file is missing or not a bitmap.
bool WinSetWindowIcon(WinId window, const char* bmpPath);
bool WinHasIcon(WinId window);
// The newest existing window with exactly this title (0 when none).
WinId WinFindWindow(const char* title);
// The id of the window made last (0 before the first); ids are never reused.
WinId WinNewestWindow();
void WinGetClientSize(WinId window, int* width, int* height);
void WinGetWindowRect(WinId window, int* x, int* y, int* width, int* height);
// Positions are client positions. A hidden window is moved again when it is shown, once the
// window manager has framed it, so a stored position comes back exactly (no title-bar drift).
void WinSetWindowRect(WinId window, int x, int y, int width, int height);
// Frame sizes around the client area (caption height, one frame width); 0 for pop-up windows.
void WinFrameMetrics(int* captionHeight, int* frameWidth);
// The usable desktop area (full-screen client width and height).
void WinScreenSize(int* width, int* height);
// The usable desktop area with its origin (the desktop less panels and docks).
struct WinRect {
    int x = 0, y = 0, width = 640, height = 480;
};
WinRect WinWorkArea();
// Room kept above a window's client area for the title bar the window manager adds.
constexpr int kWinTitleRoom = 32;
constexpr int kWinFrameRoom = 4; // and for its border on the right and at the bottom
// Where a client area of w x h wanted at (x, y) stays inside the work area, title bar included:
// moved in from the edges it crosses; a window larger than the area keeps its top left corner in.
void WinFitInWorkArea(const WinRect& area, int w, int h, int* x, int* y);

// Pixel-format request and what the context really got.
struct WinPixelFormat {
    int colorBits = 32;
    int depthBits = 24;
    int alphaBits = 0;
    int stencilBits = 0;
    bool doubleBuffer = true;
};
// Sets the attributes the next window's context is created with (call before WinCreateWindow).
void WinRequestPixelFormat(const WinPixelFormat& want);
// Creates the OpenGL context of a window and makes it current; false on failure.
bool WinCreateGLContext(WinId window);
// What the current context was granted, read back from it.
bool WinDescribeGLContext(WinPixelFormat* got);
// Releases the window's context (made not current first when it is current).
void WinReleaseGLContext(WinId window);
// Makes the window's own context current again (after a modal dialog); false without one.
bool WinMakeCurrent(WinId window);
// The window whose context is current, 0 when none is.
WinId WinCurrentGLWindow();
bool WinHasGLContext(WinId window);
void WinSwapBuffers(WinId window);
// True when a swap waits for the frame's rasterisation and then presents it (a window on a
// display); false for the offscreen and dummy drivers, whose frames are rasterised while the
// next one is built (at most two in flight, see WinSwapBuffers) and before video starts.
bool WinSwapWaitsForFrame();
// Swap interval: 0 off, 1 vertical sync. False when the driver refuses.
bool WinSetSwapInterval(int interval);
// Opaque handles for the UI host (SDL_Window*, SDL_GLContext).
void* WinNativeWindow(WinId window);
void* WinNativeGLContext(WinId window);

// Message queue. Filter 0 takes messages of any window. The quit message and the signal
// close request are pending for every filter.
bool WinPeekMessage(WinId filter, WinMessage* out = nullptr);
// Removes the first pending message for the filter into out; false when it is the quit message
// (or when nothing is pending: out->type is None then).
bool WinGetMessage(WinId filter, WinMessage* out);
void WinPostQuitMessage();
// SIGINT/SIGTERM and the last window closing become a close request of this window.
void WinSetSignalTarget(WinId window);
void WinPostCommand(WinId window, int command);
// Raw SDL event observer (the UI host feeds ImGui from it); called for every event read.
using WinEventObserver = void (*)(const void* sdlEvent);
void WinSetEventObserver(WinEventObserver observer);

// Display modes: the desktop mode and a requested full-screen mode.
struct WinDisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};
bool WinGetDesktopMode(WinDisplayMode* mode);
bool WinGetCurrentMode(WinDisplayMode* mode);
// Changes the current mode (not persisted); false when no such mode exists.
bool WinChangeDisplayMode(const WinDisplayMode& mode);
// Back to the desktop's own mode.
void WinRestoreDisplayMode();

// Cursor in screen coordinates; visibility. While hidden, the cursor is captured: its position
// moves only by the mouse's motion and by WinSetCursorPos, whatever the video driver can do.
void WinGetCursorPos(int* x, int* y);
void WinSetCursorPos(int x, int y);
void WinShowCursor(bool show);
// The busy (wait) cursor on or off, for operations that hold up the windows.
void WinSetWaitCursor(bool wait);

// Key state by Windows virtual-key code: true while the key is held.
bool WinIsKeyDown(int virtualKey);
// Virtual-key code for an SDL keycode (0 when it has none); used by tests and the key state.
int WinVirtualKeyFromSdl(int sdlKeycode);

// Modifier bits of a key-down message.
constexpr int kWinModCtrl = 1, kWinModShift = 2;

// Virtual-key codes the program uses (Windows values).
constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
              VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
              VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
              VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F2 = 0x71, VK_F12 = 0x7B,
              VK_NUMPAD0 = 0x60, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_LBUTTON = 0x01, VK_RBUTTON = 0x02;
