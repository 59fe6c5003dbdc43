// Overlays over the scene: the fade of the loading picture, the minimap with its hint symbol,
// the maker's logos, and the viewer's key list, frame rate and short notes.
#include "app/Overlays.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/Application.h"
#include "app/FrameDriver.h"
#include "app/Keys.h"
#include "app/LoadingScreen.h"
#include "app/RunSettings.h"
#include "camera/Camera.h"
#include "camera/Capture.h"
#include "camera/FrameStatistics.h"
#include "characters/Creatures.h"
#include "characters/InfoOverlay.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/RenderState.h"
#include "render/TextDraw.h"
#include "textures/FixedTextures.h"
#include "textures/TextureRegistry.h"

namespace {
// HUD units the overlay slides right to leave the view. The minimap frame's left edge is at 4608 -
// 701 = 3907, and 3907 + 1228 = 5135 lies just past the 5120 edge. A larger or more central map
// needs a larger value.
constexpr float kHudOut = 1228.0f;
// Width and height of the HUD's own coordinate space, so positions such as the centre 2560 do not
// depend on the window size.
constexpr float kHudSize = 5120.0f;

// A texture loaded on first use; 0 when the file is missing (the item is then skipped).
struct LazyTexture {
    const char* path;
    // Set before the load, so a missing file is tried once and not again on each frame.
    bool tried = false;
    unsigned id = 0;
    unsigned Get() {
        if (!tried) {
            tried = true;
            id = LoadTexture(path);
        }
        return id;
    }
};

// State that lasts between frames, held in the single s_overlay. The clocks and opacities advance
// inside the drawing functions, so calling one of those twice in a frame makes its animation run
// twice as fast.
struct OverlayState {
    int fadeState = 2;
    // Starts above 1, which GL clamps to opaque. At 0.02 per frame-time unit the picture stays
    // solid for the first 10 units and then fades over 50 more.
    float fadeOpacity = 1.2f;
    float hudOffset = kHudOut;
    float hintOpacity = 0.0f;
    bool logoPlacementRead = false;
    // Percent of the window: the logo's centre, measured from the left and the top, and its half
    // width and half height.
    float logoX = 50, logoY = 50, logoW = 25, logoH = 25;
    LazyTexture mapFrame{"data\\Textures\\hud\\mapframe.jpg"};
    LazyTexture hint{"data\\textures\\qmark.jpg"};
    LazyTexture oemLogo{"data\\oemlogo.jpg"};
    LazyTexture makerLogo{"data\\Textures\\logos\\dudodazoro.jpg"};
    // The viewer's lines: frame-time units since the first frame (the walk hint), and the
    // screenshot note's count and the units it has been up.
    float runUnits = 0.0f;
    // Compared with the count of the last screenshot result; a difference starts a new note.
    int shotsNoted = 0;
    // Negative means no note is up.
    float shotNoteUnits = -1.0f;
};
OverlayState s_overlay;

// A quad from (x0, y0) to (x1, y1) with the texture's (0, 0) at the lower left.
void TexturedQuad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glEnd();
}

// Draws with whatever colour, texture and blend state the caller has set; half is half the side
// length.
void SquareOutline(float cx, float cy, float half) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(cx - half, cy - half);
    glVertex2f(cx + half, cy - half);
    glVertex2f(cx + half, cy + half);
    glVertex2f(cx - half, cy + half);
    glEnd();
}

// A filled square of half-size 10 at twice the offset (dx, dy) from the centre, when it stays
// well inside the map.
void MapMarker(float cx, float cy, float r, float dx, float dy) {
    // The map shows 2 HUD units per world unit at its size of 1024, hence the doubling. There r is
    // 512 and the limit 432, so an object 200 units away is drawn 400 from the centre, while one
    // 216 away on either axis is left out.
    if (!(std::fabs(dx) * 2 < r - 80 && std::fabs(dy) * 2 < r - 80)) return;
    const float x = cx + 2 * dx, y = cy + 2 * dy;
    glBegin(GL_QUADS);
    glVertex2f(x - 10, y - 10);
    glVertex2f(x + 10, y - 10);
    glVertex2f(x + 10, y + 10);
    glVertex2f(x - 10, y + 10);
    glEnd();
}

