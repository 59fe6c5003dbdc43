#pragma once
// Cross-fades at the distance switches (a mesh and its far sprite, a building's detail faces):
// over a band of distances just inside the switch both forms are drawn, each through a
// screen-door pattern, the two patterns complementary, the far form's share of the pixels
// growing from none to all across the band. Nothing is blended, so nothing needs sorting, and
// a tile of the picture changes a sixteenth of the way per step instead of all at once.
#include <cstdint>

constexpr int kFadeLevels = 16;

// The band below a switch at `switchDistance`: an eighth of it, at least 2 units.
float FadeBandWidth(float switchDistance);
// The far form's share at distance d for a switch at `switchDistance`: 0 before the band,
// rising linearly to 1 at the switch.
float FarShare(float d, float switchDistance);
// The share as a pattern level, 0 ... kFadeLevels.
int FadeLevel(float farShare);

// The 32 x 32 polygon stipple (4 bytes a row, bottom row first, leftmost pixel in the high bit)
// of the far form at `level` (level pixels of every kFadeLevels on) or of the near form (the
// other pixels).
void MakeFadeStipple(int level, bool farForm, uint8_t pattern[128]);

// Draws what follows through the far or near form's pattern for that share; true when it set
// one, to be ended by FadeOff. A share that leaves the form all its pixels sets none, and
// neither does a fade inside another (a building's detail faces while the building itself
// fades into its sprite): the outer pattern holds.
bool FadeOn(float farShare, bool farForm);
void FadeOff();
// True while a pattern is set.
bool FadeActive();

// Inside a set pattern, two views of one form share its pixels: the pattern is narrowed to the
// first `share` of them (`first` true) or to the rest, until FadeWhole gives it back whole.
// The ordered dither makes the parts of a pattern patterns of their own, so no pixel is
// drawn twice or left out. Does nothing while no pattern is set.
void FadePart(float share, bool first);
void FadeWhole();
