#pragma once
// The static-object catalogue (trees, rocks, buildings) and its drawing.

void PreloadStaticObjects();
void ReleaseStaticObjectTypes();
// True once at least one object class is loaded; the static-object pass needs it.
bool StaticObjectClassesLoaded();
// The functional object holding the viewer, if any, and its visibility bytes (null outdoors).
const unsigned char* FindIndoorVisibility(float x, float y, float z);
