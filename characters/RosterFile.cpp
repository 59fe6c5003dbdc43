// The roster file form: parsing "anim.lst" with its records checked.
#include "characters/RosterFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"

namespace {

// Keeps a roster coordinate on the map.
int32_t ClampCoordinate(int32_t v, int index, const char* what) {
    if (v >= 0 && v < 1024) return v;
    const int32_t c = v < 0 ? 0 : 1023;
    LogPrintf("Warning: roster record %d: %s %d moved to %d", index, what, int(v), int(c));
    return c;
}

} // namespace

bool ParseRoster(const uint8_t* data, size_t size, list<RosterRecord>* out) {
    out->Clear();
    if (size < 4 || LeI32(data) != kRosterRecordBytes) return false;
    const size_t records = (size - 4) / kRosterRecordBytes;
    for (size_t i = 0; i < records; ++i) {
        const uint8_t* p = data + 4 + i * kRosterRecordBytes;
        if (out->Count() == kMaxRosterRecords) {
            LogPrintf("Warning: roster holds more than %d records; the rest are ignored", kMaxRosterRecords);
            break;
        }
        RosterRecord r;
        r.x = LeI32(p);
        r.y = LeI32(p + 4);
        r.heading = LeI32(p + 8);
        r.renderMode = LeI32(p + 12);
        r.kind = LeI32(p + 16);
        // Record i is creature slot i (and "anim_wp_i.lst"): a bad kind leaves its slot empty
        // rather than moving every later creature up.
        if (r.kind < 0 || r.kind >= kMaxRosterKinds)
            LogPrintf("Warning: roster record %d: kind %d is not 0 to 15; its slot stays empty", int(i),
                      int(r.kind));
        r.x = ClampCoordinate(r.x, int(i), "x");
        r.y = ClampCoordinate(r.y, int(i), "y");
        out->Add(r);
    }
    return true;
}