void StepHint() {
    // The information overlay of the previous frame tells whether a spot is targeted.
    const bool spot = InfoSpotTargeted();
    // Outside fly mode the symbol is wanted in two cases: a spot is targeted while the info page
    // is 0, or no spot is targeted in advanced mode and the camera is low over the water level.
    const bool wanted =
        !g_switches.flyMode && ((spot && InfoPage() == 0) ||
                                (!spot && g_run.advancedMode && g_camera.z < g_waterLevel + kInfoSpotHeight));
    // A full fade in or out takes 5 frame-time units. The clamps below keep the value from running
    // past its ends, which would delay the next change of direction.
    s_overlay.hintOpacity += (wanted ? 0.2f : -0.2f) * g_frameClock.timeFactor;
    if (s_overlay.hintOpacity < 0.0f) s_overlay.hintOpacity = 0.0f;
    if (s_overlay.hintOpacity > 1.0f) s_overlay.hintOpacity = 1.0f;
    if (s_overlay.hintOpacity <= 0.0f || !s_overlay.hint.Get()) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, s_overlay.hint.Get());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, s_overlay.hintOpacity);
    // The centre of the HUD space. The caller's slide translation still applies, so the symbol
    // moves in and out together with the minimap.
    TexturedQuad(2560 - 128, 2560 - 128, 2560 + 128, 2560 + 128);
}
} // namespace

float FadeOpacity() {
    return s_overlay.fadeOpacity;
}
int FadeState() {
    return s_overlay.fadeState;
}
float HudSlideOffset() {
    return s_overlay.hudOffset;
}

