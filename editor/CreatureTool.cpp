// "Characters": the creature kinds, adding, deleting and saving creatures of the roster, their
// render mode, and the object list that selects one.
#include <cstdio>
#include <vector>

#include "camera/Camera.h"
#include "characters/Creatures.h"
#include "editor/EditHistory.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/ObjectToolForm.h"
#include "editor/WaypointTool.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"

namespace {

// Manages the creature roster from a tool window whose form lives here between frames. The first
// draw fills the form with one row for each creature kind; button presses then arrive as commands
// that add, delete, save, load or edit creatures. The chosen creature is kept in g_editor as a
// slot and a pointer to its waypoint path, which are set together. Saving and loading drop that
// selection before they touch the roster.
struct CreatureToolState {
    bool initialised = false;
    ObjectToolForm form;
};
CreatureToolState s_creatures;

void Initialise() {
    s_creatures.initialised = true;
    s_creatures.form.clearMax = 64;
    s_creatures.form.saveLoadEnabled = g_run.animObj != 0;
    // The row index is the kind index; unset kinds give empty rows.
    for (int kind = 0; kind < kMaxCreatureKinds; ++kind)
        s_creatures.form.rows.push_back(WithoutModelsFolder(CreatureKindPath(kind)));
    // Creatures and animated textures stand still while editing.
    g_switches.bStopAll = 1;
}

void SaveCreatures() {
    ClearCreatureSelection();
    SaveCreaturesAndPaths();
}

void PutCreature() {
    if (!AskOkCancel("Characters", "Adding monster will save all data to disk. Continue?")) return;
    SaveCreatures();
    const int kind = s_creatures.form.selected;
    if (kind < 0) return;
    int renderMode = 0, direction = 0;
    if (RunMonsterPropertiesDialog(&renderMode, &direction)) {
        // The new creature is in the roster, not yet on disk.
        AddCreature(g_editor.cursorX, g_editor.cursorY, direction, renderMode, kind);
        MarkEditsUnsaved(kEditsCreatures);
    }
}

void EditCreatureProperties() {
    Creature* c = GetCreature(g_editor.creature);
    if (!c) return;
    int renderMode = c->renderMode, direction = int(c->heading);
    if (RunMonsterPropertiesDialog(&renderMode, &direction)) {
        const int slot = g_editor.creature;
        const int oldMode = c->renderMode;
        const float oldHeading = c->heading;
        auto set = [slot](int mode, float heading) {
            if (Creature* k = GetCreature(slot)) {
                k->renderMode = mode;
                k->heading = heading;
                StoreRenderMode(k);
            }
        };
        set(renderMode, float(direction));
        if (oldMode != renderMode || oldHeading != float(direction))
            RecordEdit(
                "Monster properties", kEditsCreatures,
                [set, oldMode, oldHeading] { set(oldMode, oldHeading); },
                [set, renderMode, direction] { set(renderMode, float(direction)); });
    }
    StoreRenderMode(c);
}

std::vector<std::string> CreatureRows() {
    std::vector<std::string> rows;
    // Empty slots get a row too, which keeps the row number equal to the slot number that
    // ChooseFromList looks up.
    for (int slot = 0; slot < kMaxCreatures; ++slot) {
        const Creature* c = GetCreature(slot);
        char row[600];
        if (!c)
            std::snprintf(row, sizeof row, "%2d\t-", slot);
        else if (!c->kind)
            std::snprintf(row, sizeof row, "%2d\tnot loaded", slot);
        else
            std::snprintf(row, sizeof row, "%2d\t%s", slot, WithoutModelsFolder(c->kind->path).c_str());
        rows.push_back(row);
    }
    return rows;
}

// "Select": the creature and its path; the camera looks down at it from behind.
void ChooseFromList() {
    int row = -1;
    if (!RunObjectListDialog(CreatureRows(), true, &row)) return;
    Creature* c = GetCreature(row);
    // Picking an empty slot leaves the current selection as it was.
    if (!c) return;
    SelectCreature(row);
    // A key index belongs to the path selected before, so no key stays chosen.
    SelectKey(-1);
    // Radius and height come from the kind; without one the creature is selected but the camera
    // stays put.
    if (!c->kind) return;
    // For a creature at (100, 200, 10) with radius 1 and height 2 the camera goes to (100, 198,
    // 14).
    const float r = c->kind->radius, h = c->kind->height;
    g_camera.x = c->x;
    g_camera.y = c->y - 2 * r;
    g_camera.z = c->z + h + 2 * r;
    // The angles are kept too, so the next camera step looks the same way; the old drift stops.
    g_camera.yaw = 0;
    g_camera.pitch = -45;
    g_camera.velocity = Vector3{0, 0, 0};
    SetAngles(0, -45);
}

} // namespace

void SelectCreature(int slot) {
    Creature* c = GetCreature(slot);
    g_editor.creature = c ? slot : -1;
    // This points at the creature's own waypoints and not at a copy, so edits through it change
    // the creature.
    g_editor.path = c ? &c->waypoints : nullptr;
    SetSelectedCreature(g_editor.creature);
}

std::vector<std::string> CreatureAnimationNames(int slot) {
    std::vector<std::string> names;
    const Creature* c = GetCreature(slot);
    // An empty slot or a creature without a kind gives an empty list.
    if (!c || !c->kind) return names;
    for (int i = 0; i < c->kind->animations.count; ++i) names.push_back(c->kind->animations[i].name);
    return names;
}

void DrawCreatureTool(WinId window) {
    if (!s_creatures.initialised) Initialise();
    DrawObjectToolForm(s_creatures.form, window);
}

void OnCreatureCommand(int command) {
    WinSetWaitCursor(true);
    switch (command) {
    case kCmdPut:
        PutCreature();
        break;
    case kCmdDel:
        // Deleting saves everything, so nothing is left unsaved afterwards.
        if (GetCreature(g_editor.creature)) {
            const int before = RosterCount();
            DeleteCreature(GetCreature(g_editor.creature));
            if (RosterCount() < before) MarkEditsSaved(kEditsCreatures);
        }
        ClearCreatureSelection();
        break;
    case kCmdSave:
        SaveCreatures();
        break;
    case kCmdLoad:
        ClearCreatureSelection();
        LoadRoster();
        MarkEditsSaved(kEditsCreatures); // what is loaded is what the files hold
        SelectKey(-1);
        break;
    case kCmdProp:
        EditCreatureProperties();
        break;
    case kCmdClear: {
        int radius = 0;
        ReadClearRadius(s_creatures.form, &radius); // checked only; nothing to clear here
        break;
    }
    case kCmdInfo:
        ChooseFromList();
        break;
    default:
        break;
    }
    WinSetWaitCursor(false);
}
