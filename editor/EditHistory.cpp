// The editor's undo and redo steps, its unsaved-changes marks and "Save all".
#include "editor/EditHistory.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "characters/Creatures.h"
#include "editor/EditorSelection.h"
#include "effects/PlacedEffects.h"
#include "external/terrain/TerrainDLL.h"
#include "external/terrain/TerrainFiles.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"

namespace {

// One recorded edit. The lambdas made below capture their state by value, so a step still works
// long after the edit that made it. Either function may be empty; UndoEdit and RedoEdit test it
// before the call.
struct EditStep {
    std::string what;
    unsigned files;
    std::function<void()> undo, redo;
};

// A step sits in one list at a time: UndoEdit moves it from the back of `done` to the back of
// `undone`, RedoEdit moves it back. `done` is a deque because RecordEdit also drops steps from its
// front.
struct EditHistoryState {
    std::deque<EditStep> done;    // oldest first
    std::vector<EditStep> undone; // the last undone last
    // EditFiles bits, kept apart from the steps, so a step dropped for its age leaves its files
    // marked.
    unsigned unsaved = kEditsNothing;
};
EditHistoryState s_history;

// ---- snapshots -------------------------------------------------------------------------------

struct CellRecord {
    int x, y;
    CTerrainDLL::StaticCell cell;
};

std::vector<CellRecord> CaptureCells(int x, int y, int radius) {
    std::vector<CellRecord> cells;
    // The limit keeps one capture to at most 513 x 513 cells. Cells off the 1024 x 1024 grid are
    // skipped: radius 2 at (0, 0) gives 9 records, not 25.
    radius = std::clamp(radius, 0, 256);
    for (int j = y - radius; j <= y + radius; ++j)
        for (int i = x - radius; i <= x + radius; ++i)
            if (i >= 0 && j >= 0 && i < 1024 && j < 1024)
                cells.push_back({i, j, CTerrainDLL::GetStaticCell(i, j)});
    return cells;
}

bool SameCells(const std::vector<CellRecord>& a, const std::vector<CellRecord>& b) {
    if (a.size() != b.size()) return false;
    // Cells are matched by index and their coordinates are not compared, so both lists must come
    // from CaptureCells with the same arguments.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].cell.id != b[i].cell.id || a[i].cell.dz != b[i].cell.dz ||
            a[i].cell.solid != b[i].cell.solid)
            return false;
    return true;
}

void RestoreCells(const std::vector<CellRecord>& cells) {
    for (const CellRecord& c : cells) CTerrainDLL::SetStaticCell(c.x, c.y, c.cell);
}

// Only the cells that changed are kept.
void KeepChanged(std::vector<CellRecord>* before, std::vector<CellRecord>* after) {
    // The pairs are gathered in new lists and moved over at the end, because the loop still reads
    // the old ones. Both results keep the same length and order.
    std::vector<CellRecord> b, a;
    for (size_t i = 0; i < before->size(); ++i) {
        const CTerrainDLL::StaticCell &x = (*before)[i].cell, &y = (*after)[i].cell;
        if (x.id == y.id && x.dz == y.dz && x.solid == y.solid) continue;
        b.push_back((*before)[i]);
        a.push_back((*after)[i]);
    }
    *before = std::move(b);
    *after = std::move(a);
}

void RestorePath(const PathRef& ref, const std::vector<Waypoint>& keys) {
    // The path is looked up at each undo or redo, not held as a pointer in the step. If the
    // reference no longer resolves, nothing is restored.
    WaypointPath* path = ResolvePath(ref);
    if (!path) return;
    path->Clear();
    for (const Waypoint& k : keys) path->Add(k);
}

bool SamePath(const std::vector<Waypoint>& a, const std::vector<Waypoint>& b) {
    // The sizes must match first, as the loop indexes both lists. Keys are then compared byte for
    // byte, so a change in a reserved byte counts as an edit too.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(Waypoint)) != 0) return false;
    return true;
}

std::vector<PlacedEffect> CaptureEffects() {
    std::vector<PlacedEffect> effects;
    const list<PlacedEffect>& all = PlacedEffects();
    for (int i = 0; i < all.Count(); ++i) effects.push_back(all[i]);
    return effects;
}

