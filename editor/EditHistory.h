#pragma once
// Undo and redo of the editor's edits, what is left unsaved, and "Save all".
//
// Every edit of the tools is one step: what the state was before and what it is after, kept as
// two functions that restore them. A new edit drops the steps that were undone. Each step marks
// the files it touches as unsaved until their save succeeds.
#include <functional>

#include "characters/Waypoints.h"

// The files edits change: the placement grid, the roster with its key points and the camera
// paths, the placed effects. Environment switches are written at once and mark nothing.
enum EditFiles : unsigned {
    kEditsNothing = 0,
    kEditsStaticGrid = 1,
    kEditsCreatures = 2,
    kEditsEffects = 4,
};

constexpr int kMaxEditSteps = 100; // the oldest step goes beyond this

// Records an edit that is done already: `undo` brings the state before it back, `redo` the state
// after it. `what` names it ("Put", "Key time", ...) for the console.
void RecordEdit(const char* what, unsigned files, std::function<void()> undo, std::function<void()> redo);
// Undoes / redoes one step; false (with a console line) when there is none.
bool UndoEdit();
bool RedoEdit();
int UndoSteps();
int RedoSteps();
// The files with edits not yet saved; a successful save clears its own.
unsigned UnsavedEdits();
void MarkEditsSaved(unsigned files);
// An edit no step can take back (a creature added to the roster) still wants saving.
void MarkEditsUnsaved(unsigned files);
// Forgets every step and every unsaved mark (a load, tests).
void ClearEditHistory();

// The edits the tools make, each run as one step of the state it changes.
// The grid cells within `radius` of (x, y) (a radius of 0: the one cell).
void EditStaticCells(const char* what, int x, int y, int radius, const std::function<void()>& edit);
// A key path: a creature's (by its roster slot) or a camera path (by kCamera0Positions ...).
struct PathRef {
    int creatureSlot = -1;
    int cameraPath = -1;
};
// The selected path's reference (none when nothing is selected).
PathRef SelectedPathRef();
WaypointPath* ResolvePath(const PathRef& ref);
void EditPath(const char* what, const PathRef& path, const std::function<void()>& edit);
// A change to a path made already (a dragged key): `before` is the path as it was.
void RecordPathChange(const char* what, const PathRef& path, const std::vector<Waypoint>& before);
std::vector<Waypoint> CopyPath(const WaypointPath& path);
void EditPlacedEffects(const char* what, const std::function<void()>& edit);

// "Save all" (Ctrl+S): the static objects, the creatures with their key points and the camera
// paths, the placed effects, each through its tool's own save, each confirming or reporting on
// the console. True when every save succeeded.
bool SaveAllEdits();
// The saves "Save all" calls, each the tool's own; true when it wrote its files.
bool SaveStaticObjects();
bool SaveCreaturesAndPaths();
bool SaveEffects();
