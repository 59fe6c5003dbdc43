#include "app/LoadingScreen.h"

void UpdateLoadingScreen(const char*) {}
