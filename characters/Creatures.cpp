// The frame's creature pass: every creature simulated, then drawn.
#include "characters/Creatures.h"

#include "characters/CreatureBehaviour.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"

// Runs the creatures' frame in two halves: UpdateCreatures advances each filled slot by the
// frame's time factor, and DrawAnimations sets up the GL state before calling DrawCreatures. Both
// return at once when bAnimObj is off, while DrawCreatures has no such test of its own. Culling
// fills each creature's draw record and drawing reads it back, so both must use the same view.
void UpdateCreatures() {
    if (!g_switches.bAnimObj) return;
    // Stopped creatures neither move nor animate: they get no time this frame.
    const float dt = g_switches.bStopAll ? 0.0f : g_frameClock.timeFactor;
    for (int i = 0; i < kMaxCreatures; ++i)
        if (Creature* c = GetCreature(i)) UpdateCreature(*c, dt);
}

void DrawAnimations(const View& view) {
    if (!g_switches.bAnimObj) return;
    ResetRenderState();
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glColor4f(1, 1, 1, 1);
    const int selected = SelectedCreature();
    if (const Creature* c = selected >= 0 ? GetCreature(selected) : nullptr)
        if (c->kind) DrawSelectionMarkers(*c);
    DrawCreatures(view, true);
    if (g_pipeline) g_pipeline->SetPointers();
}

void DrawCreatures(const View& view, bool mainPass) {
    // Every creature culled for the view first, then the chosen ones drawn.
    Creature* chosen[kMaxCreatures];
    int count = 0;
    for (int i = 0; i < kMaxCreatures; ++i) {
        Creature* c = GetCreature(i);
        if (!c || !c->kind) continue;
        // With the water at 10, a creature at 13.9 is kept and one at 14 is skipped.
        if (!mainPass && !(c->z < g_waterLevel + 4.0f)) continue;
        // Until six faces have been counted, the record gets 0 instead of a half-filled cube map.
        c->draw.envTexture = c->cubeMap.facesRendered >= 6 ? int(c->cubeMap.texture) : 0;
        if (c->kind->Cull(view, c->x, c->y, c->z, c->draw, mainPass)) chosen[count++] = c;
    }
    for (int i = 0; i < count; ++i) {
        Creature* c = chosen[i];
        c->kind->DrawCulled(view, c->x, c->y, c->z, c->heading, c->pitch, c->roll, c->anim, c->draw, mainPass,
                            -1);
    }
}
