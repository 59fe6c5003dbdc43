#include "editor/EditorOverlay.h"

void DrawEditorOverlay() {}
