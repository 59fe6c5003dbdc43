#include "world/StaticObjects.h"

#include "characters/Creatures.h"

// No static world yet: nothing is loaded, the viewer is always outdoors.
// The creatures load with the first loading step of the static world.
void PreloadStaticObjects() { LoadCreatureKinds(); }
void ReleaseStaticObjectTypes() {}
bool StaticObjectClassesLoaded() { return false; }
const unsigned char* FindIndoorVisibility(float, float, float) { return nullptr; }
void DrawStaticObjects(list<CStaticObject>*, list<CStaticObject>*, float, unsigned char) {}
void DrawStaticObjectsPass(bool vegetation) {
    if (vegetation) terrain.RenderStaticObjects(DrawStaticObjects);
}
