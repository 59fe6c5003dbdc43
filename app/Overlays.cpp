#include "app/Overlays.h"

void ShowFadeScreen() {}
float FadeOpacity() {
    return 1.2f;
}
int FadeState() {
    return 2;
}
void ShowMapPreview() {}
float HudSlideOffset() {
    return 1228.0f;
}
void DrawMiniMap(float, float, float, unsigned) {}
void DrawLogos() {}