void ShowFadeScreen() {
    // Once the opacity reaches 0 the state becomes 0, so this step no longer runs and later calls
    // return before touching GL.
    if (s_overlay.fadeState == 2) s_overlay.fadeOpacity -= 0.02f * g_frameClock.timeFactor;
    if (s_overlay.fadeOpacity <= 0.0f) {
        s_overlay.fadeState = 0;
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    PushScreenProjection(100, 100);
    if (IsDeveloperMode()) {
        glDisable(GL_TEXTURE_2D);
        glColor4f(0, 0, 0, s_overlay.fadeOpacity);
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, kLoadingTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(1, 1, 1, s_overlay.fadeOpacity);
    }
    TexturedQuad(0, 0, 100, 100);
    PopScreenProjection();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Needs the HUD projection in place and the depth test off, as ShowMapPreview arranges. It leaves
// blending and texture state changed for the caller to reset.
void DrawMiniMap(float cx, float cy, float s, unsigned frameTexture) {
    const float r = s / 2;
    // World y runs along u and world x runs backwards along v, 1024 world units to the whole
    // texture. With the corner coordinates below, +x points right on screen and +y up, the same
    // directions MapMarker uses.
    const float u = g_camera.y / 1024.0f, v = 1.0f - g_camera.x / 1024.0f;

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.75f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, kMapPreviewTexture);
    // Near the edge of the world the quarter-texture margin leaves the 0 to 1 range; with repeat
    // wrapping the opposite side of the map would appear there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBegin(GL_QUADS);
    glTexCoord2f(u + 0.25f, v + 0.25f);
    glVertex2f(cx - r, cy + r);
    glTexCoord2f(u - 0.25f, v + 0.25f);
    glVertex2f(cx - r, cy - r);
    glTexCoord2f(u - 0.25f, v - 0.25f);
    glVertex2f(cx + r, cy - r);
    glTexCoord2f(u + 0.25f, v - 0.25f);
    glVertex2f(cx + r, cy + r);
    glEnd();

    // Viewer and view cone add the map's colour onto themselves.
    glShadeModel(GL_SMOOTH);
    // The result is source * (source + destination), where the combine mode below makes the source
    // the map texel plus the vertex colour.
    glBlendFunc(GL_SRC_COLOR, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_ADD);
    glColor3f(0.5f, 1, 1);
    SquareOutline(cx, cy, 10);
    glPushMatrix();
    glTranslatef(cx, cy, 0);
    // The cone is modelled pointing up, so yaw 0 looks along +y and yaw 90 along +x.
    glRotatef(-g_camera.yaw, 0, 0, 1);
    constexpr float kDegToRad = 0.017453292519943295f;
    // The rotation turns only the vertices, so the texture coordinates of the two far corners are
    // turned here by hand. The corners lie about 34 degrees either side of the view direction,
    // from atan(341.33 / 512).
    const float a1 = (-g_camera.yaw - 34.0f) * kDegToRad, a2 = (34.0f - g_camera.yaw) * kDegToRad;
    // The far corners are about 615 HUD units from the tip, and 2048 units span one whole texture:
    // 615 / 2048 is about 0.3005. It must change together with the corner vertices below.
    constexpr float kConeTex = 0.30045336f;
    glBegin(GL_TRIANGLES);
    glColor4f(0.3f, 0.3f, 0.3f, 0.3f);
    glTexCoord2f(u - 0.00048828125f, v + 0.00048828125f);
    glVertex2f(0, 0);
    glColor4f(0.25f, 0.25f, 0.25f, 0.25f);
    glTexCoord2f(u + kConeTex * std::cos(a1), v + kConeTex * std::sin(a1));
    glVertex2f(341.33334f, 512);
    glTexCoord2f(u + kConeTex * std::cos(a2), v + kConeTex * std::sin(a2));
    glVertex2f(-341.33334f, 512);
    glEnd();
    glPopMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // The developer also sees where the enterable objects stand.
    if (IsDeveloperMode()) {
        if (list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly()) {
            // Markers are plain colour. Under the blend still in force a channel of 0 stays 0 and
            // a channel of 1 saturates, so pure red and blue come out solid.
            glDisable(GL_TEXTURE_2D);
            glColor3f(1, 0, 0);
            for (int i = 0; i < objects->Count(); i++) {
                const CStaticObject* o = (*objects)[i];
                if (o) MapMarker(cx, cy, r, o->x - g_camera.x, o->y - g_camera.y);
            }
            glEnable(GL_TEXTURE_2D);
        }
    }
    // Everyone sees the creatures.
    glDisable(GL_TEXTURE_2D);
    glColor3f(0, 0, 1);
    for (int slot = 0; slot < kMaxCreatures; ++slot)
        if (const Creature* c = GetCreature(slot)) MapMarker(cx, cy, r, c->x - g_camera.x, c->y - g_camera.y);
    glEnable(GL_TEXTURE_2D);

    if (frameTexture) {
        // The alpha test replaces blending here: frame texels with alpha of 0.5 or less are
        // dropped and the map drawn before stays visible there.
        glDisable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, frameTexture);
        // The frame sits off centre. For s = 1024, a is 701 and b is 522, so it reaches further to
        // the left and below than to the right and above.
        const float a = float(int(0.01f * s + 0.675f * s)), b = float(int(0.01f * s + 0.5f * s));
        glBegin(GL_QUADS);
        // Running from -1 to 0 gives the same picture as 0 to 1 under repeat wrapping.
        glTexCoord2f(-1, 1);
        glVertex2f(cx - a, cy + b);
        glTexCoord2f(0, 1);
        glVertex2f(cx + b, cy + b);
        glTexCoord2f(0, 0);
        glVertex2f(cx + b, cy - a);
        glTexCoord2f(-1, 0);
        glVertex2f(cx - a, cy - a);
        glEnd();
        glDisable(GL_ALPHA_TEST);
    }
    glShadeModel(GL_FLAT);
}

