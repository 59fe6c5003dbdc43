// Static-object drawing: not drawn yet (the catalogue loads the types; drawing comes next).
#include "world/StaticObjects.h"

void DrawStaticObjects(list<CStaticObject>*, list<CStaticObject>*, float, unsigned char) {}
void DrawStaticObjectsPass(bool vegetation) {
    if (vegetation) terrain.RenderStaticObjects(DrawStaticObjects);
}
