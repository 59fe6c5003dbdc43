// The window layer: placements, the message queue, keys, display modes, dialogs, the cursor.
#include <gtest/gtest.h>
#include <SDL.h>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "app/Application.h"
#include "platform/window/Placement.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

namespace {

TEST(Placement, RecordIs44LittleEndianBytes) {
    WindowPlacement p;
    p.flags = 2;
    p.left = -10;
    p.top = 20;
    p.right = 300;
    p.bottom = 0x01020304;
    unsigned char bytes[kPlacementBytes];
    EncodePlacement(p, bytes);
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[28], 0xF6); // -10
    EXPECT_EQ(bytes[31], 0xFF);
    EXPECT_EQ(bytes[40], 0x04);
    EXPECT_EQ(bytes[43], 0x01);
    WindowPlacement q;
    p.bottom = 400;
    EncodePlacement(p, bytes);
    ASSERT_TRUE(DecodePlacement(bytes, &q));
    EXPECT_EQ(q.left, -10);
    EXPECT_EQ(q.bottom, 400);
    EXPECT_EQ(q.flags, 2);
}

TEST(Placement, BadRecordsAreRefused) {
    struct Case {
        const char* name;
        void (*spoil)(WindowPlacement&);
    };
    const Case cases[] = {
        {"length", [](WindowPlacement& p) { p.length = 40; }},
        {"empty", [](WindowPlacement& p) { p.right = p.left; }},
        {"inverted", [](WindowPlacement& p) { p.bottom = p.top - 5; }},
        {"far away", [](WindowPlacement& p) { p.right = 1 << 30; }},
    };
    for (const Case& c : cases) {
        WindowPlacement p;
        p.left = 0, p.top = 0, p.right = 100, p.bottom = 100;
        c.spoil(p);
        unsigned char bytes[kPlacementBytes];
        EncodePlacement(p, bytes);
        WindowPlacement out;
        out.left = 77;
        EXPECT_FALSE(DecodePlacement(bytes, &out)) << c.name;
        EXPECT_EQ(out.left, 77) << c.name;
    }
}

TEST(Placement, Files) {
    TempDir dir;
    WindowPlacement p, q;
    EXPECT_FALSE(ReadPlacementFile("wpos\\main_wnd", &q)); // missing
    dir.Write("wpos/main_wnd", std::string(43, '\0'));     // short
    EXPECT_FALSE(ReadPlacementFile("wpos\\main_wnd", &q));
    p.left = 5, p.top = 6, p.right = 105, p.bottom = 206;
    ASSERT_TRUE(WritePlacementFile("wpos\\main_wnd", p));
    EXPECT_EQ(dir.Read("wpos/main_wnd").size(), kPlacementBytes);
    ASSERT_TRUE(ReadPlacementFile("WPOS\\Main_Wnd", &q));
    EXPECT_EQ(q.top, 6);
    EXPECT_EQ(q.bottom, 206);
}

TEST(MessageQueue, QuitAndCommands) {
    const WinId a = 0x7001, b = 0x7002;
    WinPostCommand(a, 1051);
    EXPECT_TRUE(WinPeekMessage(a));
    EXPECT_FALSE(WinPeekMessage(b));
    WinMessage m;
    ASSERT_TRUE(WinGetMessage(a, &m));
    EXPECT_EQ(m.type, WinMessageType::Command);
    EXPECT_EQ(m.a, 1051);
    EXPECT_FALSE(WinPeekMessage(a));
    // The quit message is pending for every window and fetched once.
    WinPostQuitMessage();
    EXPECT_TRUE(WinPeekMessage(b));
    EXPECT_FALSE(WinGetMessage(a, &m));
    EXPECT_EQ(m.type, WinMessageType::Quit);
    EXPECT_FALSE(WinPeekMessage(a));
}

// Between two frames at most 50 messages are handled; the rest wait; quit ends the loop.
TEST(MessageQueue, FiftyMessagesPerFrame) {
    const WinId w = 0x7003;
    for (int i = 0; i < 60; ++i) WinPostCommand(w, i);
    EXPECT_EQ(DispatchPendingMessages(w), 50);
    EXPECT_EQ(DispatchPendingMessages(w), 10);
    EXPECT_EQ(DispatchPendingMessages(w), 0);
    WinPostCommand(w, 1);
    WinPostQuitMessage();
    EXPECT_EQ(DispatchPendingMessages(w), -1);
    WinMessage m;
    while (WinGetMessage(w, &m)) {
    }
}

