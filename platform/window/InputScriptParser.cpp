// Parses the scripted-input text into mouse, key and window actions, with the reason a line is refused.
#include "platform/window/InputScriptParser.h"

#include <SDL.h>
#include <strings.h>

#include <sstream>

namespace {

// The words of one line after its verb.
class Words {
  public:
    // The readers below all take from this one stream, so they must be called in the order the
    // words stand on the line, Verb first.
    explicit Words(const std::string& line) : in_(line) {}
    bool Verb(std::string* verb) { return bool(in_ >> *verb); }
    // A whole number within -limit .. limit (no fraction, no trailing letters).
    bool Number(int low, int high, int* out) {
        std::string word;
        if (!(in_ >> word)) return false;
        size_t used = 0;
        long long v = 0;
        for (char c : word.substr(word[0] == '-' ? 1 : 0)) {
            // The eleventh digit is refused, leading zeros included, so v stays far inside long
            // long and the range check below sees the true value. A leading "+" is refused too.
            if (c < '0' || c > '9' || ++used > 10) return false;
            v = v * 10 + (c - '0');
        }
        // Catches a lone "-", which passes the loop without a single digit.
        if (used == 0) return false;
        if (word[0] == '-') v = -v;
        if (v < low || v > high) return false;
        *out = int(v);
        return true;
    }
    // An optional "right"; anything else is refused.
    bool Button(int* button) {
        std::string word;
        *button = SDL_BUTTON_LEFT;
        // No word left means the left button; the word "left" itself is refused.
        if (!(in_ >> word)) return true;
        if (word != "right") return false;
        *button = SDL_BUTTON_RIGHT;
        return true;
    }
    // The rest of the line without its leading and trailing blanks.
    std::string Rest() {
        std::string r;
        std::getline(in_, r);
        const size_t b = r.find_first_not_of(" \t");
        if (b == std::string::npos) return {};
        return r.substr(b, r.find_last_not_of(" \t") - b + 1);
    }
    // Takes a word off the stream to find out, so it has to be the last check on a line.
    bool AtEnd() {
        std::string extra;
        return !(in_ >> extra);
    }

