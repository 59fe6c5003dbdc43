#include "app/Keys.h"

int VirtualKeyFromSdlKey(int) {
    return 0;
}
void OnKeyDown(int) {}
void OnChar(int) {}
void OnMouseButton(int, bool) {}
