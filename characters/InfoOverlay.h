#pragma once
// Information texts for the creature in view (educational mode): a hint when a T-Rex or a
// Brachiosaur stands close in view, then pages of its description from "data\info.txt".
#include <cstddef>
#include <string>
#include <vector>

void DrawInfoOverlay();
void NextInfoPage();

// 0 (the hint) or 1 .. 3.
int InfoPage();
// Whether the last overlay pass found a creature to tell about (an information spot).
bool InfoSpotTargeted();
// Near the water the pages tell about the water surface below this height above it.
constexpr float kInfoSpotHeight = 2.0f;

// The section's lines of the text: every block after a line containing the name, up to the
// first line shorter than 3 characters; the lines keep their line breaks.
std::vector<std::string> ReadInfoSection(const char* text, size_t size, const char* name);
// A line as shown: literally, except that a single integer conversion shows the page.
void FormatInfoLine(const char* line, int page, char* out, size_t outSize);
// Forgets the page, the focus and the cached section (tests).
void ResetInfoOverlay();
