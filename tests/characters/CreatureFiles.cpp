// Writers of the creature tests' kinds, rosters and settings.
#include "tests/characters/CreatureFiles.h"

#include <cstdio>
#include <cstring>

#include "platform/fs/Fs.h"
#include "tests/anim/AnimTestFiles.h"

namespace {
// Settings files break their lines with CR LF (the reader looks for keys after one).
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Makes the parent folders first, because fopen creates a file but not its folder; a path without
// a slash, such as engine.ini, goes to the current directory. Binary mode keeps the bytes as
// given, so the CR LF pairs from Crlf reach the disk unchanged. A file that can't be opened is
// passed over in silence, and a test then notices only that its data is absent.
void Put(const std::string& path, const std::string& text) {
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) FsCreateDirectories(path.substr(0, slash).c_str());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}
} // namespace

void WriteTestKind(const TestKind& k) {
    FsCreateDirectories("data/anim");
    const TestModel m = ChainModel(3, 24, 2.0f);
    const std::string base = "data/anim/" + k.stem;
    WriteBytes(base + ".qgf", WriteTestQgf(m));
    WriteBytes(base + ".qaf", WriteTestQaf(m));
    // The ranges join end to end from frame 0 to 40, so a change to the model's frame count has to
    // be matched here.
    Put(base + ".qal",
        "0 - 10 s 0 BreathLoop\n10 - 12 s 0 Blink\n12 - 20 s 6 WalkLoop\n20 - 24 s 20 RunLoop\n"
        "24 - 30 s 0 ShowAggr\n30 - 32 s 0 Pain\n32 - 36 s 10 FlyLoop\n36 - 40 s 8 SwimLoop\n");
    char text[512];
    std::snprintf(text, sizeof text, "scale=%g\nanimspeed=1\nai_senc=1\nlifelevel=%d\n", double(k.scale),
                  k.lifeLevel);
    std::string props = text;
    // An empty name writes no key at all instead of a key without a value.
    if (!k.hunto.empty()) props += "hunto=" + k.hunto + "\n";
    if (!k.enemy.empty()) props += "enemy=" + k.enemy + "\n";
    Put(base + ".qid", Crlf(props + k.extra));
}

void WriteTestEngineIni(const std::vector<std::string>& monsters, const std::string& extra) {
    std::string text;
    // A skipped entry keeps its number: {"a", "", "b"} gives monster0 and monster2.
    for (size_t i = 0; i < monsters.size(); ++i)
        if (!monsters[i].empty()) text += "monster" + std::to_string(i) + "=" + monsters[i] + "\n";
    Put("engine.ini", Crlf(text + extra));
}

std::vector<uint8_t> RosterBytes(const std::vector<RosterRecord>& records, int elementSize) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        // Low byte first, so 24 is stored as 18 00 00 00 on every host.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    // Only this header follows elementSize. The records stay five 4-byte fields each, which lets a
    // test pass 24 and get a header that disagrees with its data.
    u32(uint32_t(elementSize));
    for (const RosterRecord& r : records) {
        u32(uint32_t(r.x));
        u32(uint32_t(r.y));
        u32(uint32_t(r.heading));
        u32(uint32_t(r.renderMode));
        u32(uint32_t(r.kind));
    }
    return b;
}

void WriteTestRoster(int demoMode, const std::vector<RosterRecord>& records, int elementSize) {
    const std::string dir = "data/demo" + std::to_string(demoMode);
    FsCreateDirectories(dir.c_str());
    WriteBytes(dir + "/anim.lst", RosterBytes(records, elementSize));
}
