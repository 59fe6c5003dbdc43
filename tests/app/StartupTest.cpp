// Start-up options, the level and settings checks, and the bounded result text.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include "app/Application.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/window/SystemServices.h"
#include "support/TempDir.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Checks what a start decides before the run begins: the words of the command line, whether
// skinning runs on the hardware, and whether the level and settings files allow a start at all.
// Most tests walk a table. The file cases build a folder in a TempDir, run CheckStartupFiles and
// compare its status and the last message box; developer mode and that box outlive a case, so both
// are cleared before the check. The last test covers the collected result text.
TEST(Startup, BenchCountFromTheCommandLine) {
    struct Case {
        const char* line;
        int count;
    };
    const Case cases[] = {
        {"", 0},
        {"nodialog", 0},
        {"bench=100", 100},
        {"nodialog bench=25", 25},
        {"bench=abc", 0},
        {"bench=", 0},
        {"xbench=7y", 7}, // found inside a longer word too
        {"bench=99999999999999", INT_MAX},
    };
    // Digits are read up to the first other character, so 7y gives 7; no digits give 0, and a
    // number too large for an int stops at INT_MAX.
    for (const Case& c : cases) EXPECT_EQ(ParseBenchCount(c.line), c.count) << c.line;
    EXPECT_EQ(ParseBenchCount(nullptr), 0);
}