void RestoreEffects(const std::vector<PlacedEffect>& effects) {
    // The whole list is rebuilt in the captured order. The six fields passed to AddPlacedEffect
    // are the same six that SameEffects compares; a new field of PlacedEffect would have to join
    // both.
    RemoveAllPlacedEffects();
    for (const PlacedEffect& e : effects) AddPlacedEffect(e.x, e.y, e.type, e.mode, e.size, e.height);
}

bool SameEffects(const std::vector<PlacedEffect>& a, const std::vector<PlacedEffect>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].type != b[i].type || a[i].mode != b[i].mode ||
            a[i].size != b[i].size || a[i].height != b[i].height)
            return false;
    return true;
}

} // namespace

void RecordEdit(const char* what, unsigned files, std::function<void()> undo, std::function<void()> redo) {
    // The undone steps were made from a state that this edit has just replaced, so redoing them
    // would no longer fit.
    s_history.undone.clear();
    // A null `what` becomes an empty name, since a std::string must not be built from a null
    // pointer.
    s_history.done.push_back(EditStep{what ? what : "", files, std::move(undo), std::move(redo)});
    if (s_history.done.size() > size_t(kMaxEditSteps)) s_history.done.pop_front();
    s_history.unsaved |= files;
}

bool UndoEdit() {
    if (s_history.done.empty()) {
        ConsolePrintf("Nothing to undo");
        return false;
    }
    EditStep step = std::move(s_history.done.back());
    s_history.done.pop_back();
    if (step.undo) step.undo();
    // Undoing changes the state again, so a file saved since the edit is marked once more. The
    // mark is also set when the undo happens to lead back to what was saved.
    s_history.unsaved |= step.files;
    // The name is printed before the step is moved away in the next statement.
    ConsolePrintf("Undo: %s", step.what.c_str());
    s_history.undone.push_back(std::move(step));
    return true;
}

bool RedoEdit() {
    if (s_history.undone.empty()) {
        ConsolePrintf("Nothing to redo");
        return false;
    }
    EditStep step = std::move(s_history.undone.back());
    s_history.undone.pop_back();
    if (step.redo) step.redo();
    // Redo sets the marks as undo does: after a save, an undo and a redo, the files still count as
    // unsaved.
    s_history.unsaved |= step.files;
    ConsolePrintf("Redo: %s", step.what.c_str());
    s_history.done.push_back(std::move(step));
    return true;
}

int UndoSteps() {
    return int(s_history.done.size());
}
int RedoSteps() {
    return int(s_history.undone.size());
}

unsigned UnsavedEdits() {
    return s_history.unsaved;
}

void MarkEditsSaved(unsigned files) {
    // Clears just the given bits: with grid and effects unsaved (1 | 4 = 5), saving the grid
    // leaves 4.
    s_history.unsaved &= ~files;
}

void MarkEditsUnsaved(unsigned files) {
    s_history.unsaved |= files;
}

void ClearEditHistory() {
    s_history = EditHistoryState{};
}

void EditStaticCells(const char* what, int x, int y, int radius, const std::function<void()>& edit) {
    // `edit` must keep to the square around (x, y) with this radius. A cell it changes outside is
    // in neither capture, so no step could restore it.
    std::vector<CellRecord> before = CaptureCells(x, y, radius);
    edit();
    std::vector<CellRecord> after = CaptureCells(x, y, radius);
    // An edit that changed nothing leaves no step, no unsaved mark, and the redo list as it was.
    if (SameCells(before, after)) return;
    KeepChanged(&before, &after);
    RecordEdit(
        what, kEditsStaticGrid, [before] { RestoreCells(before); }, [after] { RestoreCells(after); });
}

PathRef SelectedPathRef() {
    PathRef ref;
    if (!g_editor.path) return ref;
    ref.cameraPath = CameraPathIndexOf(g_editor.path);
    // A negative index means that the path is not a camera's, so the selected creature must own
    // it.
    if (ref.cameraPath < 0) ref.creatureSlot = g_editor.creature;
    return ref;
}

