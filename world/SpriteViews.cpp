// Far-sprite views: cached per model and size, else rendered around the model and stored.
#include "world/SpriteViews.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/Camera.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/OffscreenTarget.h"
#include "render/RenderState.h"
#include "render/StateBits.h"
#include "textures/TextureCache.h"
#include "textures/TexturesGl.h"
#include "world/FarSprites.h"
#include "world/StaticTypeDraw.h"

namespace {
constexpr int kImage = kSpriteImageSize;

struct SpriteViewState {
    int rendered = 0;
};
SpriteViewState s_views;

std::string FarDirectory(const StaticObjectType& type) {
    const size_t n = strlen(type.modelName);
    return std::string(type.modelName, n >= 4 ? n - 4 : 0) + "_far";
}

// Renders view k of the type offscreen and reads it back, the background cut out.
std::vector<uint8_t> RenderView(StaticObjectType& type, int view) {
    const float s = type.spriteSize;
    // Drawn at start-up, after work that sets its state directly.
    ForgetState();
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glViewport(0, 0, kImage, kImage);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(4.5, 1.0, 0.2 * s, 512.0 * s);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 0, -1, 0, 0, 0, 0, 1);
    glTranslatef(-25.0f * s, 0, 0);
    if (view < kSpriteViews) {
        glRotatef(90.0f + 15.0f * float(view), 0, 0, 1);
    } else {
        // Seen from above: the model's top tipped towards the eye, every 45 degrees around.
        glRotatef(kSpriteRaisedElevation, 0, 1, 0);
        glRotatef(90.0f + 45.0f * float(view - kSpriteViews), 0, 0, 1);
    }
    // The sun turns with the model, so each view shows the side lit as the world lights it.
    ApplyState(0, kStateFog);
    EnableLights();
    // With the detail texture as the mesh is drawn with it, so the sprite takes the mesh's colour.
    SetObjectState(g_switches.bDetailTex != 0);
    const float origin[3] = {0, 0, 0};
    // Light glows and reflective water face the viewer's camera, as they always have here.
    const Camera& c = g_camera;
    const View eye = MakePerspectiveView(c.x, c.y, c.z, c.yaw, c.pitch, c.roll, c.forward, c.side, c.up, 4.5,
                                         1.0, 0.2, 512.0, kImage, kImage);
    DrawStaticType(eye, type, false, 0.0f, origin);
    LightsOff();
    ResetRenderState();
    std::vector<uint8_t> pixels(size_t(kImage) * kImage * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kImage, kImage, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i + 3] = memcmp(&pixels[i], &pixels[0], 3) == 0 ? 0 : 255;
    ++s_views.rendered;
    return pixels;
}

// The level-0 image of a loaded view, for the sprite sheet; empty when it is not 128 x 128
// (a reduced texture quality skipped levels).
std::vector<uint8_t> ReadBack() {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    if (w != kImage || h != kImage) return {};
    std::vector<uint8_t> pixels(size_t(kImage) * kImage * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}
} // namespace

std::string SpriteFileName(const StaticObjectType& type, int view) {
    char name[320];
    snprintf(name, sizeof name, "%s\\far_%.2f_%d%s", FarDirectory(type).c_str(), type.size, view, ".cct");
    return name;
}

// A mesh in shade keeps its ambient light and a tenth of the sun: cut-out foliage (ambient
// 0.65) keeps about 0.7 of its sunlit look, solid surfaces (ambient 0.44) about half, for an
// average sun term of one half.
float SpriteShade(const StaticObjectType& type) {
    bool cutout = false;
    for (int b = 0; b < type.drawing.batchMaterial.count; ++b)
        cutout |= type.materials[type.drawing.batchMaterial[b]].alphaTested;
    const float ambient = cutout ? 0.65f : 0.44f, sun = 0.5f;
    return (ambient + 0.1f * sun) / std::min(1.0f, ambient + sun);
}

void GenerateSprites(StaticObjectType& type) {
    LogPrintf("  Generating sprites . . .");
    type.drawing.spriteShade = type.lightmapped ? 1.0f : SpriteShade(type);
    FsCreateDirectories(FarDirectory(type).c_str());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const int before = s_views.rendered;
    // Rendering the views is no part of any frame's cost.
    const StaticDrawCounters frameCounts = StaticDrawCount();
    std::unique_ptr<OffscreenTarget> target;
    for (int k = 0; k < kSpriteViewsAll; ++k) {
        const std::string file = SpriteFileName(type, k);
        unsigned int& texture = type.spriteTextures[k];
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        int kind = 0;
        std::vector<uint8_t> pixels;
        if (ReadCompressedImageFromDisk(file.c_str(), &kind)) {
            pixels = ReadBack();
        } else {
            if (!target) target = std::make_unique<OffscreenTarget>(kImage, kImage);
            pixels = RenderView(type, k);
            glBindTexture(GL_TEXTURE_2D, texture);
            BuildMipmapsPacked(HasTextureCompression() ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : GL_RGBA, kImage,
                               kImage, GL_RGBA, pixels.data());
            StoreCompressedImageToDisk(file.c_str(), 3);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST); // as the sheet
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (!pixels.empty() && !AddSpriteToSheet(texture, pixels.data()))
            LogPrintf("  Sprite sheet full: %s draws its views one by one", type.modelName);
    }
    target.reset();
    StaticDrawCount() = frameCounts;
    // The reflective water of a view registered its cube map at the view's origin; the first
    // real draw places it again.
    bool water = false;
    for (const MeshMaterial& m : type.materials) water |= m.texture > 0 && m.surfaceKind == kSurfaceBumpWater;
    if (water && s_views.rendered > before) ReleaseStaticWaterClient();
    if (s_views.rendered > before) LogPrintf("  Rendered %d sprite views", s_views.rendered - before);
    glClearColor(0, 0, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

int RenderedSpriteViews() {
    return s_views.rendered;
}