TEST(Keys, VirtualKeyCodes) {
    struct Case {
        int sdl, vk;
    };
    const Case cases[] = {{'a', 'A'},          {'z', 'Z'},          {'7', '7'},
                          {SDLK_F1, 0x70},     {SDLK_F2, VK_F2},    {SDLK_F12, 0x7B},
                          {SDLK_ESCAPE, 0x1B}, {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22},
                          {SDLK_DELETE, 0x2E}, {SDLK_LEFT, 0x25},   {SDLK_RSHIFT, 0x10},
                          {SDLK_CAPSLOCK, 0}};
    // The names the key handler uses are the Windows values.
    EXPECT_EQ(VK_ESCAPE, 0x1B);
    EXPECT_EQ(VK_NEXT, 0x22);
    EXPECT_EQ(VK_F1 + 11, VK_F12);
    for (const Case& c : cases) EXPECT_EQ(WinVirtualKeyFromSdl(c.sdl), c.vk) << c.sdl;
}

} // namespace

#include "app/MainWindow.h"

namespace {
// Asking for the mode the display already has changes nothing; an impossible mode falls back to
// the desktop; (0, 0, 0) restores it.
TEST(DisplayMode, Switching) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(WinInitVideo());
    WinDisplayMode desktop, now;
    ASSERT_TRUE(WinGetDesktopMode(&desktop));
    ASSERT_GT(desktop.width, 0);
    EXPECT_EQ(SetDisplayMode(desktop.width, desktop.height, desktop.bitsPerPixel), 0);
    ASSERT_TRUE(WinGetCurrentMode(&now));
    EXPECT_EQ(now.width, desktop.width);
    EXPECT_EQ(now.height, desktop.height);
    SetDisplayMode(12345, 7, 32);
    ASSERT_TRUE(WinGetCurrentMode(&now));
    EXPECT_EQ(now.width, desktop.width);
    EXPECT_EQ(now.height, desktop.height);
    SetDisplayMode(0, 0, 0);
    ASSERT_TRUE(WinGetCurrentMode(&now));
    EXPECT_EQ(now.width, desktop.width);
}

// The offscreen driver rasterises a frame while the next is built: the frame must not be
// split by the flushes that pay only where the swap waits.
TEST(Present, OffscreenSwapDoesNotWaitForTheFrame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(WinInitVideo());
    EXPECT_FALSE(WinSwapWaitsForFrame());
}
} // namespace

#include "platform/ui/Ui.h"

namespace {
// A modal dialog during the run leaves the main window its context, current again afterwards.
TEST(Ui, ModalDialogGivesTheContextBack) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(WinInitVideo());
    WinId main = WinCreateWindow("main", 0, 0, 64, 64, false, false);
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(WinCreateGLContext(main));
    ASSERT_TRUE(UiAttach(main));
    int frames = 0;
    int result = UiRunModal(
        "dialog", 200, 100, [](void* user) { return ++*static_cast<int*>(user) < 3 ? kUiContinue : kUiOk; },
        &frames);
    EXPECT_EQ(result, kUiOk);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(WinCurrentGLWindow(), main);
    EXPECT_TRUE(WinHasGLContext(main));
    EXPECT_TRUE(UiAttached());
    UiBeginFrame(); // the main window's UI still works
    UiEndFrame();
    // A tool window draws with its own context and UI, and hands both back as well.
    WinId tool = WinCreateWindow("tool", 80, 0, 120, 90, false, false);
    ASSERT_TRUE(UiCreateToolHost(tool));
    EXPECT_EQ(WinCurrentGLWindow(), main);
    int drawn = 0;
    EXPECT_TRUE(UiDrawToolWindow(
        tool, [](void* user) { ++*static_cast<int*>(user); }, &drawn));
    EXPECT_TRUE(UiDrawToolWindow(
        tool, [](void* user) { ++*static_cast<int*>(user); }, &drawn));
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(WinCurrentGLWindow(), main);
    UiBeginFrame();
    UiEndFrame();
    UiDestroyToolHost(tool);
    EXPECT_FALSE(UiDrawToolWindow(
        tool, [](void*) {}, nullptr));
    EXPECT_EQ(WinCurrentGLWindow(), main);
    WinDestroyWindow(tool);
    UiDetach();
    WinDestroyWindow(main);
    EXPECT_EQ(WinCurrentGLWindow(), 0u);
}

// A 2 x 2 Windows bitmap of 32 bits a pixel, the form of the island's application icon.
std::string IconBmp() {
    std::string b(54 + 16, '\0');
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 2, 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 32, 2);
    put(34, 16, 4);
    for (size_t p = 54; p < b.size(); p += 4) put(p, 0xff2080c0u, 4);
    return b;
}

