#pragma once
// Information texts for the creature in view (educational mode).

void DrawInfoOverlay();
void NextInfoPage();
