// Drawing a skinned model in its render modes from the vertex memory.
#include "external/anim/ModelData.h"
#include "platform/gl/Gl.h"

namespace {

void BindArrays(const OrbModelData& d, bool texCoords) {
    const SkinnedVertex* v = d.vertices;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SkinnedVertex), v->pos);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, sizeof(SkinnedVertex), v->normal);
    glDisableClientState(GL_COLOR_ARRAY);
    if (texCoords) {
        glClientActiveTexture(GL_TEXTURE0);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(SkinnedVertex), v->uv);
    }
}

// Fixed-function light 0 from the model-space light (the modelview holds the model transform).
void SetUpFixedLight(const Lighting& l) {
    float pos[4] = {l.lightPos[0], l.lightPos[1], l.lightPos[2], 1.0f};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, l.diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, l.ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, l.specular);
    float none[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    float white[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, l.specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 24.0f);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
}

int DrawBatches(const OrbModelData& d, bool textured) {
    int triangles = 0;
    for (const DrawBatch& b : d.batches) {
        if (textured) {
            if (b.texture) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, b.texture);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
        }
        glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, d.indices.data() + b.firstIndex);
        triangles += b.indexCount / 3;
    }
    return triangles;
}

int DrawFlat(const OrbModelData& d, float grey) {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(grey, grey, grey, 1.0f);
    BindArrays(d, false);
    return DrawBatches(d, false);
}

int DrawLit(const OrbModelData& d, bool textured) {
    SetUpFixedLight(d.light);
    glColor4f(1, 1, 1, 1);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!textured) glDisable(GL_TEXTURE_2D);
    BindArrays(d, textured && d.hasTexCoords);
    return DrawBatches(d, textured && d.hasTexCoords);
}

// Mirror image of the creature's surroundings: eye-space reflection vectors into the cube map,
// turned by the cube-map matrix, modulated by the light.
int DrawCubeReflection(const OrbModelData& d, unsigned cubeMap) {
    SetUpFixedLight(d.light);
    glColor4f(1, 1, 1, 1);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadMatrixf(AnimLib().cubeMatrix);
    glMatrixMode(GL_MODELVIEW);
    BindArrays(d, false);
    int triangles = DrawBatches(d, false);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return triangles;
}

} // namespace

bool OrbAnimHardwareSkinning() {
    return false;
}

int DrawModel(OrbModelData& d, int mode, int value) {
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    int triangles = 0;
    switch (mode) {
    case ORB_SHADOW_GEN_STAGE:
        triangles = DrawFlat(d, float(value & 255) / 255.0f);
        break;
    case ORB_FULL_WHITE:
        triangles = DrawFlat(d, 1.0f);
        break;
    case ORB_COLORED:
        triangles = DrawLit(d, false);
        break;
    case ORB_CUBE_REFLEX: // without a cube map the creature shows its skin
        triangles = value > 0 ? DrawCubeReflection(d, unsigned(value)) : DrawLit(d, true);
        break;
    default:
        triangles = DrawLit(d, true);
        break;
    }
    glPopClientAttrib();
    glPopAttrib();
    return triangles;
}

void ReleaseModelGl(OrbModelData& d) {
    if (d.hwBuffer) glDeleteBuffers(1, &d.hwBuffer);
    if (d.hwIndexBuffer) glDeleteBuffers(1, &d.hwIndexBuffer);
    d.hwBuffer = d.hwIndexBuffer = 0;
}