// The dialogs carry the icon they are given; a missing or damaged file leaves them without.
TEST(Ui, DialogsCarryTheIconTheyAreGiven) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(WinInitVideo());
    TempDir dir;
    dir.Write("Data/Textures/ui/icon.bmp", IconBmp());
    dir.Write("damaged.bmp", IconBmp().substr(0, 30));
    dir.Write("text.bmp", "not a bitmap at all");
    const struct {
        const char* path;
        bool icon;
    } cases[] = {
        {"Data\\Textures\\ui\\icon.bmp", true},
        {"data\\textures\\UI\\icon.bmp", true},
        {"missing.bmp", false},
        {"damaged.bmp", false},
        {"text.bmp", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "none");
        UiSetDialogIcon(c.path);
        int icon = -1;
        const int result = UiRunModal(
            "dialog", 200, 100,
            [](void* user) {
                *static_cast<int*>(user) = WinHasIcon(WinNewestWindow()) ? 1 : 0;
                return kUiOk;
            },
            &icon);
        EXPECT_EQ(result, kUiOk);
        EXPECT_EQ(icon, c.icon ? 1 : 0);
    }
    UiSetDialogIcon(nullptr);
}

// SIGTERM while a message box waits for its OK (the benchmark summary at the end) closes the
// box, and the close request is still there for the main loop.
TEST(Ui, MessageBoxEndsOnACloseSignal) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(WinInitVideo());
    WinId main = WinCreateWindow("main", 0, 0, 64, 64, false, false);
    WinSetSignalTarget(main);
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        raise(SIGTERM);
    });
    UiMessageBox("Amber Reach", "Average FPS: 60.00\nMin FPS: 50\nMax FPS: 70\n", WinBoxKind::Information);
    signaller.join();
    WinMessage m;
    EXPECT_TRUE(WinGetMessage(main, &m));
    EXPECT_EQ(m.type, WinMessageType::Close);
    // Once asked to close, no later box waits either.
    UiMessageBox("Amber Reach", "Warning", WinBoxKind::Warning);
    WinForgetCloseSignals();
    WinSetSignalTarget(0);
    WinDestroyWindow(main);
}

// Enter answers a message box as its OK button does; J, which sits at Enter's key index, does
// not. Should Enter not be taken, a close signal ends the box and the test fails.
TEST(Ui, MessageBoxEndsOnEnterAndNotOnJ) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(WinInitVideo());
    WinId main = WinCreateWindow("main", 0, 0, 64, 64, false, false);
    WinSetSignalTarget(main);
    std::atomic<bool> answered{false}, enterSent{false}, signalled{false};
    std::thread presser([&] {
        auto press = [](SDL_Scancode code, SDL_Keycode sym) {
            for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                SDL_Event e{};
                e.type = type;
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.scancode = code;
                e.key.keysym.sym = sym;
                SDL_PushEvent(&e);
            }
        };
        press(SDL_SCANCODE_J, SDLK_j);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (answered) return;
        enterSent = true;
        press(SDL_SCANCODE_RETURN, SDLK_RETURN);
        for (int i = 0; i < 100 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (!answered) {
            signalled = true;
            raise(SIGTERM);
        }
    });
    UiMessageBox("Amber Reach", "Press Enter", WinBoxKind::Information);
    answered = true;
    presser.join();
    EXPECT_TRUE(enterSent) << "the box ended on J";
    EXPECT_FALSE(signalled) << "Enter did not answer the box";
    WinForgetCloseSignals();
    WinMessage m;
    while (WinGetMessage(main, &m)) {
    }
    WinSetSignalTarget(0);
    WinDestroyWindow(main);
}
} // namespace

// While hidden the cursor belongs to the program: it stays where it was put and moves only by
// the mouse's motion, also on a driver that cannot warp the real cursor (the offscreen one).
TEST(Cursor, HiddenCursorIsMovedOnlyByMotionAndWarps) {
    ASSERT_TRUE(WinInitVideo());
    WinShowCursor(false);
    WinSetCursorPos(320, 240);
    int x = 0, y = 0;
    WinGetCursorPos(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 7;
    motion.motion.yrel = -3;
    SDL_PushEvent(&motion);
    WinPeekMessage(0); // takes the pending events in
    WinGetCursorPos(&x, &y);
    EXPECT_EQ(x, 327);
    EXPECT_EQ(y, 237);
    WinShowCursor(true);
}
