#pragma once
// "Monster Way Points / Timing": the timeline's window in the editor. The selected key of the
// selected path, the time window, the key strip and play / stop with the music.
#include <string>
#include <vector>

#include "characters/Waypoints.h"

// Selected key := i (nothing when the window does not exist); the selected key, -1 without the window.
void SelectKey(int i);
int SelectedKey();
// "Cam0", "T", "cam1", "t": camera k's position or target path becomes the selected path.
void SelectCameraPath(bool target, int k);
// The clock as the window shows it: "%d" steps, and seconds and hundredths "ss:hh".
void FormatTimelineClock(float clock, char* steps, size_t stepsSize, char* seconds, size_t secondsSize);
// The time a key would be reached at the speed of the segment before it: for key i >= 2 with
// a previous segment of length > 0, otherwise 0.
float SuggestedKeyTime(const WaypointPath& path, int i);
// The key-strip geometry: a time's bar offset in a strip w wide, and the time a click at offset
// u (from the strip's left edge) stands for.
int KeyStripOffset(float time, float start, float stop, float width);
float KeyStripFrame(float u, float start, float stop, float width);
// The slider's page (Page Up / Page Down) and tick spacing: 25 steps, one second.
constexpr int kSliderPage = 25;
// The position after `pages` pages (negative: Page Up) from `position`, kept in start .. stop.
int SliderPageStep(int position, int pages, int start, int stop);
// The slider's ticks: start, start + 25, ... while below stop.
std::vector<int> SliderTicks(int start, int stop);
// The animation names a key of the selected creature may carry (its kind's list, empty without
// a kind); a camera path's: "none", "goto camera0", "goto camera1".
std::vector<std::string> KeyAnimationNames();
