// The editor's shared selection and the rules that keep creature and path together.
#include "editor/EditorSelection.h"

#include "characters/Creatures.h"

EditorSelection g_editor;

void ClearCreatureSelection() {
    g_editor.creature = -1;
    g_editor.path = nullptr;
    SetSelectedCreature(-1);
}

int CameraPathIndexOf(const WaypointPath* path) {
    for (int i = 0; i < kCameraPathCount; ++i)
        if (path && path == &g_cameraPaths[i]) return i;
    return -1;
}

void ResetEditorSelection() {
    g_editor = EditorSelection{};
}
