// Drawing a skinned model in its render modes: from the vertex memory (CPU skinning) or from
// the bind pose through a vertex stage (hardware skinning); the shaded modes add their vertex
// stage, register combiners and texture shaders.
#include "external/anim/ModeTextures.h"
#include "external/anim/ModelData.h"
#include "external/anim/SkinStages.h"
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

// The vertices of one draw: the fixed vertex stage over the vertex memory, or a stage of ours
// (always for the shaded kinds, for the others when skinning in hardware).
class Vertices {
  public:
    Vertices(OrbModelData& d, StageKind kind, bool hw, bool texCoords) : d_(d), hw_(hw) {
        bool shaded = kind >= StageKind::Refract;
        if (hw || shaded) {
            staged_ = BeginStage(d, kind, hw);
            ok_ = staged_;
        } else {
            BindArrays(d, texCoords);
        }
    }
    ~Vertices() {
        if (staged_) EndStage(d_, hw_);
    }
    bool ok() const { return ok_; }

  private:
    OrbModelData& d_;
    bool hw_;
    bool staged_ = false, ok_ = true;
};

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

// Draws every batch after `bind` prepared its textures; triangles drawn.
template <class Bind> int DrawBatches(OrbModelData& d, Bind bind) {
    int triangles = 0;
    for (DrawBatch& b : d.batches) {
        bind(b);
        glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, d.indices.data() + b.firstIndex);
        triangles += b.indexCount / 3;
    }
    return triangles;
}
int DrawBatches(OrbModelData& d) {
    return DrawBatches(d, [](const DrawBatch&) {});
}

void BindUnit2D(int unit, unsigned texture) {
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

int DrawFlat(OrbModelData& d, float grey, bool hw) {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(grey, grey, grey, 1.0f);
    Vertices v(d, StageKind::Flat, hw, false);
    return v.ok() ? DrawBatches(d) : 0;
}

int DrawLit(OrbModelData& d, bool textured, bool hw) {
    SetUpFixedLight(d.light);
    glColor4f(1, 1, 1, 1);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    textured = textured && d.hasTexCoords;
    if (!textured) glDisable(GL_TEXTURE_2D);
    Vertices v(d, StageKind::Lit, hw, textured);
    if (!v.ok()) return 0;
    if (!textured) return DrawBatches(d);
    return DrawBatches(d, [](const DrawBatch& b) {
        if (b.texture) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, b.texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    });
}

// Mirror image of the creature's surroundings: eye-space reflection vectors into the cube map,
// turned by the cube-map matrix, modulated by the light.
int DrawCubeReflection(OrbModelData& d, unsigned cubeMap, bool hw) {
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
    int triangles = 0;
    {
        Vertices v(d, StageKind::Reflect, hw, false);
        if (v.ok()) triangles = DrawBatches(d);
    }
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return triangles;
}

// --- combiner settings of the shaded modes ----------------------------------------------
void RgbInput(GLenum stage, GLenum variable, GLenum input, GLenum mapping = GL_UNSIGNED_IDENTITY_NV,
              GLenum usage = GL_RGB) {
    glCombinerInputNV(stage, GL_RGB, variable, input, mapping, usage);
}
// A stage whose RGB result A*B + C*D (or A.B) goes to `out`.
void RgbStage(GLenum stage, const GLenum in[4], GLenum out, bool dot = false, const GLenum* usage = nullptr,
              const GLenum* mapping = nullptr) {
    const GLenum vars[4] = {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV, GL_VARIABLE_D_NV};
    for (int i = 0; i < 4; ++i)
        RgbInput(stage, vars[i], in[i], mapping ? mapping[i] : GLenum(GL_UNSIGNED_IDENTITY_NV),
                 usage ? usage[i] : GLenum(GL_RGB));
    if (dot)
        glCombinerOutputNV(stage, GL_RGB, out, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_TRUE,
                           GL_FALSE, GL_FALSE);
    else
        glCombinerOutputNV(stage, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, out, GL_NONE, GL_NONE, GL_FALSE,
                           GL_FALSE, GL_FALSE);
}
// Final combiner A*B + (1-A)*C + D with alpha G; `aAlpha` reads A's alpha.
void Final(GLenum a, GLenum b, GLenum c, GLenum dd, GLenum g, bool aAlpha = false) {
    glFinalCombinerInputNV(GL_VARIABLE_A_NV, a, GL_UNSIGNED_IDENTITY_NV, aAlpha ? GL_ALPHA : GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_B_NV, b, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_C_NV, c, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, dd, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    if (g == GL_ZERO)
        glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA); // opaque
    else
        glFinalCombinerInputNV(GL_VARIABLE_G_NV, g, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}
void Shader(int unit, GLenum op, bool expand = false) {
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(op));
    if (unit > 0) glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
              expand ? GL_EXPAND_NORMAL_NV : GL_UNSIGNED_IDENTITY_NV);
}

