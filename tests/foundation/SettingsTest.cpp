// Settings reader and in-place writer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"

namespace {

const std::string kRule(77, '/');
// The middle line is 28 slashes, 19 characters of title with its spaces, and 30 slashes, so it is
// 77 wide like the rules around it.
const std::string kBanner = kRule + "\r\n" + std::string(28, '/') + "  K-Vale ini file  " +
                            std::string(30, '/') + "\r\n" + kRule + "\r\n";

class SettingsTest : public ::testing::Test {
  protected:
    // Developer mode is remembered for the run and also turns the log on, so it must be forgotten
    // before InitLog decides. Deleting the log last gives each test an empty start.
    void SetUp() override {
        ForgetDeveloperMode();
        InitLog(); // no log.ini here: the log is off
        DeleteLogFile();
    }
    // Keeps an engine.ini written by one test from deciding the mode for tests that run later.
    void TearDown() override { ForgetDeveloperMode(); }
    TempDir dir;
};

struct ReadCase {
    const char* name;
    std::string text;
    const char* key;
    bool found;
    const char* value;
};

TEST_F(SettingsTest, FindsValuesByTheLineRules) {
    // A key counts only at the start of the file or right after CR LF, and must be followed
    // directly by the equals sign. The value ends at the first space, slash or line end, so "b= 5"
    // is found but empty, while a backslash stays in the value. The binary text is built with an
    // explicit length because it contains zero bytes.
    const ReadCase cases[] = {
        {"comment after space", "a=1\r\nb=2 two\r\n", "b", true, "2"},
        {"slash ends value", "a=1\r\nb=path\\x/rest\r\n", "b", true, "path\\x"},
        {"space after equals", "a=1\r\nb= 5\r\n", "b", true, ""},
        {"first line", "b=7\r\n", "b", true, "7"},
        {"LF only", "a=1\nb=7\n", "b", false, ""},
        {"longer key", "a=1\r\nab=3\r\n", "b", false, ""},
        {"longer key first line", "ab=3\r\n", "b", false, ""},
        {"case sensitive", "a=1\r\nB=3\r\n", "b", false, ""},
        {"no line end", "a=1\r\nb=9", "b", true, "9"},
        {"empty value at end", "a=1\r\nb=", "b", true, ""},
        {"key without equals", "a=1\r\nb\r\n", "b", false, ""},
        {"binary before key", std::string("\0\xff\x01junk\0", 9) + "\r\nb=4\r\n", "b", true, "4"},
        {"empty file", "", "b", false, ""},
    };
    for (const ReadCase& c : cases) {
        dir.Write("s.ini", c.text);
        // Gives the buffer a known content, so a reader that writes to it without finding the key
        // is noticed.
        char out[64] = "untouched";
        EXPECT_EQ(ReadIniString(out, sizeof out, c.key, "s.ini"), c.found) << c.name;
        EXPECT_STREQ(out, c.found ? c.value : "untouched") << c.name;
    }
}

TEST_F(SettingsTest, OnlyTheFirst32000BytesCount) {
    // The padding leaves 8 bytes of the limit: 2 for CR LF, 2 for "k=" and 4 for the value, so
    // "1234" is what remains of it. The key m lies wholly beyond.
    std::string pad(kIniMaxBytes - 8, 'x');
    dir.Write("s.ini", pad + "\r\nk=123456789\r\nm=1\r\n");
    char out[64] = "";
    ASSERT_TRUE(ReadIniString(out, sizeof out, "k", "s.ini"));
    EXPECT_STREQ(out, "1234"); // the value is cut where the 32000 bytes end
    EXPECT_FALSE(ReadIniString(out, sizeof out, "m", "s.ini"));
}

TEST_F(SettingsTest, OutBufferIsBounded) {
    dir.Write("s.ini", "k=abcdefgh\r\n");
    char out[8];
    memset(out, '#', sizeof out);
    // The size given includes the terminating zero, so 4 leaves room for three characters. The
    // buffer is really larger, and the fifth byte shows whether anything was written past the
    // limit.
    ASSERT_TRUE(ReadIniString(out, 4, "k", "s.ini"));
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[4], '#');
}