WaypointPath* ResolvePath(const PathRef& ref) {
    // A valid camera index wins over the creature slot; any other value falls through to the
    // creature.
    if (ref.cameraPath >= 0 && ref.cameraPath < kCameraPathCount) return &g_cameraPaths[ref.cameraPath];
    if (Creature* c = GetCreature(ref.creatureSlot)) return &c->waypoints;
    return nullptr;
}

std::vector<Waypoint> CopyPath(const WaypointPath& path) {
    std::vector<Waypoint> keys;
    for (int i = 0; i < path.Count(); ++i) keys.push_back(path[i]);
    return keys;
}

void RecordPathChange(const char* what, const PathRef& ref, const std::vector<Waypoint>& before) {
    WaypointPath* path = ResolvePath(ref);
    if (!path) return;
    std::vector<Waypoint> after = CopyPath(*path);
    if (SamePath(before, after)) return;
    RecordEdit(
        what, kEditsCreatures, [ref, before] { RestorePath(ref, before); },
        [ref, after] { RestorePath(ref, after); });
}

void EditPath(const char* what, const PathRef& ref, const std::function<void()>& edit) {
    WaypointPath* path = ResolvePath(ref);
    // Without a path there is nothing to compare or restore, but the edit itself still runs,
    // unrecorded.
    if (!path) {
        edit();
        return;
    }
    const std::vector<Waypoint> before = CopyPath(*path);
    edit();
    RecordPathChange(what, ref, before);
}

void EditPlacedEffects(const char* what, const std::function<void()>& edit) {
    std::vector<PlacedEffect> before = CaptureEffects();
    edit();
    std::vector<PlacedEffect> after = CaptureEffects();
    if (SameEffects(before, after)) return;
    RecordEdit(
        what, kEditsEffects, [before] { RestoreEffects(before); }, [after] { RestoreEffects(after); });
}

bool SaveStaticObjects() {
    const std::string file = std::string("Data\\") + kPlacementFileName;
    if (!CTerrainDLL::SaveStatObj()) {
        ConsolePrintf("Error: %s not saved; the static objects are unchanged on disk", file.c_str());
        return false;
    }
    // This pass over all 1024 x 1024 cells serves the console line alone. A hole is a cell whose
    // hole value is 0.
    int objects = 0, holes = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            objects += CTerrainDLL::GetStaticID(x, y) != 0 ? 1 : 0;
            holes += CTerrainDLL::GetHoleValue(x, y) == 0 ? 1 : 0;
        }
    ConsolePrintf("Saved %s: %d static objects, %d holes", file.c_str(), objects, holes);
    MarkEditsSaved(kEditsStaticGrid);
    return true;
}

bool SaveCreaturesAndPaths() {
    // With creatures switched off nothing is written and the unsaved mark stays.
    if (!g_run.animObj) {
        ConsolePrintf("Error: Animals not enabled");
        return false;
    }
    SaveRoster();
    ConsolePrintf("Saved %s: %d creatures with their key points, and the camera paths",
                  LevelPath(g_run.demoMode, "anim.lst").c_str(), RosterCount());
    MarkEditsSaved(kEditsCreatures);
    return true;
}

bool SaveEffects() {
    if (!SavePlacedEffects()) {
        ConsolePrintf("Error: %s not saved", kPlacedEffectsFile);
        return false;
    }
    ConsolePrintf("Saved %s: %d effects", kPlacedEffectsFile, PlacedEffects().Count());
    MarkEditsSaved(kEditsEffects);
    return true;
}

bool SaveAllEdits() {
    bool ok = true;
    // Each save runs whatever the others did, so one failure loses nothing more.
    if (g_run.veget) ok = SaveStaticObjects() && ok;
    // The call stands to the left of `&& ok`; the other way round, an earlier failure would skip
    // it. A part that is switched off is passed over and does not count as a failure.
    if (g_run.animObj) ok = SaveCreaturesAndPaths() && ok;
    ok = SaveEffects() && ok;
    ConsolePrintf(ok ? "Save all: done" : "Error: Save all: not everything was saved (see above)");
    return ok;
}