// Glass: refraction (unit 0) and reflection (unit 1) of the cube map mixed by the Fresnel
// weight of the vertex stage.
int DrawCubeRefraction(OrbModelData& d, unsigned cubeMap, bool hw) {
    Vertices v(d, StageKind::Refract, hw, false);
    if (!v.ok()) return -1;
    glDisable(GL_LIGHTING);
    for (int unit = 0; unit < 2; ++unit) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap);
    }
    glActiveTexture(GL_TEXTURE0);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    const GLenum zero[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO};
    RgbStage(GL_COMBINER0_NV, zero, GL_DISCARD_NV);
    Final(GL_PRIMARY_COLOR_NV, GL_TEXTURE1, GL_TEXTURE0, GL_ZERO, GL_ZERO, true);
    glEnable(GL_REGISTER_COMBINERS_NV);
    int triangles = DrawBatches(d);
    glDisable(GL_REGISTER_COMBINERS_NV);
    return triangles;
}

// Refraction bent by a scrolling normal map: three dot products turn the map's normal into a
// cube-map direction (texture shaders), tinted by constant colour 0.
int DrawPredator(OrbModelData& d, unsigned cubeMap, bool hw) {
    Vertices v(d, StageKind::Predator, hw, false);
    if (!v.ok()) return -1;
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_SHADER_NV);
    Shader(0, GL_TEXTURE_2D);
    Shader(1, GL_DOT_PRODUCT_NV, true);
    Shader(2, GL_DOT_PRODUCT_NV, true);
    Shader(3, GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, true);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap);
    glActiveTexture(GL_TEXTURE0);
    const float tint[4] = {0.85f, 0.95f, 0.9f, 1};
    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, tint);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    const GLenum zero[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO};
    RgbStage(GL_COMBINER0_NV, zero, GL_DISCARD_NV);
    Final(GL_TEXTURE3, GL_CONSTANT_COLOR0_NV, GL_ZERO, GL_ZERO, GL_ZERO);
    glEnable(GL_REGISTER_COMBINERS_NV);
    int triangles = DrawBatches(d, [](DrawBatch& b) { BindUnit2D(0, BatchNormalMap(b)); });
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_REGISTER_COMBINERS_NV);
    glDisable(GL_TEXTURE_SHADER_NV);
    return triangles;
}

void SetLightConstants(const Lighting& l) {
    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, l.diffuse);
    glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, l.ambient);
}

// Per-pixel diffuse: N (unit 0, unsigned normal map) . L (tangent-space light in the colour),
// times the diffuse colour plus the ambient, times the skin (unit 1).
int DrawBump(OrbModelData& d, bool hw) {
    Vertices v(d, StageKind::Bump, hw, false);
    if (!v.ok()) return -1;
    glDisable(GL_LIGHTING);
    for (int unit = 0; unit < 2; ++unit) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        glEnable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
    SetLightConstants(d.light);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    const GLenum dot[4] = {GL_TEXTURE0, GL_PRIMARY_COLOR_NV, GL_ZERO, GL_ZERO};
    const GLenum expand[4] = {GL_EXPAND_NORMAL_NV, GL_EXPAND_NORMAL_NV, GL_UNSIGNED_IDENTITY_NV,
                              GL_UNSIGNED_IDENTITY_NV};
    RgbStage(GL_COMBINER0_NV, dot, GL_SPARE0_NV, true, nullptr, expand);
    const GLenum light[4] = {GL_SPARE0_NV, GL_CONSTANT_COLOR0_NV, GL_CONSTANT_COLOR1_NV, GL_ZERO};
    const GLenum one[4] = {GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_IDENTITY_NV,
                           GL_UNSIGNED_INVERT_NV};
    RgbStage(GL_COMBINER1_NV, light, GL_SPARE0_NV, false, nullptr, one);
    Final(GL_TEXTURE1, GL_SPARE0_NV, GL_ZERO, GL_ZERO, GL_TEXTURE1);
    glEnable(GL_REGISTER_COMBINERS_NV);
    int triangles = DrawBatches(d, [](DrawBatch& b) {
        BindUnit2D(0, BatchNormalMap(b));
        BindUnit2D(1, b.texture ? b.texture : WhiteTexture());
        glActiveTexture(GL_TEXTURE0);
    });
    glDisable(GL_REGISTER_COMBINERS_NV);
    return triangles;
}

