// Environment cube maps: faces drawn into the client's cube-map texture before the frame's
// scene (through an atlas of the back buffer where the driver cannot draw into textures).
#include "environment/CubeMaps.h"

#include <algorithm>

#include "environment/SkyBox.h"
#include "environment/Water.h"
#include "foundation/List.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/RenderState.h"
#include "render/StateBits.h"
#include "render/TextureTarget.h"

namespace {
struct CubeMapState {
    list<CubeMapClient*> clients;
    int reportedClients = 0;
    int lowRes = -1;      // low_res_textures, read once
    TextureTarget target; // the faces are drawn into the clients' textures through it
};
CubeMapState s_cube;

// Heading, pitch, atlas column, atlas row and texture target. No two faces share a cell, so
// several can be rendered before any is copied.
const CubeMapFace kFaces[6] = {
    {0, 0, 0, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_X},    {180, 0, 0, 1, GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
    {90, -90, 0, 2, GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {90, 90, 1, 0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
    {90, 0, 1, 1, GL_TEXTURE_CUBE_MAP_POSITIVE_Z},   {270, 0, 1, 2, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z},
};

constexpr float kFaceNear = 0.2f, kFaceFar = 512.0f;

bool LowResTextures() {
    if (s_cube.lowRes < 0)
        s_cube.lowRes = int(GetIniValue("low_res_textures", "engine.ini", 0.0f)) != 0 ? 1 : 0;
    return s_cube.lowRes == 1;
}

// The view of one face from (x, y, z): square, 90 degrees, turned into the cube map's face
// conventions. It culls against the last main view, as the faces always have.
View FaceView(const CubeMapFace& f, float x, float y, float z, int faceSize) {
    View v = MakePerspectiveView(x, y, z, f.heading, f.pitch, 0.0f, 90.0f, 1.0f, kFaceNear, kFaceFar,
                                 faceSize, faceSize);
    v.viewport[0] = faceSize * f.column;
    v.viewport[1] = faceSize * f.row;
    MatrixIdentity(v.modelview);
    MatrixLookAt(v.modelview, x, y, z, x + v.forward.x, y + v.forward.y, z + v.forward.z, 0, 0, -1);
    MatrixTranslate(v.modelview, x, y, z);
    MatrixRotate(v.modelview, 90.0f, 0, 1, 0);
    MatrixRotate(v.modelview, 90.0f, 0, 0, 1);
    MatrixTranslate(v.modelview, -x, -y, -z);
    for (int i = 0; i < 6; ++i) v.planes[i] = LastMainView().planes[i];
    v.terrainPass = TerrainView::Reflection;
    return v;
}

// The scene around the face's eye: sky, terrain and vegetation, and the water still.
void DrawEnvironmentScene(const View& c, StaticObjectsCallback objects) {
    LoadView(c);
    // The faces are drawn before the frame's passes, after work that sets its state directly.
    ForgetState();
    if (g_switches.bShowGround) {
        if (g_switches.bSkyBox && !IsWireframe()) DrawSkyBox(c, false, false);
        g_frameClock.polygons += terrain.RenderReflections(c, false);
        if (g_switches.bVeget && objects) terrain.RenderStaticObjects(c, objects);
        ForgetState();
    }
    // Water without motion, so the map does not flicker between its faces.
    DrawWater(c, true, false);
}

bool MovedSinceLastRender(const CubeMapClient& c, float x, float y, float z) {
    return x != c.lastPosition[0] || y != c.lastPosition[1] || z != c.lastPosition[2];
}

// The texture with its sampling state, all six faces allocated at the client's face size; the
// cube-map binding of the active unit is the client's afterwards.
void PrepareTexture(CubeMapClient& c) {
    if (!c.texture) glGenTextures(1, &c.texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, c.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER,
                    GLCaps.generateMipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    if (c.allocatedSize == c.faceSize) return;
    // With mipmaps every level, so a face's smaller levels can be drawn into.
    for (const CubeMapFace& f : kFaces)
        for (int level = 0, size = c.faceSize; size >= 1 && (level == 0 || GLCaps.generateMipmap);
             ++level, size /= 2)
            glTexImage2D(f.target, level, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    c.allocatedSize = c.faceSize;
}

// Each face drawn straight into its side of the texture, from the next face on; the back
// buffer is left alone and nothing waits for the queued work. False (nothing drawn) when the
// driver cannot draw into the texture.
bool DrawFacesIntoTexture(CubeMapClient& c, int faces, StaticObjectsCallback objects) {
    for (int i = 0; i < faces; ++i) {
        const CubeMapFace& f = kFaces[c.nextFace];
        if (!s_cube.target.Bind(c.texture, f.target, c.faceSize, c.faceSize)) return i > 0;
        View view = FaceView(f, c.position[0], c.position[1], c.position[2], c.faceSize);
        view.viewport[0] = view.viewport[1] = 0;
        glViewport(0, 0, c.faceSize, c.faceSize);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        DrawEnvironmentScene(view, objects);
        glPopMatrix();
        ++c.facesRendered;
        c.nextFace = (c.nextFace + 1) % 6;
        // The smaller levels of this face only (generating the whole map's would redo the five
        // faces not drawn, at six times the cost).
        if (GLCaps.generateMipmap &&
            !s_cube.target.MakeSmallerLevels(c.texture, f.target, c.faceSize, c.faceSize)) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, c.texture);
            glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
        }
    }
    TextureTarget::Unbind();
    return true;
}

// Where the driver cannot draw into the texture: the faces drawn into an atlas of the back
// buffer and copied out of it (each copy waits for the queued work).
void DrawFacesThroughBackBuffer(CubeMapClient& c, int faces, StaticObjectsCallback objects) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glReadBuffer(GL_BACK);
    for (int i = 0; i < faces; ++i) {
        const CubeMapFace& f = kFaces[(c.nextFace + i) % 6];
        glPushMatrix();
        DrawEnvironmentScene(FaceView(f, c.position[0], c.position[1], c.position[2], c.faceSize), objects);
        glPopMatrix();
        ++c.facesRendered;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, c.texture);
    if (GLCaps.generateMipmap) glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_GENERATE_MIPMAP, GL_TRUE);
    for (int i = 0; i < faces; ++i) {
        const CubeMapFace& f = kFaces[c.nextFace];
        glCopyTexSubImage2D(f.target, 0, 0, 0, c.faceSize * f.column, c.faceSize * f.row, c.faceSize,
                            c.faceSize);
        c.nextFace = (c.nextFace + 1) % 6;
    }
    if (GLCaps.generateMipmap) glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_GENERATE_MIPMAP, GL_FALSE);
}
} // namespace

