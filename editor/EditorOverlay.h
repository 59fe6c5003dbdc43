#pragma once
// The editor's cursors and path markers drawn over the scene.

void DrawEditorOverlay();
