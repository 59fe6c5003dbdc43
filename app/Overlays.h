#pragma once
// Overlays drawn over the scene by the frame driver: fade, minimap with hint, logos.

// The fade pass: the loading picture (a black quad in developer mode) fading out.
void ShowFadeScreen();
// Current fade opacity (1.2 at start, 0 or less when finished) and state (2 fading, 0 done).
float FadeOpacity();
int FadeState();

// The HUD pass: minimap in its frame with markers and view cone, and the hint symbol.
void ShowMapPreview();
// The HUD slide offset in HUD units (0 shown .. 1228 out of view).
float HudSlideOffset();
// The minimap at centre (cx, cy) of size s in HUD units with its frame texture.
void DrawMiniMap(float cx, float cy, float size, unsigned frameTexture);

// The logo pass (outside developer and editor mode).
void DrawLogos();
