// The generator's creature kinds drawn by the animation library from the side (standing and in
// mid-stride) and from the front: each fills its outline, and the pictures are left under
// build/creature_views/ for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "characters/AnimList.h"
#include "external/anim/OrbAnim.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "textures/Jpeg.h"
#include "tools/islandgen/CreatureBodies.h"
#include "tools/islandgen/IslandGen.h"

namespace fs = std::filesystem;

namespace {

// Side in pixels of the square view. The renderbuffers, viewport, read-back and sheet all use it,
// so they must change together. For each kind the test loads the generated files, hands the model
// its memory, poses it, then draws and reads back one view per pose; the coverage limits are
// shares of this square.
constexpr int kView = 256;

// Texture callback given to the animation library. A JPEG that cannot be loaded gives texture 0
// and kind 0.
unsigned JpegTexture(const char* path, int* kind) {
    int w = 0, h = 0;
    unsigned char* px = loadJPG(path, &w, &h);
    *kind = 0;
    if (!px) return 0;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Only level 0 is uploaded, and GL's default minifying filter wants mipmaps, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // RGB rows are tightly packed: a width of 5 gives 15 bytes, which the default alignment of 4
    // would read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
    FreeJPG(px);
    *kind = 1;
    return t;
}

class GeneratedCreaturesDraw : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        const char* argv[] = {"islandgen", "--out", dir_.Path().c_str(), "--only", "creatures"};
        ASSERT_EQ(RunIslandGen(5, argv), 0);
        InitOrbAnimationSubsystem(nullptr, false, false, JpegTexture, nullptr, nullptr);
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(2, rb_);
        glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kView, kView);
        glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kView, kView);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kView, kView);
    }
    // Runs even when an assertion stopped SetUp; names still 0 are ignored by the GL delete calls.
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(2, rb_);
        InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
        GlFixture::TearDown();
    }

    // Draws the model seen along `eye` (a unit direction towards the viewer) into the view;
    // returns the share of pixels it covers and appends the view's RGB rows (top first).
    float DrawView(OrbModel& model, float ex, float ey, std::vector<unsigned char>* rows) {
        glClearColor(0.55f, 0.7f, 0.85f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const float r = model.radius * 1.05f;
        // The eye is d = 2r + 5 away, so a model within r of the centre spans depths r + 5 to 3r +
        // 5, inside the far plane at 4r + 10.
        glOrtho(-r, r, -r, r, 0.1, 4 * r + 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const float c = model.centerHeight, d = 2 * r + 5;
        gluLookAt(ex * d, ey * d, c, 0, 0, c, 0, 0, 1);
        float light[3] = {ex * 100 + 40, ey * 100 - 60, 120}, eyePos[3] = {ex * d, ey * d, c};
        float diffuse[4] = {1, 1, 1, 1}, ambient[4] = {0.43f, 0.43f, 0.43f, 1}, specular[4] = {0, 0, 0, 1};
        model.SetUpLighting(light, diffuse, ambient, specular, eyePos);
        model.Calculate(0, nullptr, ORB_DECAL);
        // EXPECT, because ASSERT needs a function that returns void.
        EXPECT_GT(model.Draw(ORB_DECAL, -1), 0);
        std::vector<unsigned char> px(size_t(kView) * kView * 4);
        glReadPixels(0, 0, kView, kView, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int covered = 0;
        // glReadPixels gives the bottom row first, so counting down puts the top row first.
        for (int y = kView - 1; y >= 0; y--)
            for (int x = 0; x < kView; x++) {
                const unsigned char* p = &px[(size_t(y) * kView + size_t(x)) * 4];
                // 140, 178, 217 is the clear colour in bytes (0.55 x 255 = 140.25). A pixel counts
                // as covered when its summed difference exceeds 12, which absorbs rounding; change
                // both places together.
                covered += std::abs(p[0] - 140) + std::abs(p[1] - 178) + std::abs(p[2] - 217) > 12;
                rows->insert(rows->end(), {p[2], p[1], p[0]}); // BGR for the writer
            }
        return float(covered) / float(kView * kView);
    }

    TempDir dir_;
    GLuint fbo_ = 0, rb_[2] = {};
};

TEST_F(GeneratedCreaturesDraw, EveryKindFillsItsOutlineFromTheSideAndTheFront) {
    const char* out = std::getenv("AMBER_BIN_DIR");
    const fs::path views = fs::path(out ? out : ".") / ".." / "creature_views";
    fs::create_directories(views);
    for (int k = 0; k < kCreatureKindCount; k++) {
        const std::string stem = dir_.Path() + "/data/anim/" + KindInfo(CreatureKind(k)).stem;
        OrbModel model;
        const int bytes = model.LoadModel((stem + ".qgf").c_str(), (stem + ".qaf").c_str());
        ASSERT_GT(bytes, 0) << stem;
        // Must outlive the last DrawView of this kind. The size check comes first, since a
        // negative count would turn into a huge size.
        std::vector<unsigned char> memory(static_cast<size_t>(bytes));
        model.SetVARPointer(memory.data());
        list<AnimRecord> anims;
        LoadAnimList((stem + ".qal").c_str(), model.rootBone->header[5] + 1, &anims);
        ASSERT_GT(anims.count, 0);
        // Views side by side: standing from the left, in mid-stroke of the first loop, the front.
        const int views3 = 3;
        std::vector<std::vector<unsigned char>> panel(views3);
        model.rootBone->PoseFirstTime();
        const float side = DrawView(model, 1, 0, &panel[0]);
        // Fallback for kinds without a WalkLoop; otherwise the loop below replaces this pose. For
        // frames 10 to 30 this takes frame 20, the walk quarter frame 15.
        model.rootBone->PoseSimple(float(anims[0].start + anims[0].stop) * 0.5f);
        for (int i = 0; i < anims.count; i++)
            if (std::string(anims[i].name) == "WalkLoop")
                model.rootBone->PoseSimple(float(anims[i].start + (anims[i].stop - anims[i].start) / 4));
        const float moving = DrawView(model, 1, 0, &panel[1]);
        // Back to the first pose, so that the front view does not show the stride.
        model.rootBone->PoseFirstTime();
        const float front = DrawView(model, 0, -1, &panel[2]);
        // Thin wings seen edge-on cover least; an empty or garbled model covers nothing.
        EXPECT_GT(side, 0.03f) << stem;
        // 0.03 of 65536 pixels is about 1966, and the front's 0.008 about 524.
        EXPECT_GT(moving, 0.03f) << stem;
        EXPECT_GT(front, 0.008f) << stem;
        std::vector<unsigned char> sheet(size_t(kView) * 3 * kView * 3);
        // Interleaves the panels row by row: row 1 of view 2 goes to byte (768 + 512) x 3 = 3840.
        for (int y = 0; y < kView; y++)
            for (int v = 0; v < views3; v++)
                std::copy_n(&panel[size_t(v)][size_t(y) * kView * 3], kView * 3,
                            &sheet[(size_t(y) * views3 * kView + size_t(v) * kView) * 3]);
        // The coverage checks above do not end the test, so a kind that fails them still leaves
        // its picture.
        SaveJPG(kView * views3, kView, sheet.data(),
                (views / (std::string(KindInfo(CreatureKind(k)).stem) + ".jpg")).string().c_str());
    }
}

} // namespace
