#pragma once
// The loading screen, the fade screen, the map overlays and the logos.

// One refresh of the loading screen; text may be null (keep the last text).
void UpdateLoadingScreen(const char* text);
