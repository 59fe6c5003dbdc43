// The creature files under fuzzing: the roster, waypoint records and the information text.
#include <cstring>
#include <string>

#include "characters/InfoText.h"
#include "characters/RosterFile.h"
#include "characters/Waypoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    list<RosterRecord> roster;
    if (ParseRoster(data, size, &roster)) {
        if (roster.Count() > kMaxRosterRecords) __builtin_trap();
        for (int i = 0; i < roster.Count(); ++i) {
            const RosterRecord& r = roster[i];
            // A record of a bad kind stays (its slot is left empty); the place is always clamped.
            if (r.x < 0 || r.x > 1023 || r.y < 0 || r.y > 1023) __builtin_trap();
        }
    }
    for (size_t at = 0; at + kWaypointRecordBytes <= size; at += kWaypointRecordBytes) {
        Waypoint key = DecodeWaypoint(data + at);
        if (CheckWaypoint(key, "fuzz", int(at)) &&
            (std::strlen(key.animation) >= sizeof key.animation || !(key.x <= kWaypointCoordinateLimit)))
            __builtin_trap();
    }
    const char* text = reinterpret_cast<const char*>(data);
    const std::string name(text, size < 12 ? size : 12);
    for (const std::string& line : ReadInfoSection(text, size, name.c_str())) {
        char shown[64];
        FormatInfoLine(line.c_str(), 3, shown, sizeof shown);
        if (std::strlen(shown) >= sizeof shown) __builtin_trap();
    }
    char shown[32];
    const std::string whole(text, size);
    FormatInfoLine(whole.c_str(), 2, shown, sizeof shown);
    return 0;
}
