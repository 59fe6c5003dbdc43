// Window placement records: the 44-byte form, its checks and its files.
#include "platform/window/Placement.h"

#include <cstdio>

#include "foundation/ByteOrder.h"
#include "platform/fs/Fs.h"

namespace {

// A placement far off any screen or of no size would hide the window for good.
constexpr int32_t kPlacementLimit = 1 << 16;

} // namespace

// The field order here must stay the same as in DecodePlacement, since position alone identifies a
// field: left is index 7 and so starts at byte 28.
void EncodePlacement(const WindowPlacement& p, unsigned char out[kPlacementBytes]) {
    const int32_t fields[11] = {p.length, p.flags, p.showCmd, p.minX,  p.minY,  p.maxX,
                                p.maxY,   p.left,  p.top,     p.right, p.bottom};
    for (int i = 0; i < 11; ++i) PutLeI32(out + 4 * i, fields[i]);
}

bool DecodePlacement(const unsigned char in[kPlacementBytes], WindowPlacement* p) {
    // Decoded into a local record, so the caller's placement is unchanged when a check fails.
    WindowPlacement r;
    int32_t* fields[11] = {&r.length, &r.flags, &r.showCmd, &r.minX,  &r.minY,  &r.maxX,
                           &r.maxY,   &r.left,  &r.top,     &r.right, &r.bottom};
    for (int i = 0; i < 11; ++i) *fields[i] = LeI32(in + 4 * i);
    if (r.length != static_cast<int32_t>(kPlacementBytes)) return false;
    if (r.right <= r.left || r.bottom <= r.top) return false;
    // The rectangle is already known to run left to right and top to bottom, so these four tests
    // bound every edge, and the width and height cannot overflow.
    if (r.left < -kPlacementLimit || r.top < -kPlacementLimit || r.right > kPlacementLimit ||
        r.bottom > kPlacementLimit)
        return false;
    *p = r;
    return true;
}

WindowPlacement WinGetPlacement(WinId window) {
    // Only the rectangle is asked of the window; length, flags, show state and the two positions
    // keep their defaults.
    WindowPlacement p;
    int x = 0, y = 0, w = 0, h = 0;
    WinGetWindowRect(window, &x, &y, &w, &h);
    p.left = x;
    p.top = y;
    p.right = x + w;
    p.bottom = y + h;
    return p;
}

void WinSetPlacement(WinId window, const WindowPlacement& p) {
    // Applies the rectangle alone, turned from edges into a size; the other fields have no effect
    // here.
    WinSetWindowRect(window, p.left, p.top, p.right - p.left, p.bottom - p.top);
}

bool ReadPlacementFile(const char* path, WindowPlacement* p) {
    FILE* f = FsOpen(path, "rb");
    if (!f) return false;
    unsigned char bytes[kPlacementBytes];
    size_t got = fread(bytes, 1, sizeof bytes, f);
    fclose(f);
    // A short read is refused before decoding, so unfilled bytes are never looked at. Bytes past
    // the first 44 are ignored.
    return got == sizeof bytes && DecodePlacement(bytes, p);
}

bool WritePlacementFile(const char* path, const WindowPlacement& p) {
    unsigned char bytes[kPlacementBytes];
    EncodePlacement(p, bytes);
    return FsReplaceFile(path, bytes, sizeof bytes);
}
