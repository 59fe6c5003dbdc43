#pragma once
// The editor's shared selection: the cursor cell where every tool acts, the static type under the
// last pick, the selected creature and the selected path (a creature's waypoints or a camera path).
#include <string>
#include <vector>

#include "characters/Waypoints.h"

struct EditorSelection {
    int cursorX = 512, cursorY = 512;
    int staticType = 0; // type index under the last pick, 0 for none
    int creature = -1;  // roster slot of the selected creature, -1 for none
    WaypointPath* path = nullptr;
};
extern EditorSelection g_editor;

// A creature and its waypoints become selected (an empty slot selects neither).
void SelectCreature(int slot);
// Selected creature and selected path become none.
void ClearCreatureSelection();
// The camera path index of a path (kCamera0Positions ...), -1 for a creature path or none.
int CameraPathIndexOf(const WaypointPath* path);
// The names of the animation list of the creature's kind in list order (empty without a kind).
std::vector<std::string> CreatureAnimationNames(int slot);
// Starts the selection afresh (cursor at 512, 512).
void ResetEditorSelection();
