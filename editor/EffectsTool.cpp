// "Particle systems": the placed effects at the editor cursor.
#include "editor/EditHistory.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/ObjectToolForm.h"
#include "effects/PlacedEffects.h"

namespace {

// Lists the placed effect types and edits the effects at the editor cursor. Drawing fills the form
// on first use, and its buttons post commands that OnEffectsCommand carries out later, using the
// selected row and the cursor cell of that moment.
struct EffectsToolState {
    bool initialised = false;
    ObjectToolForm form;
};
EffectsToolState s_effects;

// Rows are added in type order, so a row's index is the effect type itself, and AddPlacedEffect
// receives it unchanged.
void Initialise() {
    s_effects.initialised = true;
    s_effects.form.clearMax = 64;
    for (int type = 0; type < kPlacedEffectTypes; ++type)
        s_effects.form.rows.push_back(PlacedEffectTypeName(type));
}

// "Prop": the dialog shows the effect at the cursor; OK stores its values. Nothing without one.
void EditPlacedEffect(int x, int y) {
    const PlacedEffect* e = FindPlacedEffect(x, y);
    if (!e) return;
    // The dialog works on a copy, so Cancel leaves the effect as it was.
    EffectProperties values;
    values.size = e->size;
    values.height = e->height;
    values.mode = e->mode;
    if (RunPropertiesDialog(&values))
        SetPlacedEffectProperties(x, y, values.size, values.height, values.mode);
}

} // namespace

void DrawEffectsTool(WinId window) {
    if (!s_effects.initialised) Initialise();
    DrawObjectToolForm(s_effects.form, window);
}

void OnEffectsCommand(int command) {
    const int cx = g_editor.cursorX, cy = g_editor.cursorY;
    switch (command) {
    case kCmdPut: {
        const int type = s_effects.form.selected;
        if (type >= 0) EditPlacedEffects("Put effect", [&] { AddPlacedEffect(cx, cy, type, 0, 1.0f, 0.0f); });
        break;
    }
    case kCmdDel:
        EditPlacedEffects("Del effect", [&] { RemovePlacedEffectsAt(cx, cy); });
        break;
    case kCmdClear: {
        int radius = 0;
        if (ReadClearRadius(s_effects.form, &radius))
            EditPlacedEffects("Clear effects", [&] { RemovePlacedEffectsNear(cx, cy, radius); });
        break;
    }
    case kCmdProp:
        EditPlacedEffects("Effect properties", [&] { EditPlacedEffect(cx, cy); });
        break;
    case kCmdSave:
        SaveEffects();
        break;
    case kCmdLoad:
        // Loading adds the file's effects to those there are; undo takes them away again.
        EditPlacedEffects("Load effects", [] { LoadPlacedEffects(); });
        break;
    default: // "Info" has nothing to show here
        break;
    }
}
