#pragma once
// The editor's modal dialogs: "Properties", "Monster properties", "List of objects in level",
// "Way point properties", and the OK / Cancel question. Each returns true for OK.
#include <string>
#include <vector>

#include "characters/Waypoints.h"

// Field checks with the range message a refused field gets; true when the text is a number
// within the range (the value is then stored).
bool ReadIntField(const char* text, int low, int high, int* out);
bool ReadFloatField(const char* text, float low, float high, float* out);

bool AskOkCancel(const char* title, const char* text);

// "Save changes?" with Save (Enter), Discard and Cancel (Escape, or closing the box). `text` says
// what is unsaved.
enum SaveChangesAnswer { kAnswerCancel = 0, kAnswerSave = 1, kAnswerDiscard = 2 };
constexpr const char* kSaveChangesTitle = "Save changes?";
SaveChangesAnswer AskSaveChanges(const char* text);

// "Properties": element size (0 .. 100), height (-128 .. 128), mode (-1: none selected).
struct EffectProperties {
    float size = 0, height = 0;
    int mode = -1;
};
bool RunPropertiesDialog(EffectProperties* values);

// "Monster properties": a render mode from the nine named ones, a view direction 0 .. 360.
bool RunMonsterPropertiesDialog(int* renderMode, int* viewDirection);

// "List of objects in level": the rows; `canSelect` enables "Select". *selected gets the row
// chosen with "Select" (true), or the dialog was closed (false).
bool RunObjectListDialog(const std::vector<std::string>& rows, bool canSelect, int* selected);

// "Way point properties" for one key.
struct WaypointDialogValues {
    std::string name;
    float x = 0, y = 0, z = 0;
    float time = 0;
    float pitch = 0, roll = 0;
    float curve = 0.25f; // the stored curve field + 0.25
    bool lookForward = false;
    float suggestion = 0; // time suggested from the previous segment's speed, 0 for none
};
// `animations` is the list the name is chosen from; an empty list can never be confirmed.
// `cursorX`, `cursorY` are what the "X" beside the position sets.
bool RunWaypointDialog(WaypointDialogValues* values, const std::vector<std::string>& animations, int cursorX,
                       int cursorY);

// The name of a path without its "data\models\" part (any letter case).
std::string WithoutModelsFolder(const char* path);
