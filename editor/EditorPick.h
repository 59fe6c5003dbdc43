#pragma once
// The editor's pick: a click into the main window chooses a static object, a creature, a key of
// the selected path or a terrain cell along the mouse ray.
#include "foundation/Math.h"

// The left button went down at client position (x, y) of the main window (width x height).
void PickAtCursor(int x, int y, int width, int height);
// The pick with the ray from near point n towards far point f.
void PickAlongRay(const Vector3& n, const Vector3& f);
// Keys of the selected path under the ray (sphere 0.25 at the key, then 0.125 at its ground
// mark); selects the first one hit.
bool PickKey(const Vector3& n, const Vector3& f);