// The bShowConsole switch drives the slide: on moves the HUD towards 0, off towards kHudOut, in
// about 1228 / 128 = 9.6 frame-time units.
void ShowMapPreview() {
    const float step = 128.0f * g_frameClock.timeFactor;
    if (g_switches.bShowConsole) {
        s_overlay.hudOffset -= step;
        if (s_overlay.hudOffset < 0.0f) s_overlay.hudOffset = 0.0f;
    } else {
        s_overlay.hudOffset += step;
        if (s_overlay.hudOffset >= kHudOut) {
            s_overlay.hudOffset = kHudOut;
            // Fully out of view, nothing is drawn and StepHint does not run, so the hint's opacity
            // stands still until the HUD returns.
            return;
        }
    }
    glDisable(GL_DEPTH_TEST);
    const bool lodBias = HasLodBias();
    // A negative bias picks sharper mipmap levels for the HUD. It is texture-unit state, so it is
    // set back to 0 below or the scene's textures would keep it.
    if (lodBias) glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, -2.0f);
    PushScreenProjection(kHudSize, kHudSize);
    glTranslatef(s_overlay.hudOffset, 0, 0);
    if ((g_run.editorMode || g_switches.bShowFPS) && (g_run.demoMode == 0 || IsDeveloperMode()))
        DrawMiniMap(4608, 4608, 1024, s_overlay.mapFrame.Get());
    StepHint();
    PopScreenProjection();
    if (lodBias) glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.0f);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_DEPTH_TEST);
}

void DrawLogos() {
    if (IsDeveloperMode() || g_run.editorMode) return;
    if (!s_overlay.logoPlacementRead) {
        // The placement is read once per run; later edits of the ini file have no effect until the
        // next start.
        s_overlay.logoPlacementRead = true;
        s_overlay.logoX = GetIniValue("logo_pos_x", "data\\oemlogo.ini", 50);
        s_overlay.logoY = GetIniValue("logo_pos_y", "data\\oemlogo.ini", 50);
        s_overlay.logoW = GetIniValue("logo_size_x", "data\\oemlogo.ini", 25);
        s_overlay.logoH = GetIniValue("logo_size_y", "data\\oemlogo.ini", 25);
    }
    PushScreenProjection(100, 100);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.25f);
    glColor4f(1, 1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (unsigned oem = s_overlay.oemLogo.Get()) {
        // The ini counts y from the top, GL from the bottom. The sizes are added on both sides, so
        // the defaults 50 and 25 cover 25 to 75 percent.
        const float cx = s_overlay.logoX, cy = 100 - s_overlay.logoY;
        glBindTexture(GL_TEXTURE_2D, oem);
        TexturedQuad(cx - s_overlay.logoW, cy - s_overlay.logoH, cx + s_overlay.logoW, cy + s_overlay.logoH);
    }
    if (unsigned maker = s_overlay.makerLogo.Get()) {
        glBindTexture(GL_TEXTURE_2D, maker);
        TexturedQuad(1, 3, 21, 13);
    }
    PopScreenProjection();
    ResetRenderState();
}

