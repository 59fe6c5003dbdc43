#pragma once
// Window placement records: our own 44-byte layout, little-endian 32-bit fields in this order:
// length (44), flags, show state, minimised position (x, y), maximised position (x, y), and the
// normal rectangle (left, top, right, bottom).
#include <cstddef>
#include <cstdint>

#include "platform/window/Window.h"

constexpr size_t kPlacementBytes = 44;
constexpr int kShowNormal = 1;

struct WindowPlacement {
    int32_t length = 44;
    int32_t flags = 0;
    int32_t showCmd = kShowNormal;
    int32_t minX = -1, minY = -1;
    int32_t maxX = -1, maxY = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

void EncodePlacement(const WindowPlacement& p, unsigned char out[kPlacementBytes]);
// False when the record's length field is not 44 or the rectangle is empty or absurd.
bool DecodePlacement(const unsigned char in[kPlacementBytes], WindowPlacement* p);

WindowPlacement WinGetPlacement(WinId window);
void WinSetPlacement(WinId window, const WindowPlacement& p);

// The placement file: 44 raw bytes. Reading applies nothing and returns false for a missing,
// short or invalid file; writing replaces the file atomically.
bool ReadPlacementFile(const char* path, WindowPlacement* p);
bool WritePlacementFile(const char* path, const WindowPlacement& p);
