#include "world/StaticObjects.h"

// No static world yet: nothing is loaded, the viewer is always outdoors.
void PreloadStaticObjects() {}
void ReleaseStaticObjectTypes() {}
bool StaticObjectClassesLoaded() { return false; }
const unsigned char* FindIndoorVisibility(float, float, float) { return nullptr; }