TEST_F(SettingsTest, MissingFileIsAMissingKey) {
    int i = 42;
    float f = 2.5f;
    // The readers leave the variable alone when they return false, so a caller can put its default
    // there first.
    EXPECT_FALSE(ReadIniInt(i, "k", "none.ini"));
    EXPECT_FALSE(ReadIniFloat(f, "k", "none.ini"));
    EXPECT_EQ(i, 42);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(GetIniValue("k", "none.ini", 3.25f), 3.25f);
    EXPECT_EQ(GetIniString("k", "none.ini", "dflt"), "dflt");
    // A missing file is a normal case and is not logged.
    EXPECT_FALSE(std::filesystem::exists("demo.log"));
}

TEST_F(SettingsTest, NumbersConvertLikeAtoiAndAtof) {
    // A key that is present wins over the default even if its value is no number: "abc" and the
    // empty value give 0, not 7 or 9. Text after the number is ignored, and integers out of range
    // stop at INT_MAX or INT_MIN.
    const struct {
        const char* value;
        int asInt;
        float asFloat;
    } cases[] = {
        {"12abc", 12, 12.0f},
        {"abc", 0, 0.0f},
        {"-3", -3, -3.0f},
        {"0.5", 0, 0.5f},
        {"", 0, 0.0f},
        {"99999999999", INT_MAX, 99999999999.0f},
        {"-99999999999", INT_MIN, -99999999999.0f},
    };
    for (const auto& c : cases) {
        dir.Write("s.ini", std::string("k=") + c.value + "\r\n");
        int i = 7;
        EXPECT_TRUE(ReadIniInt(i, "k", "s.ini"));
        EXPECT_EQ(i, c.asInt) << c.value;
        EXPECT_FLOAT_EQ(GetIniValue("k", "s.ini", 9.0f), c.asFloat) << c.value;
        EXPECT_EQ(GetIniString("k", "s.ini", "dflt"), c.value);
    }
}

TEST_F(SettingsTest, AValueThatIsNotANumberIsReportedOnceWithTheNumberUsed) {
    // FILE stands for the file each case reads (its own, as a value is reported once a run).
    const struct {
        const char* value;
        const char* intReport;   // what the integer reader says ("" nothing)
        const char* floatReport; // what the float reader says
    } cases[] = {
        {"3", "", ""},
        {"-3", "", ""},
        {"0.5", "Warning: k=0.5 in FILE is not a whole number; using 0", ""},
        {"abc", "Warning: k=abc in FILE is not a number; using 0",
         "Warning: k=abc in FILE is not a number; using 0"},
        {"12abc", "Warning: k=12abc in FILE is not a number; using 12",
         "Warning: k=12abc in FILE is not a number; using 12"},
        {"", "Warning: k= in FILE is not a number; using 0", "Warning: k= in FILE is not a number; using 0"},
        {"99999999999", "Warning: k=99999999999 in FILE is not a whole number within range; using 2147483647",
         ""},
        // Not finite: the float reader keeps the value it had (here the default 1).
        {"nan", "Warning: k=nan in FILE is not a number; using 0",
         "Warning: k=nan in FILE is not a finite number; using 1"},
        {"-inf", "Warning: k=-inf in FILE is not a number; using 0",
         "Warning: k=-inf in FILE is not a finite number; using 1"},
        {"1e999", "Warning: k=1e999 in FILE is not a number; using 1",
         "Warning: k=1e999 in FILE is not a finite number; using 1"},
    };
    // Puts the real file name into the report and adds the line end. An empty report stays empty,
    // which then demands that nothing at all is written to stderr.
    auto expected = [](const char* report, const std::string& file) {
        std::string s = report;
        if (s.empty()) return s;
        s.replace(s.find("FILE"), 4, file);
        return s + "\n";
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Both names carry the same number: the increment stands in the second one, which is
        // initialised after the first.
        const std::string ints = "int" + std::to_string(n) + ".ini",
                          floats = "float" + std::to_string(n++) + ".ini";
        dir.Write(ints, std::string("k=") + c.value + "\r\n");
        // The float reader gets a file of its own, otherwise the report already made for the
        // integer reader could silence it.
        dir.Write(floats, std::string("k=") + c.value + "\r\n");
        int i = 0;
        testing::internal::CaptureStderr();
        ReadIniInt(i, "k", ints.c_str());
        ReadIniInt(i, "k", ints.c_str()); // said once, not on every read
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected(c.intReport, ints));
        testing::internal::CaptureStderr();
        // The default 1 differs from the 0 that unreadable text gives, so the report shows which
        // of the two was used.
        GetIniValue("k", floats.c_str(), 1.0f);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected(c.floatReport, floats));
    }
}