const CubeMapFace& GetCubeMapFace(int face) {
    return kFaces[std::clamp(face, 0, 5)];
}

// Halving from 64 or 128 keeps the size a power of two. In a 320 x 240 window 128 fails the width
// test (384 >= 320) and 64 passes both (192 < 320, 128 < 240).
int CubeMapFaceSize(bool lowRes, int windowWidth, int windowHeight) {
    int size = lowRes ? 64 : 128;
    while (size > 1 && size * 3 >= windowWidth) size /= 2;
    while (size > 1 && size * 2 >= windowHeight) size /= 2;
    return size;
}

int CubeMapFacesDue(CubeMapClient* c, float x, float y, float z, float minimumInterval) {
    // Until six faces have been rendered the whole map is due, and the accumulator is left alone.
    if (c->facesRendered < 6) return 6;
    const float d = std::max(minimumInterval, 1.0f);
    // Movement counts eightfold. With an interval of 4 a resting client adds 0.25 per call and
    // gets one face every fourth call; a moving one adds 2 and gets two faces each call. Intervals
    // below 1 count as 1.
    c->accumulator += (MovedSinceLastRender(*c, x, y, z) ? 8.0f : 1.0f) / d;
    if (c->accumulator < 1.0f) return 0;
    const int faces = std::clamp(int(c->accumulator), 1, 3);
    // Anything above the faces granted is dropped, so no backlog builds up: a moving client at
    // interval 1 reaches 8, gets 3 and starts from 0.
    c->accumulator = 0.0f;
    return faces;
}

bool CubeMapClient::UpdateCubeMap(float x, float y, float z, float minimumInterval,
                                  StaticObjectsCallback objects) {
    if (!GLCaps.cubeMap) return true;
    int faces = CubeMapFacesDue(this, x, y, z, minimumInterval);
    if (faces == 0) return false;
    faceSize = CubeMapFaceSize(LowResTextures(), g_windowWidth, g_windowHeight);
    // Faces of another size are thrown away with the old storage: all six are drawn anew.
    if (allocatedSize != faceSize) faces = 6;

    position[0] = x, position[1] = y, position[2] = z;
    PrepareTexture(*this);
    if (!DrawFacesIntoTexture(*this, faces, objects)) DrawFacesThroughBackBuffer(*this, faces, objects);
    glViewport(0, 0, g_windowWidth, g_windowHeight);

    lastPosition[0] = x, lastPosition[1] = y, lastPosition[2] = z;
    return true;
}

void UpdateCubeMapClients(StaticObjectsCallback objects) {
    CubeMapState& s = s_cube;
    ResetRenderState();
    if (GLCaps.cubeMap) {
        for (int i = 0; i < s.clients.Count(); ++i) {
            CubeMapClient* c = s.clients[i];
            if (!c->updated) c->UpdateCubeMap(c->position[0], c->position[1], c->position[2], 1.0f, objects);
        }
        for (int i = 0; i < s.clients.Count(); ++i) s.clients[i]->updated = 1;
    }
    if (s.clients.Count() > s.reportedClients) ConsolePrintf("%d cubemap clients", s.clients.Count());
    s.reportedClients = s.clients.Count();
    ResetRenderState();
}

// Null is ignored, but duplicates are not: a client added twice has two entries, and unregistering
// removes both.
void RegisterCubeMapClient(CubeMapClient* client) {
    if (client) s_cube.clients.Add(client);
}

void UnregisterCubeMapClient(CubeMapClient* client) {
    list<CubeMapClient*>& l = s_cube.clients;
    // Runs backwards so that a deletion does not shift entries still to be checked.
    for (int i = l.Count() - 1; i >= 0; --i)
        if (l[i] == client) l.Delete(i);
}

void ReleaseCubeMapClients() {
    s_cube.clients.Clear();
    s_cube.target.Release();
    s_cube.reportedClients = 0;
}

int CubeMapClientCount() {
    return s_cube.clients.Count();
}

void BindCubeMapReflection(const View& view, const CubeMapClient* client) {
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_CUBE_MAP, client ? client->texture : 0);
    for (GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    // Reflection vectors come in eye space; turn them back into the world's axes.
    glMatrixMode(GL_TEXTURE);
    glRotatef(90.0f, 1, 0, 0);
    glRotatef(-view.yaw, 0, 1, 0);
    glRotatef(view.pitch, 1, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_NORMALIZE);
    glEnable(GL_TEXTURE_CUBE_MAP);
}

void UnbindCubeMapReflection() {
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Back to the modelview matrix, or the caller's next transforms would land in the texture
    // matrix.
    glMatrixMode(GL_MODELVIEW);
}
