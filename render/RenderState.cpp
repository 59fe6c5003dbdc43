// The fixed render-state reset and the texture-unit helpers.
#include "render/RenderState.h"

#include "platform/gl/Gl.h"
#include "render/StateBits.h"

// Puts the context into a known state between passes and wraps the unit selection this needs.
// ResetRenderState works through DisableTextureUnit, which selects each unit before changing it,
// because GL applies texture enables to the active unit. The count starts at 1, so a failed query
// still reports one unit.
int GetTextureUnitCount() {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    return units;
}

void SetActiveTextureUnit(int unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
}

void SetClientTextureUnit(int unit) {
    glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
}

void DisableTextureUnit(int unit) {
    ForgetTextureUnit(unit);
    SetActiveTextureUnit(unit);
    glDisable(GL_TEXTURE_CUBE_MAP_EXT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void ResetRenderState() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);

    // Units 2 and 3 only on four-unit hardware, as the program always did.
    if (GetTextureUnitCount() == 4) {
        DisableTextureUnit(3);
        DisableTextureUnit(2);
    }
    DisableTextureUnit(1);
    // Unit 0 comes last so that it stays active, and the enable below textures it and no other
    // unit.
    DisableTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    SetClientTextureUnit(0);

    glColor4f(1, 1, 1, 1);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);

    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glDisable(GL_REGISTER_COMBINERS_NV);

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    SetClientTextureUnit(1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    SetClientTextureUnit(0);
    NoteBaseState();
}

// Each call needs one PopScreenProjection, or the matrix stacks fill up.
void PushScreenProjection(double width, double height) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, width, 0, height);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void PopScreenProjection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The model-view matrix is popped second so that it is left as the current mode.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
