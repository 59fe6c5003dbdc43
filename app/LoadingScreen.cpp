#include "app/LoadingScreen.h"

void UpdateLoadingScreen(const char*) {}
void DrawLoadingScreen() {}
void LoadLoadingPicture() {}
double LoadingStepCount() {
    return 0.0;
}