TEST_F(SettingsTest, SecondCopyIsLoggedOnEveryReadAndTheFirstWins) {
    // Reading k twice gives two equal warnings, while j has only one copy and adds none. The first
    // value, 1, is the one returned.
    dir.Write("s.ini", "/\r\nk=1\r\nk=2\r\nj=3\r\n");
    char out[16];
    ASSERT_TRUE(ReadIniString(out, sizeof out, "k", "s.ini"));
    EXPECT_STREQ(out, "1");
    ASSERT_TRUE(ReadIniString(out, sizeof out, "k", "s.ini"));
    ASSERT_TRUE(ReadIniString(out, sizeof out, "j", "s.ini"));
    // Written although the log is off; the second read's equal line is counted.
    FlushLogRepeats();
    const std::string line = "Warning: Second copy of k variable found in s.ini file\r\n";
    EXPECT_EQ(dir.Read("demo.log"), line + "  (the line above repeated 1 more times)\r\n");
}

// Both texts are the whole file, so a case also proves that bytes around the key are left as they
// were.
struct WriteCase {
    const char* name;
    std::string before;
    const char* key;
    const char* value;
    std::string after;
};

TEST_F(SettingsTest, WritesInPlace) {
    // The banner goes in front only if the file does not already start with a slash or backslash,
    // so it is not added twice. A missing key is appended, after a CR LF if the last line lacks
    // one. Writing the value already there changes nothing, not even a missing line end. In a file
    // with LF only, k=5 is not seen as a key, so a new line is appended.
    const WriteCase cases[] = {
        {"same value leaves file alone", "k=5\r\nz=1", "k", "5", "k=5\r\nz=1"},
        {"banner before first key line", "k=5\r\nz=1\r\n", "k", "6", kBanner + "k=6\r\nz=1\r\n"},
        {"banner, other key first", "z=1\r\n", "k", "2", kBanner + "z=1\r\nk=2\r\n"},
        {"unterminated last line", kBanner + "a=1", "k", "2", kBanner + "a=1\r\nk=2\r\n"},
        {"comment kept", "//\r\nk=1 // note\r\n", "k", "22", "//\r\nk=22 // note\r\n"},
        {"every copy", "/\r\nk=1\r\nk=1/x\r\n", "k", "3", "/\r\nk=3\r\nk=3/x\r\n"},
        {"longer key untouched", "/\r\nak=1\r\n", "k", "2", "/\r\nak=1\r\nk=2\r\n"},
        {"backslash comment start", "\\x\r\nk=1\r\n", "k", "0", "\\x\r\nk=0\r\n"},
        {"empty file", "", "k", "1", kBanner + "k=1\r\n"},
        {"line break cannot plant keys", "/\r\nk=1\r\n", "k", "5\r\nevil=1", "/\r\nk=5\r\n"},
        {"empty value", "/\r\nk=1\r\n", "k", "", "/\r\nk=\r\n"},
        {"after LF-only lines", "a=1\nk=5\n", "k", "6", kBanner + "a=1\nk=5\n\r\nk=6\r\n"},
    };
    for (const WriteCase& c : cases) {
        dir.Write("w.ini", c.before);
        EXPECT_TRUE(WriteIniString(c.value, c.key, "w.ini")) << c.name;
        EXPECT_EQ(dir.Read("w.ini"), c.after) << c.name;
        char back[64] = "";
        EXPECT_TRUE(ReadIniString(back, sizeof back, c.key, "w.ini")) << c.name;
        // The writer cuts the value at the first CR or LF, so "5\r\nevil=1" is stored as "5"; the
        // expected text is cut the same way.
        std::string stored(c.value, strcspn(c.value, "\r\n"));
        EXPECT_EQ(back, stored) << c.name;
    }
}

