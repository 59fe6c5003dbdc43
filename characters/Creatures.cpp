// The frame's creature pass: every creature simulated, then drawn.
#include "characters/Creatures.h"

#include "characters/CreatureBehaviour.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"

void DrawAnimations(const View& view) {
    if (!g_switches.bAnimObj) return;
    const float dt = g_frameClock.timeFactor;
    ResetRenderState();
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glColor4f(1, 1, 1, 1);
    if (g_switches.bStopAll) g_frameClock.timeFactor = 0;
    for (int i = 0; i < kMaxCreatures; ++i)
        if (Creature* c = GetCreature(i)) UpdateCreature(*c);
    DrawCreatures(view, true);
    g_frameClock.timeFactor = dt;
    if (g_pipeline) g_pipeline->SetPointers();
}

void DrawCreatures(const View& view, bool mainPass) {
    for (int i = 0; i < kMaxCreatures; ++i) {
        Creature* c = GetCreature(i);
        if (!c || !c->kind) continue;
        if (!mainPass && !(c->z < g_waterLevel + 4.0f)) continue;
        c->draw.envTexture = c->cubeMap.facesRendered >= 6 ? int(c->cubeMap.texture) : 0;
        c->kind->Render(view, c->x, c->y, c->z, c->heading, c->pitch, c->roll, c->anim, c->draw, mainPass,
                        -1);
    }
}
