#pragma once
#include "render/View.h"
// Information texts for the creature in view (educational mode): a hint when a T-Rex or a
// Brachiosaur stands close in view, then pages of its description from "data\info.txt".
#include "characters/InfoText.h"

void DrawInfoOverlay(const View& view);
void NextInfoPage();

// 0 (the hint) or 1 .. 3.
int InfoPage();
// Whether the last overlay pass found a creature to tell about (an information spot).
bool InfoSpotTargeted();
// Near the water the pages tell about the water surface below this height above it.
constexpr float kInfoSpotHeight = 2.0f;

// Forgets the page, the focus and the cached section (tests).
void ResetInfoOverlay();
