#pragma once
// The settings dialog shown before the window opens: video mode, rendering and demo mode,
// scene components. Its values come from engine.ini and go back to it.

// Shows the dialog (or, with `noDialog`, confirms the stored values at once as "&Fire!" does).
// Returns 1 when confirmed, 0 when left. The benchmark count is copied into the run settings
// and cleared in editor mode. A demoModeOverride of 0..4 replaces the stored demo mode for this
// run only (the file keeps its value).
int RunSettingsDialog(int* benchCount, bool noDialog = false, int demoModeOverride = -1);

// The dialog's window title and size in pixels.
constexpr const char* kSettingsDialogTitle = "     - K-Vale : Amber Reach -";

// Shows the dialog for `frames` frames without input, then leaves it; true when every frame was
// drawn and every control's text had the room it needs. Lets a headless run check both layouts
// (with and without the developer part).
bool PreviewSettingsDialog(int frames, bool developer);
