// The editor overlay: the cursor patch and its coordinates, the selected sector's outline, and
// every creature and camera path with its keys and curves while the timeline is stopped.
#include "editor/EditorOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "characters/Creatures.h"
#include "characters/Timeline.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorSelection.h"
#include "editor/WaypointTool.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "platform/window/SystemServices.h"
#include "render/TextDraw.h"
#include "textures/FixedTextures.h"

namespace {

struct OverlayState {
    // The setting is read from the ini file once, at the first path drawn; later changes to the
    // file are not seen while the program runs.
    bool resetRead = false;
    int resetWayPoints = 0;
};
OverlayState s_overlay;

struct PathColours {
    // `marker` colours a key's spheres and post, `curve` the line to the next key.
    float marker[3];
    float curve[3];
};
constexpr PathColours kCameraPositionColours = {{0, 0.5f, 0}, {0.25f, 1, 0.25f}};
constexpr PathColours kCameraTargetColours = {{0, 0, 0.5f}, {0.25f, 0.25f, 1}};
constexpr PathColours kCreatureColours = {{0.75f, 0, 0.5f}, {1, 0.75f, 0.75f}};

const PathColours& ColoursOf(const WaypointPath* path) {
    // Both cameras share one pair of colours, positions green and targets blue. A path that is
    // none of these four falls through to the creature colours.
    const int camera = CameraPathIndexOf(path);
    if (camera == kCamera0Positions || camera == kCamera1Positions) return kCameraPositionColours;
    if (camera == kCamera0Targets || camera == kCamera1Targets) return kCameraTargetColours;
    return kCreatureColours;
}

void Sphere(float x, float y, float z, double radius) {
    // The matrix is saved and restored so that the shift does not carry over to what is drawn
    // next.
    glPushMatrix();
    glTranslatef(x, y, z);
    GLUquadric* q = gluNewQuadric();
    gluSphere(q, radius, 8, 8);
    gluDeleteQuadric(q);
    glPopMatrix();
}

void ResetKeyFields(Waypoint& k) {
    // This writes to the path's own key, not to a copy, so the zeros remain after drawing.
    k.lookForward = 0;
    for (uint8_t& b : k.reserved0) b = 0;
    k.curve = 0;
    for (uint8_t& b : k.reserved1) b = 0;
}

// The 2 x 2 cells around the cursor, one texture copy over the patch.
void DrawSectorOutline(int sector) {
    if (sector < 0) return;
    // Splits the number DrawEditorOverlay builds as row * kTerrainSectors + column, and scales
    // both to cells: 2 * kTerrainSectors + 3 is column 3, row 2.
    const int x0 = (sector % kTerrainSectors) * kTerrainSectorSize,
              y0 = (sector / kTerrainSectors) * kTerrainSectorSize;
    glBegin(GL_LINE_LOOP);
    // Each side stops one cell short of its end corner, where the next side starts, so no corner
    // is sent twice; the line loop closes the last gap. Points are lifted 0.1 to stay clear of the
    // ground.
    for (int i = 0; i < kTerrainSectorSize; ++i)
        glVertex3f(float(x0 + i), float(y0), CTerrainDLL::GetZ(x0 + i, y0) + 0.1f);
    for (int j = 0; j < kTerrainSectorSize; ++j) {
        const int x = x0 + kTerrainSectorSize, y = y0 + j;
        glVertex3f(float(x), float(y), CTerrainDLL::GetZ(x, y) + 0.1f);
    }
    for (int i = kTerrainSectorSize; i > 0; --i) {
        const int x = x0 + i, y = y0 + kTerrainSectorSize;
        glVertex3f(float(x), float(y), CTerrainDLL::GetZ(x, y) + 0.1f);
    }
    for (int j = kTerrainSectorSize; j > 0; --j)
        glVertex3f(float(x0), float(y0 + j), CTerrainDLL::GetZ(x0, y0 + j) + 0.1f);
    glEnd();
}

// The selected creature: a blinking ring on the ground around it, a post up to its centre and
// its name, so the tools' target is plain to see.
void DrawSelectedCreature(const View& view) {
    const Creature* c = GetCreature(g_editor.creature);
    if (!c || !c->kind) return;
    // The ring is a fifth wider than the creature but never smaller than 1: radius 2 gives 2.4,
    // radius 0.5 gives 1.
    const float r = std::max(c->kind->radius * 1.2f, 1.0f);
    // Switches between 0.5 and 1 every 250 ms, so the ring dims but never goes black.
    const float b = 0.5f + 0.5f * float(int(GetMilliseconds() * 0.004) % 2);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(3.0f);
    glColor3f(b, b, 0);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 32; ++i) {
        const float a = float(i) * 6.2831853f / 32;
        const float x = c->x + r * std::cos(a), y = c->y + r * std::sin(a);
        glVertex3f(x, y, CTerrainDLL::GetZ(int(x), int(y)) + 0.2f);
    }
    glEnd();
    // The post and the name end half a ring radius above the creature's z plus its height.
    const float top = c->z + c->kind->height + r * 0.5f;
    glBegin(GL_LINES);
    glVertex3f(c->x, c->y, CTerrainDLL::GetZ(int(c->x), int(c->y)) + 0.2f);
    glVertex3f(c->x, c->y, top);
    glEnd();
    // The line width is global GL state; left at 3, later lines would come out thick as well.
    glLineWidth(1.0f);
    char label[300];
    std::snprintf(label, sizeof label, "selected: %s (%d)", WithoutModelsFolder(c->kind->path).c_str(),
                  g_editor.creature);
    DrawWorldText(view, c->x, c->y, top, label);
}

} // namespace

