// The shoreline seal: a land mask from the terrain's heights decides the pixels where depth
// cannot tell ground and water apart.
#include "environment/Shoreline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/RunValues.h"
#include "external/terrain/TerrainDLL.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/RenderState.h"

namespace {

constexpr int kMapSize = kTerrainSectors * kTerrainSectorSize;
// The seal is drawn over the cells the shoreline runs through: small cells keep its fill (each
// pixel a texture fetch and an alpha test) to a narrow band along the coast.
constexpr int kCellSize = 8;
constexpr int kCellsPerSide = kMapSize / kCellSize;
// Cells further than this from the viewer hold no ground the terrain draws.
constexpr float kSealDistance = 560.0f;

struct ShoreState {
    bool made = false;
    unsigned int texture = 0;
    std::vector<int> cells; // k = kCellsPerSide * row + column
};
ShoreState s_shore;

void MakeShoreMask() {
    ShoreState& s = s_shore;
    const float W = g_waterLevel;
    std::vector<unsigned char> mask(size_t(kMapSize) * kMapSize);
    for (int y = 0; y < kMapSize; ++y)
        for (int x = 0; x < kMapSize; ++x)
            mask[size_t(y) * kMapSize + x] = ShoreMaskValue(CTerrainDLL::GetZ(x, y), W);
    // A cell is on the coast when its points (with the shared edge of the next cell) hold both
    // sides of the mask's transition.
    s.cells.clear();
    for (int k = 0; k < kCellsPerSide * kCellsPerSide; ++k) {
        const int x0 = (k % kCellsPerSide) * kCellSize, y0 = (k / kCellsPerSide) * kCellSize;
        bool land = false, water = false;
        for (int y = y0; y <= std::min(y0 + kCellSize, kMapSize - 1); ++y)
            for (int x = x0; x <= std::min(x0 + kCellSize, kMapSize - 1); ++x) {
                const unsigned char m = mask[size_t(y) * kMapSize + x];
                land = land || m < 255;
                water = water || m > 0;
            }
        if (land && water) s.cells.push_back(k);
    }
    glGenTextures(1, &s.texture);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_ALPHA8, kMapSize, kMapSize, GL_ALPHA, GL_UNSIGNED_BYTE, mask.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    s.made = true;
}

} // namespace

unsigned char ShoreMaskValue(float groundZ, float waterLevel) {
    const float v = std::clamp(0.5f + (waterLevel - groundZ) * 0.5f, 0.0f, 1.0f);
    return (unsigned char)std::lround(v * 255.0f);
}

void ResetShorelineForTest() {
    if (s_shore.texture) glDeleteTextures(1, &s_shore.texture);
    s_shore = ShoreState{};
}

void SealShoreline(const View& c) {
    ShoreState& s = s_shore;
    if (!s.made) MakeShoreMask();
    if (s.cells.empty()) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_TEXTURE_BIT |
                 GL_CURRENT_BIT);
    if (GLCaps.textureShader) glDisable(GL_TEXTURE_SHADER_NV);
    DisableTextureUnit(1);
    SetActiveTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // Only the land's fragments of the plane, and only where the ground has not hidden it.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_LESS, 0.5f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // A few depth steps in front of the plane, so the water's layers fail there.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);

    const float inv = 1.0f / float(kMapSize), W = g_waterLevel;
    auto corner = [&](int x, int y) {
        glTexCoord2f((float(x) + 0.5f) * inv, (float(y) + 0.5f) * inv);
        glVertex3f(float(x), float(y), W);
    };
    glBegin(GL_QUADS);
    for (int k : s.cells) {
        const int x0 = (k % kCellsPerSide) * kCellSize, y0 = (k / kCellsPerSide) * kCellSize;
        const int x1 = x0 + kCellSize, y1 = y0 + kCellSize;
        const float dx = std::max({float(x0) - c.x, 0.0f, c.x - float(x1)});
        const float dy = std::max({float(y0) - c.y, 0.0f, c.y - float(y1)});
        if (dx * dx + dy * dy > kSealDistance * kSealDistance) continue;
        corner(x0, y0);
        corner(x1, y0);
        corner(x1, y1);
        corner(x0, y1);
    }
    glEnd();
    glPopAttrib();
}
