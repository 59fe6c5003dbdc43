#pragma once
// The form the static-object, creature and effects tools share: the "Loaded objects" list,
// "Put", "Prop", "Del", "Clear" with its radius field, and "Save", "Load", "Info". Buttons post
// their control id as a command to the tool's window; the tool acts on it between frames.
#include <string>
#include <vector>

#include "platform/window/Window.h"

constexpr int kCmdPut = 1022, kCmdClear = 1024, kCmdSave = 1025, kCmdDel = 1027, kCmdLoad = 1028,
              kCmdProp = 1029, kCmdInfo = 1030;

struct ObjectToolForm {
    std::vector<std::string> rows; // "%s \t %.1f" and the like: a tab stop splits the columns
    int selected = -1;             // -1: no row
    char clearRadius[16] = "0";    // field 1035
    int clearMax = 64;             // 256 in the static-object tool
    bool saveLoadEnabled = true;
};

void DrawObjectToolForm(ObjectToolForm& form, WinId window);
// Field 1035 as a radius; false (with the range message) when it is refused.
bool ReadClearRadius(const ObjectToolForm& form, int* radius);
// Posts a command to a tool window (what a button does).
void PostToolCommand(WinId window, int command);
// A list-box row: the text up to its tab, then the rest at the tab stop; true when clicked.
bool TabbedListRow(const std::string& row, bool selected, float tabStop);