TEST(Startup, HardwareSkinningNeedsBothCapabilitiesAndIsOnWithoutTheKey) {
    const struct {
        const char* ini; // nullptr: no engine.ini at all
        bool vertexPrograms, textureShaders, chosen;
    } cases[] = {
        {nullptr, true, true, true},
        {"m_demo_mode=0\r\n", true, true, true},
        {"anim_allow_hw_skinning=0\r\n", true, true, false},
        {"anim_allow_hw_skinning=1\r\n", true, true, true},
        {"anim_allow_hw_skinning=1\r\n", false, true, false},
        {"anim_allow_hw_skinning=1\r\n", true, false, false},
        {nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no file");
        // A new folder for each row, so a row without a file does not find the one written before
        // it.
        TempDir dir;
        if (c.ini) dir.Write("engine.ini", c.ini);
        // The key can only switch skinning off: with the value 1 and one capability missing the
        // answer is still false.
        EXPECT_EQ(HardwareSkinningChosen(c.vertexPrograms, c.textureShaders), c.chosen);
    }
}

TEST(Startup, Options) {
    const char* plain[] = {"bench=5"};
    // The words start at index 0; no program name comes first.
    StartOptions o = ParseStartOptions(1, plain);
    EXPECT_FALSE(o.noDialog);
    EXPECT_FALSE(o.help);
    const char* both[] = {"nodialog", "--help"};
    o = ParseStartOptions(2, both);
    EXPECT_TRUE(o.noDialog);
    EXPECT_TRUE(o.help);
    EXPECT_FALSE(o.passTimes);
    const char* measuring[] = {"bench=600", "passes"};
    EXPECT_TRUE(ParseStartOptions(2, measuring).passTimes);
    EXPECT_NE(std::string(StartOptionsHelp()).find("passes"), std::string::npos);
    EXPECT_NE(std::string(StartOptionsHelp()).find("nodialog"), std::string::npos);
    struct Case {
        const char* word;
        int demo, shot;
    };
    // -1 means no demo was asked for, and numbers out of range such as 5 fall back to it, whereas
    // x reads as 0 and so selects mode 0. A negative shot frame becomes 0.
    const Case cases[] = {{"demo=1", 1, 0},   {"demo=4", 4, 0},      {"demo=5", -1, 0},  {"demo=x", 0, 0},
                          {"demo=-1", -1, 0}, {"shot=240", -1, 240}, {"shot=-3", -1, 0}, {"shot=", -1, 0}};
    for (const Case& c : cases) {
        const char* words[] = {c.word};
        o = ParseStartOptions(1, words);
        EXPECT_EQ(o.demoMode, c.demo) << c.word;
        // Both fields are checked for each word, so a demo word that touched the shot frame would
        // show up.
        EXPECT_EQ(o.shotFrame, c.shot) << c.word;
    }
    // Only the first element spells out its type; the others are built as the same pair of text
    // and int.
    for (const auto& [word, frame] :
         {std::pair{"escape=90", 90}, {"escape=0", 0}, {"escape=-2", 0}, {"escape", 0}}) {
        const char* words[] = {word};
        EXPECT_EQ(ParseStartOptions(1, words).escapeFrame, frame) << word;
    }
}

// The checks before the dialog: what each situation reports and how the process ends.
struct FileCase {
    const char* name;
    const char* engineIni; // "shipped", "changed", "developer" or nullptr for none
    const char* cover;     // file to create under data\, or nullptr
    int status;
    // The beginning of the box's text; empty means that no box may appear.
    const char* box;
};

// Either cover file alone is enough, and its spelling does not matter. Developer mode skips the
// sum but not the search for level data.
const FileCase kFileCases[] = {
    {"ready", "shipped", "data/cover.ctc", kStartupOk, ""},
    {"compressed cover missing", "shipped", "data/cover.ctu", kStartupOk, ""},
    {"no level data", "shipped", nullptr, kStartupLevelDataMissing, "Level data not found"},
    {"no settings", nullptr, "data/cover.ctc", kStartupSettingsMissing, "Error: engine.ini not found"},
    {"changed settings", "changed", "data/cover.ctc", kStartupCorruptSettings, "Error: data corrupted"},
    {"developer skips the sum", "developer", "data/cover.ctc", kStartupOk, ""},
    {"developer without level data", "developer", nullptr, kStartupLevelDataMissing, "Level data not found"},
    {"folder spelling", "shipped", "Data/Cover.CTC", kStartupOk, ""},
};

class StartupFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(StartupFiles, Table) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1); // message boxes must not wait
    const FileCase& c = GetParam();
    TempDir dir;
    std::string ini = ShippedEngineIni();
    if (c.engineIni) {
        // "shipped" matches neither comparison below, so the file is written unchanged.
        std::string kind = c.engineIni;
        if (kind == "changed") ini = Replaced(ini, "pip_allow_VAR=1", "pip_allow_VAR=0");
        if (kind == "developer") ini = Replaced(ini, "debug_mode=0", "debug_mode=oryx");
        dir.Write("engine.ini", ini);
    }
    if (c.cover) dir.Write(c.cover, "cover");
    // Must come before IsDeveloperMode is asked below, or the answer from the previous row's file
    // could decide this one.
    ForgetDeveloperMode();
    WinClearLastMessageBox();
    EXPECT_EQ(CheckStartupFiles(IsDeveloperMode()), c.status);
    // The box begins with its own text; after it, the folder it looked in and what to do.
    const std::string box = WinLastMessageBox();
    EXPECT_EQ(box.substr(0, std::strlen(c.box)), c.box);
    // With an empty expected text the comparison above is true for whatever box appeared, so the
    // other branch has to demand that there was none.
    if (c.box[0]) {
        EXPECT_NE(box.find(std::filesystem::current_path().string()), std::string::npos) << box;
        EXPECT_NE(box.find("scripts/make-island"), std::string::npos) << box;
    } else {
        EXPECT_EQ(box, "");
    }
    ForgetDeveloperMode();
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupFiles, ::testing::ValuesIn(kFileCases), [](const auto& info) {
    // GoogleTest allows only letters, digits and underscores here, so "no level data" becomes
    // "no_level_data". The results must stay distinct, as test names may not repeat.
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(Startup, ResultTextIsBounded) {
    std::string big(100000, 'x');
    AppendResultText("Benchmark: ");
    AppendResultText(big.c_str());
    // A null text must be accepted and leave the collected text usable.
    AppendResultText(nullptr);
    std::string text = GetResultText();
    // Searching backwards from position 0 can only match at the start, so this shows that the
    // earliest text survives.
    EXPECT_EQ(text.rfind("Benchmark: ", 0), 0u);
    // Uncut, the text would be longer than the 100000 characters of the second piece alone.
    EXPECT_LT(text.size(), big.size());
}

} // namespace
