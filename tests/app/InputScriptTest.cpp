// The scripted-input text: lines refused with their number and reason, and the actions of good lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/InputScriptParser.h"

namespace {

// Runs short scripts through ParseInputScript and compares the outcome with what is expected.
// Parse passes the text with its exact size and bundles the result, line number, reason and
// actions into one Parsed, so a test can look at whichever part it needs. Refused scripts are
// judged by the line number and a fragment of the reason, accepted ones by the order and values of
// their actions. One case calls the parser directly because it needs a size smaller than the text.
struct Parsed {
    bool ok;
    int line;
    std::string why;
    std::vector<ScriptAction> actions;
};

Parsed Parse(const std::string& text) {
    Parsed p{};
    p.ok = ParseInputScript(text.data(), text.size(), &p.actions, &p.line, &p.why);
    return p;
}

TEST(InputScript, BadLinesAreRefusedWithTheirNumberAndReason) {
    struct Case {
        const char* line;
        const char* reasonPart;
    };
    // The second field is only a fragment of the reason, so the wording around it may change
    // freely. Numbers must be whole decimal words in range: "2.5", "0x10" and "5 frames" fail, and
    // so does a count too long for 64 bits instead of wrapping to a small one.
    const Case cases[] = {
        {"jump 3", "unknown"},
        {"window", "title"},
        {"dialog", "title"},
        {"window   \t", "title"},
        {"wait", "frame count"},
        {"wait -1", "frame count"},
        {"wait 1000001", "frame count"},
        {"wait 99999999999999999999", "frame count"},
        {"wait 5 frames", "frame count"},
        {"wait 2.5", "frame count"},
        {"wait 0x10", "frame count"},
        {"move 10", "move"},
        {"move 10 y", "move"},
        {"move 40000 0", "move"},
        {"move 0 -2147483648", "move"},
        {"click 1 2 middle", "click"},
        {"click 1 2 right twice", "click"},
        {"drag 0 0 10", "drag"},
        {"drag -2147483648 0 2147483647 0", "drag"},
        {"down left", "right"},
        {"up 3", "right"},
        {"key", "key name"},
        {"key NoSuchKey", "key name"},
        {"text", "bytes"},
        {"text 0123456789012345678901234567890123", "bytes"},
        {"wheel", "notch"},
        {"wheel 101", "notch"},
        {"close now", "close"},
    };
    for (const Case& c : cases) {
        // The bad line comes after a good one, so its number must be counted right.
        const Parsed p = Parse(std::string("wait 1\n") + c.line + "\nclose\n");
        EXPECT_FALSE(p.ok) << c.line;
        EXPECT_EQ(p.line, 2) << c.line;
        EXPECT_NE(p.why.find(c.reasonPart), std::string::npos) << c.line << ": " << p.why;
    }
}

TEST(InputScript, GoodLinesGiveTheirActions) {
    const Parsed p = Parse("# a comment line\r\n"
                           "window Way point properties  \r\n"
                           "wait 0 # trailing comment\r\n"
                           "click -5 7 right\n"
                           "drag -32767 0 32767 100\n"
                           "wheel -3\n"
                           "key Return\n"
                           "text  3 abc\n"
                           "\n"
                           "close");
    ASSERT_TRUE(p.ok) << p.line << ": " << p.why;
    const std::vector<ScriptAct> kinds = {
        ScriptAct::Window, ScriptAct::Wait,  ScriptAct::Move,    ScriptAct::Down,  ScriptAct::Up,
        ScriptAct::Move,   ScriptAct::Down,  ScriptAct::Move,    ScriptAct::Move,  ScriptAct::Move,
        ScriptAct::Move,   ScriptAct::Move,  ScriptAct::Move,    ScriptAct::Move,  ScriptAct::Move,
        ScriptAct::Up,     ScriptAct::Wheel, ScriptAct::KeyDown, ScriptAct::KeyUp, ScriptAct::Text,
        ScriptAct::Close};
    // Stops here on a wrong count, because the checks below index the list directly.
    ASSERT_EQ(p.actions.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(p.actions[i].act, kinds[i]) << i;
    EXPECT_EQ(p.actions[0].text, "Way point properties"); // no '\r', no trailing blanks
    EXPECT_EQ(p.actions[2].x, -5);
    EXPECT_EQ(p.actions[3].x, 3); // the right button
    // The drag's steps run from end to end without overflowing.
    EXPECT_EQ(p.actions[6].x, 1);
    // The drag is a move to the start, a press, eight moves and a release, at indexes 5 to 15. The
    // way is 32767 + 32767 = 65534, an eighth of it is 8191 in whole numbers, so the first step
    // lands on -24576.
    EXPECT_EQ(p.actions[7].x, -32767 + 65534 / 8);
    EXPECT_EQ(p.actions[14].x, 32767);
    EXPECT_EQ(p.actions[14].y, 100);
    EXPECT_EQ(p.actions[16].x, -3);
    // One key line gives a press at index 17 and a release at 18.
    EXPECT_EQ(p.actions[17].text, "Return");
    EXPECT_EQ(p.actions[19].text, "3 abc");
}

TEST(InputScript, EmptyAndUnterminatedTextsAreRead) {
    EXPECT_TRUE(Parse("").ok);
    const std::string noEnd = "wait 3";
    EXPECT_EQ(Parse(noEnd).actions.size(), 1u);
    // Bytes after the given size are not read.
    std::vector<ScriptAction> actions;
    int line = 0;
    std::string why;
    // The size 7 covers "wait 3" and its line end, so the unknown word behind it must not cause a
    // refusal.
    EXPECT_TRUE(ParseInputScript("wait 3\nbogus", 7, &actions, &line, &why));
    EXPECT_EQ(actions.size(), 1u);
}

} // namespace
