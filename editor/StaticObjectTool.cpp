// "Static objects": the catalogue list and the placement operations of the terrain library at
// the editor cursor.
#include <cstdio>
#include <vector>

#include "editor/BuildingFooting.h"
#include "editor/EditHistory.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/ObjectToolForm.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "world/StaticCatalogue.h"

namespace {

struct StaticToolState {
    bool initialised = false;
    ObjectToolForm form;
};
StaticToolState s_static;

// The flag is set before the catalogue is read, so a failed read leaves an empty list and is not
// repeated on every frame.
void Initialise() {
    s_static.initialised = true;
    s_static.form.clearMax = 256;
    // Without vegetation in the run values, "Save" and "Load" are greyed out.
    s_static.form.saveLoadEnabled = g_run.veget != 0;
    if (!ReadStaticCatalogue()) return;
    // Slot 0 is left out, so row r stands for type r + 1. That is why a missing entry ends the
    // list: skipping slot 3 would put slot 4 in row 2, and "Put" would then place type 3 for it.
    for (int slot = 1; slot < GetCatalogueSlotCount(); ++slot) {
        const StaticCatalogueEntry* e = GetCatalogueEntry(slot);
        if (!e) break;
        char row[1100];
        std::snprintf(row, sizeof row, "%s \t %.1f", WithoutModelsFolder(e->name).c_str(), double(e->Size()));
        s_static.form.rows.push_back(row);
    }
}

// Row 0 counts the cells without an object; a slot without a loaded type shows "none".
std::vector<std::string> ObjectCountRows() {
    int counts[32] = {};
    // This walks all 1024 x 1024 cells, over a million reads, each time "Info" is pressed.
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            const unsigned char id = CTerrainDLL::GetStaticID(x, y);
            // Ids from 32 up have no counter and are left out; without the test they would write
            // past the array.
            if (id < 32) ++counts[id];
        }
    std::vector<std::string> rows;
    for (int t = 0; t < 32; ++t) {
        const StaticObjectType* type = GetStaticObjectType(t);
        char row[600];
        std::snprintf(row, sizeof row, "%4d\t%s", counts[t],
                      type ? WithoutModelsFolder(type->modelName).c_str() : "none");
        rows.push_back(row);
    }
    return rows;
}

} // namespace

void DrawStaticObjectTool(WinId window) {
    if (!s_static.initialised) Initialise();
    DrawObjectToolForm(s_static.form, window);
}

// Before the tool's first draw the list is empty, so each pick gives "no row" until then.
void SelectStaticObjectRow(int type) {
    const int rows = int(s_static.form.rows.size());
    s_static.form.selected = type >= 1 && type <= rows ? type - 1 : -1;
}

// The wait cursor is switched on here and off after the switch. A case must therefore leave with
// break: a return would keep the wait cursor on.
void OnStaticObjectCommand(int command) {
    const int cx = g_editor.cursorX, cy = g_editor.cursorY;
    WinSetWaitCursor(true);
    switch (command) {
    case kCmdPut: {
        // Undoes the row shift of the list: row 0 is type 1. With no row selected, -1 becomes type
        // 0.
        const unsigned char type = static_cast<unsigned char>(s_static.form.selected + 1);
        // The placement and the height correction sit in one lambda, so they form a single edit.
        EditStaticCells("Put", cx, cy, 0, [&] {
            CTerrainDLL::PutStaticObject(cx, cy, type);
            // A building stands on its footing, not on the footing's lowest point.
            CTerrainDLL::StaticCell cell = CTerrainDLL::GetStaticCell(cx, cy);
            // The cell is read back and compared first: if it does not hold the new type, the
            // placement did not take and nothing may be lifted.
            if (cell.id == type && PutLift(cx, cy, type, &cell.dz)) CTerrainDLL::SetStaticCell(cx, cy, cell);
        });
        break;
    }
    case kCmdDel:
        EditStaticCells("Del", cx, cy, 0, [&] { CTerrainDLL::DeleteStaticObject(cx, cy); });
        break;
    case kCmdClear: {
        int radius = 0;
        // A refused radius leaves the map untouched. The edit is given the same radius as the
        // clearing, so that it covers the cells that change.
        if (ReadClearRadius(s_static.form, &radius))
            EditStaticCells("Clear", cx, cy, radius, [&] { CTerrainDLL::ClearArea(cx, cy, radius); });
        break;
    }
    case kCmdSave:
        SaveStaticObjects();
        break;
    case kCmdLoad:
        // What was loaded is what the file holds.
        if (CTerrainDLL::LoadStatObj()) MarkEditsSaved(kEditsStaticGrid);
        break;
    case kCmdProp: {
        // Only the height is used here.
        EffectProperties values;
        // The dialog opens with default values, not with those of the object in the cell.
        if (RunPropertiesDialog(&values))
            EditStaticCells("Prop", cx, cy, 0, [&] { CTerrainDLL::AddStaticZ(cx, cy, values.height); });
        break;
    }
    case kCmdInfo: {
        // The dialog wants somewhere to put a row, but the counts are only for reading and the
        // value is dropped.
        int row = -1;
        RunObjectListDialog(ObjectCountRows(), false, &row);
        break;
    }
    default:
        break;
    }
    WinSetWaitCursor(false);
}