TEST_F(SettingsTest, NumbersAreWrittenAsText) {
    dir.Write("w.ini", "/\r\n");
    // Floats are written with four decimals, so 0.5 becomes 0.5000 and finer digits are lost in
    // the file.
    EXPECT_TRUE(WriteIniFloat(0.5f, "f", "w.ini"));
    EXPECT_TRUE(WriteIniInt(-7, "i", "w.ini"));
    EXPECT_EQ(dir.Read("w.ini"), "/\r\nf=0.5000\r\ni=-7\r\n");
    EXPECT_FLOAT_EQ(GetIniValue("f", "w.ini", 0), 0.5f);
}

TEST_F(SettingsTest, WriterNeverCreatesAFile) {
    EXPECT_FALSE(WriteIniInt(1, "k", "none.ini"));
    EXPECT_FALSE(std::filesystem::exists("none.ini"));
}

TEST_F(SettingsTest, WriterLeavesNoSiblingBehind) {
    dir.Write("w.ini", "/\r\nk=1\r\n");
    EXPECT_TRUE(WriteIniInt(2, "k", "w.ini"));
    int files = 0;
    // Counts everything in the folder but the log; only w.ini itself may remain after the write.
    for (const auto& e : std::filesystem::directory_iterator(".")) files += e.path().filename() != "demo.log";
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, WriterRefusesToCutAnOversizedFile) {
    // The key stands near the start and could be found, but the text goes on past the limit.
    // Rewriting only what the reader sees would lose the tail, so the write must fail and leave
    // every byte.
    std::string big = "/\r\nk=1\r\n" + std::string(kIniMaxBytes, 'x') + "\r\ntail=1\r\n";
    dir.Write("w.ini", big);
    EXPECT_FALSE(WriteIniInt(2, "k", "w.ini"));
    EXPECT_EQ(dir.Read("w.ini"), big);

    // Nor may a write push a key beyond what readers see.
    std::string almost = "/\r\n" + std::string(kIniMaxBytes - 8, 'x') + "\r\n";
    dir.Write("w.ini", almost);
    EXPECT_FALSE(WriteIniString("123456", "key", "w.ini"));
    EXPECT_EQ(dir.Read("w.ini"), almost);
}

TEST_F(SettingsTest, DeveloperModeNeedsTheExactCodeAndIsKept) {
    // The comparison is exact in case and length. A comment after the code does no harm, because
    // the value already ends at the space.
    const struct {
        const char* text;
        bool on;
    } cases[] = {
        {"debug_mode=oryx\r\n", true},   {"debug_mode=oryx // dev\r\n", true}, {"debug_mode=Oryx\r\n", false},
        {"debug_mode=oryxx\r\n", false}, {"debug_mode=0\r\n", false},          {"other=oryx\r\n", false},
    };
    for (const auto& c : cases) {
        dir.Write("engine.ini", c.text);
        // Without this the answer of the first case would be kept for all the others.
        ForgetDeveloperMode();
        EXPECT_EQ(IsDeveloperMode(), c.on) << c.text;
    }
    dir.Write("engine.ini", "debug_mode=oryx\r\n");
    ForgetDeveloperMode();
    ASSERT_TRUE(IsDeveloperMode());
    dir.Write("engine.ini", "debug_mode=0\r\n");
    EXPECT_TRUE(IsDeveloperMode()); // read once, kept for the run
}

} // namespace