namespace {

constexpr float kShotNoteUnits = 75.0f; // three seconds

// A dark, see-through panel behind text, in window pixels (origin bottom left).
void TextPanel(int x0, int y0, int x1, int y1) {
    PushScreenProjection(g_windowWidth, g_windowHeight);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    glBegin(GL_QUADS);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
    glEnd();
    PopScreenProjection();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// One line of text on its own panel, centred at height y.
void NoteLine(int y, float size, const char* text) {
    // Characters are taken as half the text size wide: "Escape: quit now" at size 20 is 16 * 10 =
    // 160 pixels, and starts at x = 432 in a window 1024 wide.
    const int charWidth = int(size * 0.5f);
    const int width = int(std::strlen(text)) * charWidth;
    const int x = (g_windowWidth - width) / 2;
    TextPanel(x - 8, y - 6, x + width + 8, y + int(size * 0.5f) + 6);
    // Text wider than the window gives a negative x, which would turn into a huge unsigned value,
    // so it starts at 0 instead. The "%s" keeps percent signs in a path from being read as
    // formats.
    DrawScreenText(unsigned(x > 0 ? x : 0), unsigned(y), size, "%s", text);
}

// The keys of the current modes on a panel in the upper left.
void DrawKeyList() {
    int count = 0;
    const KeyListRow* rows = KeyListRows(&count);
    const unsigned modes = CurrentKeyListModes();
    constexpr int kColumns = 78; // the longest row: keys column and action
    // Solves kColumns * size / 2 = window width - 40. A window 640 wide gives about 15.4; one 1024
    // wide gives 25.2, which is capped at 20.
    float size = 2.0f * float(g_windowWidth - 40) / kColumns;
    if (size > 20.0f) size = 20.0f;
    const int line = int(size * 0.75f) + 2;
    int shown = 0;
    // The rows are counted first because the panel has to be sized and drawn before the text on
    // it. The filter must match the one in the drawing loop.
    for (int i = 0; i < count; ++i) shown += (rows[i].modes & modes) ? 1 : 0;
    const int top = g_windowHeight - 40;
    const int bottom = top - line * (shown + 1);
    TextPanel(12, bottom - 8, 20 + int(kColumns * size * 0.5f), top + line);
    int y = top;
    DrawScreenText(20, unsigned(y > 0 ? y : 0), size, "Keys (h or ? closes this list)");
    for (int i = 0; i < count; ++i) {
        if (!(rows[i].modes & modes)) continue;
        y -= line;
        // Rows that would fall below the window are dropped; y is passed as unsigned and must not
        // be negative.
        if (y < 0) break;
        DrawScreenText(20, unsigned(y), size, "%-24s %s", rows[i].keys, rows[i].action);
    }
}

} // namespace

void ResetViewerOverlays() {
    s_overlay.runUnits = 0.0f;
    // Takes over the present count, so a screenshot made earlier does not bring up its note again.
    s_overlay.shotsNoted = LastScreenshot().count;
    s_overlay.shotNoteUnits = -1.0f;
}

void DrawViewerOverlays() {
    s_overlay.runUnits += g_frameClock.timeFactor;
    const int h = g_windowHeight;
    if (FrameRateShown()) {
        TextPanel(4, h - 26, 150, h - 6);
        DrawScreenText(10, unsigned(h > 20 ? h - 20 : 0), 20, "FPS %d", int(CurrentFrameRate() + 0.5f));
    }
    if (KeyListShown()) DrawKeyList();

    // Notes along the bottom, above the logos.
    int noteY = h / 6;
    if (ExitFlightRunning()) {
        NoteLine(noteY, 20, "Escape: quit now");
        // Each note shown moves the next one up by 30 pixels, so they stack without overlapping.
        noteY += 30;
    }
    const ScreenshotResult& shot = LastScreenshot();
    if (shot.count != s_overlay.shotsNoted) {
        s_overlay.shotsNoted = shot.count;
        // A further screenshot while a note is up restarts its time with the new result.
        s_overlay.shotNoteUnits = 0.0f;
    }
    if (s_overlay.shotNoteUnits >= 0.0f) {
        char text[300];
        std::string path = shot.path;
        // Changes only the local copy for display; the stored path keeps its backslashes.
        for (char& c : path)
            if (c == '\\') c = '/';
        // A path too long for the buffer is cut off, still with its end mark.
        snprintf(text, sizeof text, shot.saved ? "saved %s" : "Error: screenshot not saved: %s",
                 path.c_str());
        NoteLine(noteY, 20, text);
        noteY += 30;
        s_overlay.shotNoteUnits += g_frameClock.timeFactor;
        if (s_overlay.shotNoteUnits > kShotNoteUnits) s_overlay.shotNoteUnits = -1.0f;
    }
    // The hint's clock also runs while the key list or another mode hides it, so it can expire
    // unseen. By the rate given for the screenshot note, 25 units a second, its 300 units last 12
    // seconds.
    const bool walking = (CurrentKeyListModes() & kKeysWalk) != 0 && !ExitFlightRunning();
    if (walking && !KeyListShown() && s_overlay.runUnits < kWalkHintUnits) NoteLine(noteY, 20, kWalkHintText);
}
