// Plays scripted mouse and keyboard actions into SDL's event queue, one per presented frame.
#include "platform/window/InputScript.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Log.h"

namespace {

enum class Act { Window, Wait, Move, Down, Up, KeyDown, KeyUp, Text, Close };

struct Action {
    Act act;
    int x = 0, y = 0; // Move: position; Down/Up: 1 left, 3 right (in x); Wait: count (in x)
    std::string text; // Window: title; Key*: key name; Text: characters
};

struct ScriptState {
    std::deque<Action> actions;
    WinId target = 0;
    int waited = 0;
    int pointerX = 0, pointerY = 0;
};
ScriptState s_script;

bool ParseLine(const std::string& raw, std::deque<Action>& out) {
    std::string line = raw.substr(0, raw.find('#'));
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb)) return true;
    auto rest = [&] {
        std::string r;
        std::getline(in, r);
        size_t b = r.find_first_not_of(" \t");
        return b == std::string::npos ? std::string() : r.substr(b);
    };
    auto button = [&] {
        std::string b;
        in >> b;
        return b == "right" ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    };
    int x1, y1, x2, y2;
    if (verb == "window") {
        out.push_back({Act::Window, 0, 0, rest()});
        return !out.back().text.empty();
    }
    if (verb == "wait") return (in >> x1) && x1 >= 0 && (out.push_back({Act::Wait, x1, 0, {}}), true);
    if (verb == "move") return (in >> x1 >> y1) && (out.push_back({Act::Move, x1, y1, {}}), true);
    if (verb == "down" || verb == "up") {
        out.push_back({verb == "down" ? Act::Down : Act::Up, button(), 0, {}});
        return true;
    }
    if (verb == "click") {
        if (!(in >> x1 >> y1)) return false;
        const int b = button();
        out.push_back({Act::Move, x1, y1, {}});
        out.push_back({Act::Down, b, 0, {}});
        out.push_back({Act::Up, b, 0, {}});
        return true;
    }
    if (verb == "drag") {
        if (!(in >> x1 >> y1 >> x2 >> y2)) return false;
        out.push_back({Act::Move, x1, y1, {}});
        out.push_back({Act::Down, SDL_BUTTON_LEFT, 0, {}});
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i)
            out.push_back({Act::Move, x1 + (x2 - x1) * i / kSteps, y1 + (y2 - y1) * i / kSteps, {}});
        out.push_back({Act::Up, SDL_BUTTON_LEFT, 0, {}});
        return true;
    }
    if (verb == "key") {
        std::string name = rest();
        if (SDL_GetKeyFromName(name.c_str()) == SDLK_UNKNOWN) return false;
        out.push_back({Act::KeyDown, 0, 0, name});
        out.push_back({Act::KeyUp, 0, 0, name});
        return true;
    }
    if (verb == "text") {
        std::string t = rest();
        if (t.empty() || t.size() >= SDL_TEXTINPUTEVENT_TEXT_SIZE) return false;
        out.push_back({Act::Text, 0, 0, t});
        return true;
    }
    if (verb == "close") {
        out.push_back({Act::Close, 0, 0, {}});
        return true;
    }
    return false;
}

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

void PushKey(Uint32 type, const std::string& name) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = s_script.target;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    SDL_PushEvent(&e);
}

void Perform(const Action& a) {
    SDL_Event e{};
    switch (a.act) {
    case Act::Move:
        s_script.pointerX = a.x;
        s_script.pointerY = a.y;
        PushMouse(SDL_MOUSEMOTION, 0);
        break;
    case Act::Down:
        PushMouse(SDL_MOUSEBUTTONDOWN, a.x);
        break;
    case Act::Up:
        PushMouse(SDL_MOUSEBUTTONUP, a.x);
        break;
    case Act::KeyDown:
        PushKey(SDL_KEYDOWN, a.text);
        break;
    case Act::KeyUp:
        PushKey(SDL_KEYUP, a.text);
        break;
    case Act::Text:
        e.type = SDL_TEXTINPUT;
        e.text.windowID = s_script.target;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", a.text.c_str());
        SDL_PushEvent(&e);
        break;
    case Act::Close:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = s_script.target;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        break;
    case Act::Window:
    case Act::Wait:
        break;
    }
}

} // namespace

bool InputScriptLoadText(const char* text) {
    std::deque<Action> actions;
    std::istringstream in(text ? text : "");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (!ParseLine(line, actions)) {
            ConsolePrintf("Error: input script line %d not understood", number);
            return false;
        }
    s_script = ScriptState{};
    s_script.actions = std::move(actions);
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
        Action& a = s_script.actions.front();
        if (a.act == Act::Window) {
            // The window may come and go (a modal dialog); it is looked up when it is needed.
            WinId found = WinFindWindow(a.text.c_str());
            if (!found) return;
            s_script.target = found;
            s_script.waited = 0;
            s_script.actions.pop_front();
            continue;
        }
        if (window != s_script.target) return;
        if (a.act == Act::Wait) {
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
