#pragma once
// Small creature kinds, rosters and settings written by the creature tests themselves.
#include <string>
#include <vector>

#include "characters/Creatures.h"

struct TestKind {
    std::string stem; // data\anim\<stem>.qid and its .qgf, .qaf, .qal
    int lifeLevel = 0;
    float scale = 1;
    std::string hunto, enemy, extra; // extra: more property lines
};
// Writes the kind's four files (a small chain model of 40 frames with the usual animations).
void WriteTestKind(const TestKind& kind);
// engine.ini with monster<i> = the given values (empty: no key) and any extra lines.
void WriteTestEngineIni(const std::vector<std::string>& monsters, const std::string& extra = "");
// data\demo<mode>\anim.lst.
void WriteTestRoster(int demoMode, const std::vector<RosterRecord>& records,
                     int elementSize = kRosterRecordBytes);
std::vector<uint8_t> RosterBytes(const std::vector<RosterRecord>& records,
                                 int elementSize = kRosterRecordBytes);
