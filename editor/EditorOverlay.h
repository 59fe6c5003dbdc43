#pragma once
#include "render/View.h"
// The editor's cursor and path markers drawn over the scene (editor mode, once per frame).
#include "characters/Waypoints.h"

void DrawEditorOverlay(const View& view);
// One path's keys and curve (nothing for a missing path, nothing while the timeline plays).
void DrawPathMarkers(WaypointPath* path);
// The 2 x 2 terrain cells around (cx, cy) as two triangle strips.
void DrawCursorPatch(int cx, int cy);
