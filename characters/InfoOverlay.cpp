#include "characters/InfoOverlay.h"

void DrawInfoOverlay() {}
void NextInfoPage() {}
