#pragma once
// The settings integrity sum of engine.ini, shared by the program and the build step that
// computes the expected values from the shipped file.
#include <cstddef>

// Characters taking part in the sum.
constexpr int kIntegrityBytes = 4096;

// Sum of (signed char + 1) over the first 4096 characters, stopping at a zero byte. Lines
// beginning with "m_" or "camera_" are left out whole: those are the program's own writes (the
// dialog's keys on every confirm, the camera the "c" key stores), so they never break the next
// start.
int IntegritySum(const char* data, size_t size);

// The same text with its line ends converted (CR LF to LF, or LF to CR LF when it has no CR):
// the second expected value, so a checkout that converts line ends still passes.
int IntegritySumOtherLineEnds(const char* data, size_t size);
