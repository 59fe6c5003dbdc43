#pragma once
// The roster file "anim.lst": a 32-bit element size of 20, then records of five int32.
#include <cstddef>
#include <cstdint>

#include "foundation/List.h"

struct RosterRecord {
    int32_t x, y, heading, renderMode, kind;
};
constexpr int kRosterRecordBytes = 20;
// At most this many creatures (and roster records) in a level.
constexpr int kMaxRosterRecords = 64;
constexpr int kMaxRosterKinds = 16;

// The records of a file's bytes; false when it is not of the roster form. A record keeps its
// index whatever it holds: a kind outside 0 to 15 is kept (its slot gets no creature), a
// position off the map is clamped onto it, records past the 64th are dropped, each with a log
// line.
bool ParseRoster(const uint8_t* data, size_t size, list<RosterRecord>* out);
