#pragma once
// The loading screen: picture, progress bar and "Loading, please wait . . .".
#include "textures/FixedTextures.h"

// The bar is full after this many loading-screen drawings.
constexpr int kLoadingFullSteps = 125;

// One refresh of the loading screen; text may be null (keep the last text).
void UpdateLoadingScreen(const char* text);
// The picture, the progress bar and the text (nothing once the first frame was drawn).
void DrawLoadingScreen();
// Loads the loading picture into its texture name (outside developer mode only; once, also
// done by the first DrawLoadingScreen).
void LoadLoadingPicture();
// Number of loading-screen drawings so far.
double LoadingStepCount();
