// Picking along the mouse ray: static objects by the segment query, creatures, path keys and
// the ground; the result becomes the editor's selection and cursor.
#include "editor/EditorPick.h"

#include "camera/Collision.h"
#include "characters/Creatures.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/WaypointTool.h"
#include "external/terrain/TerrainDLL.h"
#include "render/Frustum.h"
#include "world/StaticQueries.h"

namespace {

// The ray test of the creatures' hit: a hit needs a positive entry distance.
bool RayHitsSphere(const Vector3& n, const Vector3& f, const Vector3& centre, float radius) {
    const Vector3 d = f - n;
    // Coinciding points leave no direction to normalise, so such a ray counts as a miss.
    if (Length(d) <= 0) return false;
    return RaySphereDistance(n, Normalized(d), centre, radius) > 0;
}

} // namespace

// The winner is the first hit in path order, not the one nearest to the viewer. Nothing is
// deselected on a miss; the caller decides what happens then.
bool PickKey(const Vector3& n, const Vector3& f) {
    const WaypointPath* path = g_editor.path;
    if (!path) return false;
    for (int i = 0; i < path->count; ++i) {
        const Waypoint& k = (*path)[i];
        if (RayHitsSphere(n, f, Vector3{k.x, k.y, k.z}, 0.25f)) {
            SelectKey(i);
            return true;
        }
    }
    // The ground marks get a pass of their own, so a mark of key 0 cannot win over the sphere of
    // key 5.
    for (int i = 0; i < path->count; ++i) {
        const Waypoint& k = (*path)[i];
        // The mark's centre lies one radius above the terrain, so its sphere rests on the ground
        // and reaches 0.25 above it.
        const float g = CTerrainDLL::GetZ(int(k.x), int(k.y)) + 0.125f;
        if (RayHitsSphere(n, f, Vector3{k.x, k.y, g}, 0.125f)) {
            SelectKey(i);
            return true;
        }
    }
    return false;
}

// The steps run from static object to creature to path key, and a creature's cell replaces the
// cursor an object has set. The ground is asked only when all three found nothing. The row and the
// sector are selected last because they need the final type and cursor.
void PickAlongRay(const Vector3& n, const Vector3& f) {
    g_editor.staticType = 0;
    bool objectFound = false;
    const Vector3 step = (f - n) * 0.001f;
    // The ray is tested in pieces of a thousandth of its length, starting at n, so the search ends
    // at the object nearest to the viewer. The last piece ends at 0.999 of the way to f.
    for (int i = 1; i <= 999 && !objectFound; ++i) {
        const Vector3 a = n + step * float(i), b = n + step * float(i - 1);
        if (const CStaticObject* o = FindObjectHitBySegment(a.x, a.y, a.z, b.x, b.y, b.z, 1.0f)) {
            g_editor.cursorX = o->x;
            g_editor.cursorY = o->y;
            g_editor.staticType = o->type;
            objectFound = true;
        }
    }
    bool creatureHit = false;
    if (Creature* c = HitCreature(n.x, n.y, n.z, f.x, f.y, f.z)) {
        // This has to come before PickKey: it changes the selected path, and the keys tested below
        // are then those of the creature just hit.
        SelectCreature(CreatureSlot(c));
        g_editor.cursorX = int(c->x + 0.5f);
        g_editor.cursorY = int(c->y + 0.5f);
        // The old index belonged to the path selected before.
        SelectKey(-1);
        creatureHit = true;
    }
    const bool keyPicked = PickKey(n, f);
    if (!keyPicked && !objectFound && !creatureHit) {
        float px = 0, py = 0, pz = 0;
        CTerrainDLL::IsLineStabsGroundEx(n.x, n.y, n.z, f.x, f.y, f.z, &px, &py, &pz);
        // Adding a half rounds to the nearest whole cell: 12.6 becomes 13, 12.4 stays 12.
        g_editor.cursorX = int(px + 0.5f);
        g_editor.cursorY = int(py + 0.5f);
        g_editor.staticType = CTerrainDLL::GetStaticID(g_editor.cursorX, g_editor.cursorY);
    }
    SelectStaticObjectRow(g_editor.staticType);
    CTerrainDLL::SelectSector(g_editor.cursorX, g_editor.cursorY);
}

void PickAtCursor(int x, int y, int width, int height) {
    if (x <= 0 || x >= width || y <= 0 || y >= height) return;
    // Window rows count downwards while the unprojection counts upwards: at height 600, row 100
    // becomes 500.
    const double wy = double(height - y);
    double nx = 0, ny = 0, nz = 0, fx = 0, fy = 0, fz = 0;
    // Depth 0 gives the ray's start and depth 1 its end.
    UnprojectPoint(LastMainView(), double(x), wy, 0.0, &nx, &ny, &nz);
    UnprojectPoint(LastMainView(), double(x), wy, 1.0, &fx, &fy, &fz);
    PickAlongRay(Vector3{float(nx), float(ny), float(nz)}, Vector3{float(fx), float(fy), float(fz)});
}