  private:
    std::istringstream in_;
};

bool Point(Words& w, int* x, int* y) {
    return w.Number(-kScriptCoordinateLimit, kScriptCoordinateLimit, x) &&
           w.Number(-kScriptCoordinateLimit, kScriptCoordinateLimit, y);
}

// One line's actions appended to out; null when understood, otherwise the reason.
const char* ParseLine(std::string line, std::vector<ScriptAction>& out) {
    // The cut comes before any verb is read, so a title or text cannot contain "#" either.
    line = line.substr(0, line.find('#'));
    // Rest strips only spaces and tabs, so the carriage return of a CRLF file would otherwise end
    // up in a title, text or key name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Words w(line);
    std::string verb;
    // Blank and comment-only lines count as understood and add nothing.
    if (!w.Verb(&verb)) return nullptr;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, b = 0;
    if (verb == "window" || verb == "dialog") {
        const std::string title = w.Rest();
        if (title.empty()) return "window / dialog needs a title";
        out.push_back({verb == "window" ? ScriptAct::Window : ScriptAct::Dialog, 0, 0, title});
    } else if (verb == "wait" || verb == "wheel") {
        const bool wait = verb == "wait";
        // "wheel 0" is accepted: it sends no event when played but still uses up a frame.
        if (!(wait ? w.Number(0, kScriptWaitLimit, &x1) : w.Number(-100, 100, &x1)) || !w.AtEnd())
            return wait ? "wait needs a frame count 0 .. 1000000" : "wheel needs a notch count -100 .. 100";
        out.push_back({wait ? ScriptAct::Wait : ScriptAct::Wheel, x1, 0, {}});
    } else if (verb == "move") {
        if (!Point(w, &x1, &y1) || !w.AtEnd()) return "move needs X Y within -32767 .. 32767";
        out.push_back({ScriptAct::Move, x1, y1, {}});
    } else if (verb == "down" || verb == "up") {
        if (!w.Button(&b) || !w.AtEnd()) return "down / up take only \"right\"";
        out.push_back({verb == "down" ? ScriptAct::Down : ScriptAct::Up, b, 0, {}});
    } else if (verb == "click") {
        if (!Point(w, &x1, &y1) || !w.Button(&b) || !w.AtEnd())
            return "click needs X Y within -32767 .. 32767 and at most \"right\"";
        // The player performs one such action per presented frame of the target window, so the
        // move, press and release land in separate frames.
        out.push_back({ScriptAct::Move, x1, y1, {}});
        out.push_back({ScriptAct::Down, b, 0, {}});
        out.push_back({ScriptAct::Up, b, 0, {}});
    } else if (verb == "drag") {
        if (!Point(w, &x1, &y1) || !Point(w, &x2, &y2) || !w.AtEnd())
            return "drag needs X1 Y1 X2 Y2 within -32767 .. 32767";
        out.push_back({ScriptAct::Move, x1, y1, {}});
        out.push_back({ScriptAct::Down, SDL_BUTTON_LEFT, 0, {}});
        constexpr int kSteps = 8;
        // Multiplying before dividing keeps the steps even and makes the last one hit the end
        // point exactly: 0 to 100 gives 12, 25, 37, 50, 62, 75, 87, 100. At the coordinate limits
        // the product is 65534 * 8, well within int.
        for (int i = 1; i <= kSteps; ++i)
            out.push_back({ScriptAct::Move, x1 + (x2 - x1) * i / kSteps, y1 + (y2 - y1) * i / kSteps, {}});
        out.push_back({ScriptAct::Up, SDL_BUTTON_LEFT, 0, {}});
    } else if (verb == "key") {
        std::string name = w.Rest();
        // "Ctrl+" and "Shift+" in front hold those keys with it.
        int mods = 0;
        // Strips prefixes in either order and any letter case: "Ctrl+Shift+S" leaves "S" with both
        // bits set. The size checks leave a bare "Ctrl+" as the name, to be judged by the key
        // lookup.
        for (bool more = true; more;) {
            more = false;
            if (strncasecmp(name.c_str(), "Ctrl+", 5) == 0 && name.size() > 5) {
                mods |= kScriptModCtrl;
                name.erase(0, 5);
                more = true;
            } else if (strncasecmp(name.c_str(), "Shift+", 6) == 0 && name.size() > 6) {
                mods |= kScriptModShift;
                name.erase(0, 6);
                more = true;
            }
        }
        // The player looks the name up again when it builds the event, so an unknown one is
        // stopped here, while the line number can still be reported.
        if (SDL_GetKeyFromName(name.c_str()) == SDLK_UNKNOWN) return "key needs an SDL key name";
        out.push_back({ScriptAct::KeyDown, mods, 0, name});
        out.push_back({ScriptAct::KeyUp, mods, 0, name});
    } else if (verb == "text") {
        const std::string t = w.Rest();
        // The limit counts bytes, not characters, and leaves room for the terminator in SDL's
        // fixed event buffer, where the player would otherwise cut the text short.
        if (t.empty() || t.size() >= SDL_TEXTINPUTEVENT_TEXT_SIZE) return "text needs 1 .. 31 bytes";
        out.push_back({ScriptAct::Text, 0, 0, t});
    } else if (verb == "close") {
        if (!w.AtEnd()) return "close takes nothing";
        out.push_back({ScriptAct::Close, 0, 0, {}});
    } else {
        return "unknown action";
    }
    return nullptr;
}

} // namespace

bool ParseInputScript(const char* text, size_t size, std::vector<ScriptAction>* out, int* badLine,
                      std::string* why) {
    // Null text reads as an empty script, which succeeds with no actions.
    std::istringstream in(std::string(text ? text : "", text ? size : 0));
    std::string line;
    // Lines count from 1. On failure, out keeps the actions of the lines before the bad one, so a
    // caller must discard it; InputScriptLoadText parses into a local vector and leaves the
    // running script alone.
    for (int number = 1; std::getline(in, line); ++number)
        if (const char* reason = ParseLine(line, *out)) {
            *badLine = number;
            *why = reason;
            return false;
        }
    return true;
}
