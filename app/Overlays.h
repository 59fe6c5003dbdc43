#pragma once
// Overlays drawn over the scene by the frame driver: fade, minimap with hint, logos, and the
// viewer's own lines (key list, frame rate, walk hint, screenshot note, exit-flight note).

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

// The viewer's overlays, after the information overlay: the key list ("h" or "?"), the frame
// rate ("f"), the walk mode's hint in its first seconds, "saved SShots/..." after a screenshot
// and "Escape: quit now" during the exit flight.
void DrawViewerOverlays();
// The walk hint's text and the frame-time units it stays up for.
constexpr const char* kWalkHintText = "Press h for the keys";
constexpr float kWalkHintUnits = 300.0f;
// Forgets the hint's and the screenshot note's clocks (tests).
void ResetViewerOverlays();