// HILO bump with texture shaders: unit 1 N.L, unit 2 N.H looking up (diffuse, specular^24),
// unit 3 the skin; skin x (ambient + diffuse N.L) + specular colour x (N.H)^24.
int DrawBumpTs(OrbModelData& d, bool hw) {
    Vertices v(d, StageKind::BumpTs, hw, false);
    if (!v.ok()) return -1;
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_SHADER_NV);
    Shader(0, GL_TEXTURE_2D);
    Shader(1, GL_DOT_PRODUCT_NV);
    Shader(2, GL_DOT_PRODUCT_TEXTURE_2D_NV);
    glBindTexture(GL_TEXTURE_2D, LightLookupTexture());
    Shader(3, GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    SetLightConstants(d.light);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    const GLenum diffuse[4] = {GL_TEXTURE2, GL_CONSTANT_COLOR0_NV, GL_CONSTANT_COLOR1_NV, GL_ZERO};
    const GLenum one[4] = {GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_IDENTITY_NV,
                           GL_UNSIGNED_INVERT_NV};
    RgbStage(GL_COMBINER0_NV, diffuse, GL_SPARE0_NV, false, nullptr, one);
    const GLenum spec[4] = {GL_TEXTURE2, GL_PRIMARY_COLOR_NV, GL_ZERO, GL_ZERO};
    const GLenum specUsage[4] = {GL_ALPHA, GL_RGB, GL_RGB, GL_RGB};
    RgbStage(GL_COMBINER1_NV, spec, GL_SPARE1_NV, false, specUsage);
    Final(GL_TEXTURE3, GL_SPARE0_NV, GL_ZERO, GL_SPARE1_NV, GL_TEXTURE3);
    glEnable(GL_REGISTER_COMBINERS_NV);
    int triangles = DrawBatches(d, [](DrawBatch& b) {
        BindUnit2D(0, BatchHiloMap(b));
        BindUnit2D(3, b.texture ? b.texture : WhiteTexture());
        glActiveTexture(GL_TEXTURE0);
    });
    glDisable(GL_REGISTER_COMBINERS_NV);
    glDisable(GL_TEXTURE_SHADER_NV);
    return triangles;
}

// The shaded modes; -1 when they cannot be drawn here (no vertex stages, no cube map).
int DrawShaded(OrbModelData& d, int mode, int value, bool hw) {
    switch (mode) {
    case ORB_CUBE_REFRACT:
        return value > 0 ? DrawCubeRefraction(d, unsigned(value), hw) : -1;
    case ORB_PREDATOR:
        return value > 0 ? DrawPredator(d, unsigned(value), hw) : -1;
    case ORB_BUMP:
        return DrawBump(d, hw);
    case ORB_BUMP_TS:
        return DrawBumpTs(d, hw);
    default:
        return -1;
    }
}

int DrawMode(OrbModelData& d, int mode, int value, bool hw) {
    switch (mode) {
    case ORB_SHADOW_GEN_STAGE:
        return DrawFlat(d, float(value & 255) / 255.0f, hw);
    case ORB_FULL_WHITE:
        return DrawFlat(d, 1.0f, hw);
    case ORB_COLORED:
        return DrawLit(d, false, hw);
    case ORB_CUBE_REFLEX: // without a cube map the creature shows its skin
        return value > 0 ? DrawCubeReflection(d, unsigned(value), hw) : DrawLit(d, true, hw);
    default: {
        int triangles = DrawShaded(d, mode, value, hw);
        return triangles >= 0 ? triangles : DrawLit(d, true, hw);
    }
    }
}

} // namespace

bool OrbAnimHardwareSkinning() {
    const AnimLibrary& lib = AnimLib();
    return (lib.hwSkinning || lib.hwSkinningShadows) && VertexStagesAvailable();
}

bool UsesHardwareSkinning(const OrbModelData& d, int mode) {
    const AnimLibrary& lib = AnimLib();
    bool allowed = mode == ORB_SHADOW_GEN_STAGE ? lib.hwSkinningShadows : lib.hwSkinning;
    return allowed && !d.hwFailed && VertexStagesAvailable();
}

int DrawModel(OrbModelData& d, int mode, int value) {
    bool hw = UsesHardwareSkinning(d, mode);
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // The vertex memory is client memory: no buffer of the pipeline may turn it into offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    int triangles = DrawMode(d, mode, value, hw);
    glPopClientAttrib();
    glPopAttrib();
    if (hw && triangles == 0 && !d.batches.empty()) {
        // The stages failed: skin on the CPU from now on and draw this time from the memory.
        d.hwFailed = true;
        SkinIntoMemory(d, true);
        return DrawModel(d, mode, value);
    }
    return triangles;
}

void ReleaseModelGl(OrbModelData& d) {
    ReleaseStageBuffers(d);
}
