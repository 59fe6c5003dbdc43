// Plays scripted mouse and keyboard actions into SDL's event queue, one per presented frame.
#include "platform/window/InputScript.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include "foundation/Log.h"
#include "platform/window/InputScriptParser.h"

namespace {

// Keeps a queue of scripted actions and plays it into SDL's event queue, paced by presented
// frames. Loading parses a text and replaces the whole state. The swap callback then works on the
// front of the queue: window and dialog actions choose the target, a wait counts the target's
// frames, and the rest become SDL events addressed to that target. An action leaves the queue only
// once it is done, so an unfinished one is tried again on a later frame.
struct ScriptState {
    std::deque<ScriptAction> actions;
    WinId target = 0;
    // Frames counted so far for the wait at the front of the queue; back to 0 when that wait ends
    // or a new target is chosen.
    int waited = 0;
    // Set by Move and reused by later button events, since Down and Up actions carry a button but
    // no position.
    int pointerX = 0, pointerY = 0;
    WinId newestWhenActed = 0; // the newest window when the last action was played
};
ScriptState s_script;

void PushMouse(Uint32 type, int button) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = s_script.target;
        e.motion.x = s_script.pointerX;
        e.motion.y = s_script.pointerY;
    } else {
        e.button.windowID = s_script.target;
        e.button.button = static_cast<Uint8>(button);
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = s_script.pointerX;
        e.button.y = s_script.pointerY;
    }
    SDL_PushEvent(&e);
}

void PushKey(Uint32 type, const std::string& name, int mods) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = s_script.target;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.key.keysym.mod =
        Uint16(((mods & kScriptModCtrl) ? KMOD_LCTRL : 0) | ((mods & kScriptModShift) ? KMOD_LSHIFT : 0));
    SDL_PushEvent(&e);
}

void Perform(const ScriptAction& a) {
    // A release belongs to its press: a dialog the press opened still counts as opened after it.
    if (a.act != ScriptAct::KeyUp) s_script.newestWhenActed = WinNewestWindow();
    SDL_Event e{};
    switch (a.act) {
    case ScriptAct::Move:
        s_script.pointerX = a.x;
        s_script.pointerY = a.y;
        PushMouse(SDL_MOUSEMOTION, 0);
        break;
    case ScriptAct::Down:
        PushMouse(SDL_MOUSEBUTTONDOWN, a.x);
        break;
    case ScriptAct::Up:
        PushMouse(SDL_MOUSEBUTTONUP, a.x);
        break;
    case ScriptAct::KeyDown:
        PushKey(SDL_KEYDOWN, a.text, a.x);
        break;
    case ScriptAct::KeyUp:
        PushKey(SDL_KEYUP, a.text, a.x);
        break;
    case ScriptAct::Wheel:
        // One event a notch, as a wheel sends them (some readers count events, not their size).
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = s_script.target;
        e.wheel.y = a.x > 0 ? 1 : -1;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        for (int notch = 0; notch < std::abs(a.x); ++notch) SDL_PushEvent(&e);
        break;
    case ScriptAct::Text:
        e.type = SDL_TEXTINPUT;
        e.text.windowID = s_script.target;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", a.text.c_str());
        SDL_PushEvent(&e);
        break;
    case ScriptAct::Close:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = s_script.target;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        break;
    case ScriptAct::Window:
    case ScriptAct::Dialog:
    case ScriptAct::Wait:
        break;
    }
}

} // namespace

bool InputScriptLoadText(const char* text) {
    std::vector<ScriptAction> actions;
    int line = 0;
    std::string why;
    // Parsing fills a local list, so a refused script leaves the one being played untouched. Null
    // text counts as an empty script and succeeds.
    if (!ParseInputScript(text, text ? std::strlen(text) : 0, &actions, &line, &why)) {
        ConsolePrintf("Error: input script line %d not understood: %s", line, why.c_str());
        return false;
    }
    s_script = ScriptState{};
    s_script.actions.assign(actions.begin(), actions.end());
    return true;
}

bool InputScriptLoad(const char* path) {
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) {
        ConsolePrintf("Error: cannot read input script %s", path ? path : "");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return InputScriptLoadText(text.str().c_str());
}

bool InputScriptActive() {
    return !s_script.actions.empty();
}

void InputScriptOnSwap(WinId window) {
    while (!s_script.actions.empty()) {
        ScriptAction& a = s_script.actions.front();
        if (a.act == ScriptAct::Window || a.act == ScriptAct::Dialog) {
            // The window may come and go (a modal dialog); it is looked up when it is needed.
            // Window ids only grow, so a dialog opened since the last action has a larger one.
            const WinId found = WinFindWindow(a.text.c_str());
            if (!found || (a.act == ScriptAct::Dialog && found <= s_script.newestWhenActed)) return;
            s_script.target = found;
            s_script.waited = 0;
            s_script.actions.pop_front();
            continue;
        }
        // A key's release may come with a newer window's frame: its press may have opened a
        // modal dialog, and its own window then presents no frame until the dialog is answered.
        if (window != s_script.target && !(a.act == ScriptAct::KeyUp && window > s_script.target)) return;
        if (a.act == ScriptAct::Wait) {
            if (s_script.waited++ < a.x) return;
            s_script.waited = 0;
            s_script.actions.pop_front();
            continue;
        }
        Perform(a);
        s_script.actions.pop_front();
        return;
    }
}
