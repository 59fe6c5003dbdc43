// Drawing the terrain: one level-of-detail mesh per pass, drawn in one call with the land
// cover on unit 0 (coordinates generated from the position) and the detail texture on unit 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "external/terrain/TerrainLocal.h"
#include "external/terrain/TerrainProgram.h"
#include "platform/gl/Gl.h"

namespace {

// Screen-space error in pixels at the default settings; passes that are seen through water
// or in a small texture take coarser meshes.
constexpr float kMainThreshold = 1.25f;

struct PassSettings {
    float threshold;
    int budget;
};

PassSettings SettingsFor(TerrainPass pass) {
    switch (pass) {
    case TerrainPass::Main:
        return {kMainThreshold, kTerrainTriangleBudget};
    case TerrainPass::Reflection:
        return {kMainThreshold * 2.5f, kTerrainTriangleBudget / 2};
    case TerrainPass::Mirrored:
        return {kMainThreshold * 3.0f, kTerrainTriangleBudget / 2};
    case TerrainPass::Visibility:
        return {kMainThreshold, kTerrainTriangleBudget};
    }
    return {kMainThreshold, kTerrainTriangleBudget};
}

// Halves an RGB image by averaging 2 x 2 blocks.
CoverImage HalveCover(const CoverImage& in) {
    CoverImage out;
    out.side = in.side / 2;
    out.rgb.resize(size_t(out.side) * out.side * 3);
    for (int y = 0; y < out.side; y++)
        for (int x = 0; x < out.side; x++)
            for (int c = 0; c < 3; c++) {
                auto at = [&](int i, int j) { return int(in.rgb[(size_t(j) * in.side + i) * 3 + c]); };
                int sum =
                    at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                out.rgb[(size_t(y) * out.side + x) * 3 + c] = uint8_t(sum / 4);
            }
    return out;
}

void MipmapParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Texture name 16 gets the detail image; the loader picks its own names, so its result is
// copied over when it landed elsewhere. A neutral grey stands in when there is none.
void MakeDetailTexture(const char* path, TerrainTextureLoaderFn loadTexture) {
    unsigned int loaded = 0;
    int alpha = 0;
    if (loadTexture && path) loaded = loadTexture(path, &alpha);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (loaded != 0) {
        glBindTexture(GL_TEXTURE_2D, loaded);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        if (w > 0 && h > 0 && w <= 4096 && h <= 4096) {
            pixels.resize(size_t(w) * h * 3);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        }
    }
    if (pixels.empty()) {
        TerrainPrint("Warning: terrain: detail texture %s not loaded", path ? path : "(none)");
        w = h = 4;
        pixels.assign(size_t(w) * h * 3, 128);
    }
    glBindTexture(GL_TEXTURE_2D, kDetailTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    MipmapParameters();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void SetTexGen(float s[4], float t[4]) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

// True when the view reaches the water plane outside the map (the open sea, which has no
// sectors). The part of the plane inside the frustum is a convex polygon; it reaches beyond the
// map when one of its corners lies outside the map's square.
bool ViewReachesOpenSea(const TerrainLodView& view, float waterLevel) {
    // A square at the water level around the viewer, larger than the far plane's reach.
    const float r = 4.0f * kTerrainSize;
    std::vector<std::array<float, 2>> poly = {{view.eye[0] - r, view.eye[1] - r},
                                              {view.eye[0] + r, view.eye[1] - r},
                                              {view.eye[0] + r, view.eye[1] + r},
                                              {view.eye[0] - r, view.eye[1] + r}};
    std::vector<std::array<float, 2>> next;
    for (const float* pl : view.planes) {
        auto side = [&](const std::array<float, 2>& v) {
            return pl[0] * v[0] + pl[1] * v[1] + pl[2] * waterLevel + pl[3];
        };
        next.clear();
        for (size_t i = 0; i < poly.size(); i++) {
            const std::array<float, 2>& a = poly[i];
            const std::array<float, 2>& b = poly[(i + 1) % poly.size()];
            const float da = side(a), db = side(b);
            if (da >= 0) next.push_back(a);
            if ((da >= 0) != (db >= 0)) {
                const float f = da / (da - db);
                next.push_back({a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f});
            }
        }
        poly.swap(next);
        if (poly.empty()) return false;
    }
    const float size = float(kTerrainSize);
    for (const std::array<float, 2>& v : poly)
        if (v[0] < 0 || v[0] > size || v[1] < 0 || v[1] > size) return true;
    return false;
}

// Sector boxes against the frustum: which sectors the pass shows, how far each is, and which
// lie wholly inside (their objects need no frustum test of their own).
bool SelectSectors(TerrainState& t, SectorSelection& s, const TerrainLodView& view,
                   const unsigned char* visibility) {
    std::memset(s.drawn, 0, sizeof s.drawn);
    bool water = false;
    for (int k = 0; k < kSectorCount; k++) {
        if (visibility && !((visibility[k >> 3] >> (k & 7)) & 1)) continue;
        float lo[3] = {float((k % kTerrainSectors) * kTerrainSectorSize),
                       float((k / kTerrainSectors) * kTerrainSectorSize), t.sectorMinZ[k]};
        float hi[3] = {lo[0] + kTerrainSectorSize, lo[1] + kTerrainSectorSize, t.sectorMaxZ[k]};
        bool outside = false, inside = true;
        for (int p = 0; p < 6 && !outside; p++) {
            const float* pl = view.planes[p];
            float nearest = pl[3], farthest = pl[3];
            for (int c = 0; c < 3; c++) {
                nearest += pl[c] * (pl[c] >= 0 ? lo[c] : hi[c]);
                farthest += pl[c] * (pl[c] >= 0 ? hi[c] : lo[c]);
            }
            if (farthest < 0) outside = true;
            if (nearest < 0) inside = false;
        }
        float dx = std::max({lo[0] - view.eye[0], 0.0f, view.eye[0] - hi[0]});
        float dy = std::max({lo[1] - view.eye[1], 0.0f, view.eye[1] - hi[1]});
        float distance = std::sqrt(dx * dx + dy * dy);
        if (outside || distance > float(t.viewDistance)) continue;
        s.drawn[k >> 3] |= uint8_t(1u << (k & 7));
        s.distance[k] = distance;
        s.inside[k] = inside ? 1 : 0;
        if (t.sectorMinZ[k] < t.waterLevel) water = true;
    }
    return water;
}

// The viewer from the modelview: minus the rotation's transpose times the translation.
void EyeFromModelview(const float mv[16], float eye[3]) {
    for (int i = 0; i < 3; i++)
        eye[i] = -(mv[i * 4 + 0] * mv[12] + mv[i * 4 + 1] * mv[13] + mv[i * 4 + 2] * mv[14]);
}

const float* UploadVertices(TerrainState& t) {
    const size_t bytes = t.mesh.xyz.size() * sizeof(float);
    if (!t.vertexBlockTried && t.allocVertices) {
        // Room for the worst case of a full budget, taken once the pipeline exists.
        t.vertexBlockTried = true;
        t.vertexBlockBytes = kTerrainTriangleBudget * 2 * 3 * int(sizeof(float));
        t.vertexBlock = t.allocVertices(t.vertexBlockBytes);
        if (!t.vertexBlock) t.vertexBlockBytes = 0;
    }
    if (t.vertexBlock && bytes <= size_t(t.vertexBlockBytes)) {
        std::memcpy(t.vertexBlock, t.mesh.xyz.data(), bytes);
        return static_cast<const float*>(t.vertexBlock);
    }
    return t.mesh.xyz.data();
}

void DrawSectorCoded(const TerrainState& t) {
    // Group the triangles by the sector their centre lies in; one colour per sector.
    std::vector<std::vector<uint32_t>> bySector(kSectorCount);
    const std::vector<float>& v = t.mesh.xyz;
    for (size_t i = 0; i + 2 < t.mesh.index.size(); i += 3) {
        const uint32_t* tri = &t.mesh.index[i];
        float cx = (v[tri[0] * 3] + v[tri[1] * 3] + v[tri[2] * 3]) / 3;
        float cy = (v[tri[0] * 3 + 1] + v[tri[1] * 3 + 1] + v[tri[2] * 3 + 1]) / 3;
        int sx = std::clamp(int(cx) / kTerrainSectorSize, 0, kTerrainSectors - 1);
        int sy = std::clamp(int(cy) / kTerrainSectorSize, 0, kTerrainSectors - 1);
        bySector[sy * kTerrainSectors + sx].insert(bySector[sy * kTerrainSectors + sx].end(), tri, tri + 3);
    }
    for (int k = 0; k < kSectorCount; k++) {
        if (bySector[k].empty()) continue;
        int code = k + 16;
        glColor3ub(GLubyte((code & 15) << 4), GLubyte(((code >> 4) & 15) << 4),
                   GLubyte(((code >> 8) & 15) << 4));
        glDrawElements(GL_TRIANGLES, GLsizei(bySector[k].size()), GL_UNSIGNED_INT, bySector[k].data());
    }
}

} // namespace

bool CreateTerrainTextures(const char* detailTexture, TerrainTextureLoaderFn loadTexture) {
    TerrainState& t = Terrain();
    // Name 16 is claimed first so that no generated name can land on it.
    MakeDetailTexture(detailTexture, loadTexture);
    CoverImage cover = std::move(t.cover);
    t.cover = CoverImage();
    if (t.lowResTextures > 0 && cover.side > 64) cover = HalveCover(cover);
    glGenTextures(1, &t.coverTexture);
    glBindTexture(GL_TEXTURE_2D, t.coverTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, cover.side, cover.side, GL_RGB, GL_UNSIGNED_BYTE,
                      cover.rgb.data());
    MipmapParameters();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    CreateGroundPrograms();
    t.glReady = true;
    return true;
}

void ReleaseTerrainTextures() {
    TerrainState& t = Terrain();
    if (t.glReady && t.coverTexture) glDeleteTextures(1, &t.coverTexture);
    if (t.glReady) ReleaseGroundPrograms();
    t.coverTexture = 0;
    t.glReady = false;
}

int DrawTerrainPass(const View& v, const float eyeIn[3], bool detailTex, bool fog,
                    const unsigned char* visibility) {
    TerrainState& t = Terrain();
    if (!t.loaded || !t.glReady) return 0;
    const TerrainPass pass = v.terrainPass;
    const float* projection = v.projection;
    const float* modelview = v.modelview;
    const int* viewport = v.viewport;

    TerrainLodView view;
    if (pass == TerrainPass::Visibility) {
        EyeFromModelview(modelview, view.eye);
    } else if (pass == TerrainPass::Mirrored) {
        // The caller mirrors the world in the water plane and flattens it onto the water, so the
        // modelview holds no rigid viewer; the real terrain is seen from the mirrored eye.
        view.eye[0] = eyeIn[0], view.eye[1] = eyeIn[1], view.eye[2] = 2.0f * t.waterLevel - eyeIn[2];
    } else {
        std::copy(eyeIn, eyeIn + 3, view.eye);
    }
    FrustumPlanesFromMatrices(projection, modelview, view.planes);
    view.pixelsPerUnit = std::fabs(projection[5]) * float(viewport[3]) * 0.5f;
    PassSettings settings = SettingsFor(pass);
    view.threshold = settings.threshold;
    view.sectorMask = visibility;
    if (pass == TerrainPass::Main) {
        std::copy(view.eye, view.eye + 3, t.eye);
        t.lastFog = fog;
    }
    const bool water = SelectSectors(t, t.selection[int(pass)], view, visibility);
    // The sea goes on beyond the map's edge, where there are no sectors to find it.
    if (pass == TerrainPass::Main) t.waterVisible = water || ViewReachesOpenSea(view, t.waterLevel);
    BuildLodMesh(&t.lod, view, settings.budget, &t.mesh);
    // The mirror image is of what stands above the water. The ground under it, mirrored up
    // towards the eye's height, would be flattened out to the horizon: the sea floor under the
    // viewer spread over the shallows in front of the water surface.
    if (pass == TerrainPass::Mirrored) KeepMeshAbove(&t.mesh, t.waterLevel);
    if (t.mesh.triangles == 0) return 0;

    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_FOG_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Only the upper side is ever seen; a mirroring modelview turns the winding round.
    float det = modelview[0] * (modelview[5] * modelview[10] - modelview[9] * modelview[6]) -
                modelview[4] * (modelview[1] * modelview[10] - modelview[9] * modelview[2]) +
                modelview[8] * (modelview[1] * modelview[6] - modelview[5] * modelview[2]);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The flattened mirror image has no meaningful determinant; mirrored, its winding is turned.
    const bool turned = pass == TerrainPass::Mirrored || det < 0;
    glFrontFace(turned ? GL_CW : GL_CCW);

    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, UploadVertices(t));

    if (pass == TerrainPass::Visibility) {
        glActiveTexture(GL_TEXTURE1);
        glDisable(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_FOG);
        DrawSectorCoded(t);
    } else {
        // The cover texture's texel centres sit on the grid points.
        const float inv = 1.0f / float(kTerrainSize);
        float s0[4] = {inv, 0, 0, 0.5f * inv}, t0[4] = {0, inv, 0, 0.5f * inv};
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, t.coverTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        SetTexGen(s0, t0);
        glActiveTexture(GL_TEXTURE1);
        if (detailTex) {
            float s1[4] = {t.detailScale, 0, 0, 0}, t1[4] = {0, t.detailScale, 0, 0};
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, kDetailTexture);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD_SIGNED);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
            SetTexGen(s1, t1);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        glActiveTexture(GL_TEXTURE0);
        glColor4f(1, 1, 1, 1);
        // Coordinate generation makes s and t only; r and q come from the current coordinates,
        // and the driver's filtering does see r. Whatever the pass before left there would
        // otherwise change the look of the layers (the detail layer came out softer).
        glMultiTexCoord4f(GL_TEXTURE0, 0, 0, 0, 1);
        glMultiTexCoord4f(GL_TEXTURE1, 0, 0, 0, 1);
        if (fog && t.fogColour) {
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, float(t.viewDistance) * 0.2f);
            glFogf(GL_FOG_END, float(t.viewDistance));
            glFogfv(GL_FOG_COLOR, t.fogColour);
            glEnable(GL_FOG);
        } else {
            glDisable(GL_FOG);
        }
        const bool program = BindGroundProgram(detailTex, fog && t.fogColour);
        glDrawElements(GL_TRIANGLES, GLsizei(t.mesh.index.size()), GL_UNSIGNED_INT, t.mesh.index.data());
        if (program) UnbindGroundProgram();
    }
    glPopClientAttrib();
    glPopAttrib();
    return t.mesh.triangles;
}
