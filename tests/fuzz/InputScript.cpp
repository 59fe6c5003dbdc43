// The scripted-input text under fuzzing: every action it yields stays within its bounds.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/InputScriptParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ScriptAction> actions;
    int line = 0;
    std::string why;
    const bool ok = ParseInputScript(reinterpret_cast<const char*>(data), size, &actions, &line, &why);
    // A failed parse must report a line counted from 1 and a reason.
    if (!ok && (line < 1 || why.empty())) __builtin_trap();
    // Actions are checked even when the parse failed, so those collected before the error must be
    // within bounds too.
    for (const ScriptAction& a : actions) {
        // The upper bound of x is the wait limit, not the coordinate limit that bounds y.
        const bool inside = a.x >= -kScriptCoordinateLimit && a.x <= kScriptWaitLimit &&
                            a.y >= -kScriptCoordinateLimit && a.y <= kScriptCoordinateLimit;
        // Text must hold 1 to 31 bytes.
        if (!inside || (a.act == ScriptAct::Text && (a.text.empty() || a.text.size() > 31)) ||
            (a.act == ScriptAct::Window && a.text.empty()))
            __builtin_trap();
    }
    return 0;
}