void DrawCursorPatch(int cx, int cy) {
    // Two strips, each one cell wide and two long. Texture coordinates run 0, 0.5, 1 both ways,
    // and heights are read from one cell before the cursor to one after it.
    for (int i = cx - 1; i <= cx; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = cy - 1; j <= cy + 1; ++j) {
            const float t = float(j - cy + 1) / 2;
            glTexCoord2f(float(i - cx + 1) / 2, t);
            glVertex3f(float(i), float(j), CTerrainDLL::GetZ(i, j) + 0.05f);
            glTexCoord2f(float(i - cx + 2) / 2, t);
            glVertex3f(float(i + 1), float(j), CTerrainDLL::GetZ(i + 1, j) + 0.05f);
        }
        glEnd();
    }
}

void DrawPathMarkers(const View& view, WaypointPath* path) {
    if (!path) return;
    if (!s_overlay.resetRead) {
        s_overlay.resetRead = true;
        s_overlay.resetWayPoints = int(GetIniValue("reset_way_points", "engine.ini", 0));
    }
    const PathColours& colours = ColoursOf(path);
    const bool selectedPath = path == g_editor.path;
    for (int j = 0; j < path->count; ++j) {
        // While the timeline plays, the function returns before touching or drawing a key.
        if (TimelinePlaying()) return;
        Waypoint& k = (*path)[j];
        if (s_overlay.resetWayPoints) ResetKeyFields(k);
        if (selectedPath && j == SelectedKey()) {
            // Flips between 0 and 1 every 100 ms, so the selected key blinks black and yellow.
            const float b = float(int(GetMilliseconds() * 0.01) % 2);
            glColor3f(b, b, 0);
        } else {
            glColor3fv(colours.marker);
        }
        // Set again for each key, so the shapes do not depend on the state DrawWorldText left
        // behind.
        glDisable(GL_TEXTURE_2D);
        Sphere(k.x, k.y, k.z, 0.25);
        const float g = CTerrainDLL::GetZ(int(k.x), int(k.y));
        glBegin(GL_LINES);
        glVertex3f(k.x, k.y, k.z);
        glVertex3f(k.x, k.y, g);
        glEnd();
        // Raised by its own radius, so this smaller sphere rests on the ground below the key.
        Sphere(k.x, k.y, g + 0.125f, 0.125);
        char label[64];
        std::snprintf(label, sizeof label, "%s (%d)", k.animation, j);
        DrawWorldText(view, k.x, k.y, k.z, label);
        const int before = GetPrevPoint(*path, j), after = GetNextPoint(*path, j);
        const int beyond = GetNextPoint(*path, after);
        // A next point equal to the key itself means there is no further segment. The marker and
        // label are already drawn by then, so the last key shows too.
        if (after == j) continue;
        glDisable(GL_TEXTURE_2D);
        glColor3fv(colours.curve);
        glBegin(GL_LINE_STRIP);
        // 21 points from 0 to 1 in steps of 0.05 make 20 line pieces from this key to the next.
        for (int s = 0; s <= 20; ++s) {
            const Vector3 p = KeySegmentPoint(*path, before, j, after, beyond, float(s) * 0.05f);
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
}

void DrawEditorOverlay(const View& view) {
    const int cx = g_editor.cursorX, cy = g_editor.cursorY;
    DrawScreenText(5, 4, 20, "%d,%d", cx, cy);
    glDepthFunc(GL_LEQUAL);
    DrawSelectedCreature(view);
    // Near the map's edge the function ends here, so the patch, the sector outline and the paths
    // are all left out, while the coordinates and the selected creature are still drawn.
    if (cx < 16 || cx > 1008 || cy < 16 || cy > 1008) return;

    glDisable(GL_TEXTURE_2D);
    // The patch is drawn twice at the same heights; the second pass needs "less or equal" to get
    // past the depth of the first.
    glDepthFunc(GL_LEQUAL);
    const float p = (std::sin(g_frameClock.envClock * 4) + 1) * 0.5f;
    // `p` swings between 0 and 1, so the tint's alpha pulses between 0.125 and 0.25.
    const float alpha = (p + 1) * 0.125f;
    if (g_editor.staticType > 0)
        glColor4f(1, 0, 0, alpha);
    else
        glColor4f(0, 1, 0, alpha);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawCursorPatch(cx, cy);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, kPricelTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // With this blend, black texels leave the tinted patch as it is and brighter ones lighten it.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    // GL_MODULATE multiplies the texture by the current colour, so the tint must be reset to
    // white.
    glColor4f(1, 1, 1, 1);
    DrawCursorPatch(cx, cy);

    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", cx, cy);
    DrawWorldText(view, float(cx), float(cy), CTerrainDLL::GetZ(cx, cy) + 0.5f, text);
    glDisable(GL_BLEND);

    // The sector the pick chose, outlined on the ground.
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 0);
    DrawSectorOutline(kTerrainSectors * (cy / kTerrainSectorSize) + cx / kTerrainSectorSize);

    for (int slot = 0; slot < kMaxCreatures; ++slot)
        if (Creature* c = GetCreature(slot)) DrawPathMarkers(view, &c->waypoints);
    DrawPathMarkers(view, &CameraPositionPath(0));
    DrawPathMarkers(view, &CameraTargetPath(0));
    DrawPathMarkers(view, &CameraPositionPath(1));
    DrawPathMarkers(view, &CameraTargetPath(1));
    // White and texturing are put back for whatever is drawn after the overlay.
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
}
