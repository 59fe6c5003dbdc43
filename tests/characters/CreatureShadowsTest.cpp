// Creature shadows on llvmpipe and the schedulers: at most one shadow texture and one cube map
// per frame, the creatures taken in turn.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "characters/CreatureKinds.h"
#include "characters/CreatureShadows.h"
#include "characters/Creatures.h"
#include "external/anim/OrbAnim.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "tests/characters/CreatureFiles.h"

namespace {

// The reach comes out as a whole number: radius 1 gives 1 x 0.25125628 x 25 = 6.28, expected as 6.
// The texture halves in steps as k falls, and the exact value 0.7 already belongs to the lower
// step, while 0.71 still gets 256.
TEST(ShadowRules, ReachAndTextureSize) {
    EXPECT_EQ(ShadowReach(4), 25); // 4 x 0.25125628 x 25 = 25.1
    EXPECT_EQ(ShadowReach(1), 6);
    struct Case {
        // Not distance divided by reach: the projected shadow test below stands at 0.6 of the
        // reach and gets size 64, whereas k = 0.6 gives 128.
        float k;
        int size;
    } cases[] = {{0.9f, 256}, {0.71f, 256}, {0.7f, 128}, {0.6f, 128}, {0.5f, 64}, {0.1f, 64}};
    for (const Case& c : cases) EXPECT_EQ(ShadowTextureSize(c.k), c.size) << c.k;
}

class ShadowsTest : public GlFixture {
  protected:
    // Switches, water level, kinds and schedulers are globals that outlive a test, so each one is
    // set here again. The order of the engine.ini entries fixes the kind numbers used in the
    // rosters: rex is 0, ptera is 1.
    void SetUp() override {
        GlFixture::SetUp();
        ForceConsoleWindow(true);
        ForgetCreatureKinds();
        ResetCreatureSchedulers();
        EditRunSettings().animObj = 1;
        EditRunSettings().demoMode = 0;
        EditRunSettings().editorMode = false;
        EditRunSettings().advancedMode = true;
        g_switches.bAnimObj = 1;
        g_switches.bShadows = 1;
        g_switches.bShowGround = 0; // no obstacle map, no terrain
        g_waterLevel = -100;
        InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
        WriteTestKind({"rex", 0, 3, "", "", ""});
        WriteTestKind({"ptera", 1, 3, "", "", ""});
        WriteTestEngineIni({"data\\anim\\rex.qid", "data\\anim\\ptera.qid"});
    }
    void TearDown() override {
        ForgetCreatureKinds();
        GlFixture::TearDown();
    }
    // Loads the roster and marks every creature as seen at the given distance in the last frame.
    void Load(const std::vector<RosterRecord>& roster, float distance) {
        // The roster goes to demo mode 0, the mode chosen in SetUp, and has to be on disk before
        // the kinds load. No main pass runs in these tests, so the values it would leave behind
        // are filled in by hand; empty slots are passed over.
        WriteTestRoster(0, roster);
        LoadCreatureKinds();
        for (int i = 0; i < kMaxCreatures; ++i)
            if (Creature* c = GetCreature(i)) {
                c->kind->radius = c->kind->model->radius * c->kind->scale; // as a main pass leaves it
                c->draw.visible = 1;
                c->draw.distance = distance;
            }
    }
    TempDir dir_;
};

// Five walkers and five frames: with one texture a frame, all five can have one at the end only if
// the turn moves on each time and earlier textures are kept.
TEST_F(ShadowsTest, OneShadowTextureAFrameForTheWalkersInTurn) {
    std::vector<RosterRecord> roster;
    for (int i = 0; i < 5; ++i) roster.push_back({100 + 10 * i, 100, 0, ORB_BUMP, 0});
    roster.push_back({200, 200, 0, ORB_DECAL, 1}); // a flyer: its shadow is never drawn
    Load(roster, 1);
    std::vector<bool> got(6, false);
    for (int frame = 0; frame < 5; ++frame) {
        // The counter is a running total, so a frame's work is the difference from the value
        // before it.
        const int before = ShadowTexturesRendered();
        UpdateShadowTextures();
        EXPECT_EQ(ShadowTexturesRendered() - before, 1) << "frame " << frame;
        // Overwritten every frame, so after the loop it holds the state of the last frame, not
        // whether a texture was ever there.
        for (int i = 0; i < 6; ++i) got[size_t(i)] = GetCreature(i)->draw.shadowTexture != 0;
    }
    EXPECT_EQ(std::vector<bool>(got.begin(), got.begin() + 5), std::vector<bool>(5, true));
    EXPECT_FALSE(got[5]);
    EXPECT_EQ(GetCreature(0)->draw.shadowSize, 256) << "right next to the viewer";

    // Three refusals follow: shadows off, creatures off, and one unit beyond the reach. The
    // closing comparison with this count covers them all.
    const int before = ShadowTexturesRendered();
    g_switches.bShadows = 0;
    UpdateShadowTextures();
    g_switches.bShadows = 1;
    g_switches.bAnimObj = 0;
    UpdateShadowTextures();
    Creature& c = *GetCreature(0);
    EXPECT_FALSE(RenderShadowTexture(*c.kind, 0, c.draw, c.anim, c.x, c.y, c.z));
    g_switches.bAnimObj = 1;
    c.draw.distance = float(ShadowReach(c.kind->radius)) + 1;
    EXPECT_FALSE(RenderShadowTexture(*c.kind, 0, c.draw, c.anim, c.x, c.y, c.z)) << "beyond its shadow reach";
    EXPECT_EQ(ShadowTexturesRendered(), before);
}

TEST_F(ShadowsTest, OneCubeMapUpdateAFrame) {
    std::vector<RosterRecord> roster(4, RosterRecord{300, 300, 0, ORB_CUBE_REFLEX, 0});
    Load(roster, 10);
    // The mode is put into the draw state directly, as nothing has drawn these creatures yet.
    for (int i = 0; i < 4; ++i) GetCreature(i)->draw.renderMode = ORB_CUBE_REFLEX;
    for (int frame = 0; frame < 6; ++frame) {
        const int before = CreatureCubeMapUpdates();
        UpdateCubeMaps(nullptr);
        EXPECT_LE(CreatureCubeMapUpdates() - before, 1) << "frame " << frame;
    }
    // The loop's upper limit would also hold if no cube map were ever updated, so at least one
    // update is required.
    EXPECT_GE(CreatureCubeMapUpdates(), 1);
}

TEST_F(ShadowsTest, TheProjectedShadowDarkensTheGroundBehindTheCreature) {
    Load({{500, 500, 0, ORB_BUMP, 0}}, 0);
    Creature& c = *GetCreature(0);
    // Far enough in for the smallest texture, which fits this window.
    c.draw.distance = float(ShadowReach(c.kind->radius)) * 0.6f;
    ASSERT_TRUE(RenderShadowTexture(*c.kind, c.heading, c.draw, c.anim, c.x, c.y, c.z));
    ASSERT_EQ(c.draw.shadowSize, 64);

    // Grey ground seen from straight above, 16 units across.
    auto drawGround = [&] {
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A window of 16 x 16 units centred on the creature, which the pixel lookup below relies
        // on.
        glOrtho(c.x - 8, c.x + 8, c.y - 8, c.y + 8, -50, 50);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    drawGround();
    DrawProjectedShadow(c.x, c.y, c.kind->radius, c.draw);
    auto at = [&](float x, float y) {
        // Maps a ground position to a window pixel: c.x + 3 is 11 units from the left edge, so it
        // lands at 11/16 of kWidth.
        return ReadPixel(int((x - (c.x - 8)) / 16 * kWidth), int((y - (c.y - 8)) / 16 * kHeight));
    };
    // The model is a band along its x axis from the origin: its shadow falls on that side.
    const Rgba8 under = at(c.x + 3, c.y + 0.5f), away = at(c.x - 6, c.y - 3);
    EXPECT_LT(int(under[0]), 110) << "the silhouette's grey multiplies the ground";
    EXPECT_NEAR(int(away[0]), 128, 3) << "the white around it leaves the ground alone";

    // Without a texture the blob shadow darkens a round patch right under it.
    drawGround();
    glBindTexture(GL_TEXTURE_2D, 6);
    // Plain white texels leave the darkening to the strength passed to the blob alone.
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    // Only level 0 is uploaded. With OpenGL's default mipmapping filter the texture would be
    // incomplete and would not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    DrawBlobShadow(c.x, c.y, 1, 0.35f);
    // A strength of 0.35 leaves 0.65 of the grey: 128 x 0.65 = 83.2, cut to 83.
    EXPECT_NEAR(int(at(c.x + 0.5f, c.y + 0.5f)[0]), int(128 * 0.65f), 3);
    EXPECT_NEAR(int(at(c.x - 6, c.y - 6)[0]), 128, 3);
}

// The pose is reused as long as the animation state is unchanged. Advancing a channel by one frame
// makes it stale, so the third draw poses again and the total rises to two.
TEST_F(ShadowsTest, ACreatureDrawnTwiceInAFrameIsPosedOnce) {
    Load({{500, 500, 0, ORB_BUMP, 0}}, 1);
    Creature& c = *GetCreature(0);
    const int before = c.kind->PoseCount();
    c.kind->Render(LastMainView(), c.x, c.y, c.z, 0, 0, 0, c.anim, c.draw, false, -1);
    c.kind->Render(LastMainView(), c.x, c.y, c.z, 0, 0, 0, c.anim, c.draw, false, -1);
    EXPECT_EQ(c.kind->PoseCount() - before, 1);
    c.anim.channel[0].frame += 1;
    c.kind->Render(LastMainView(), c.x, c.y, c.z, 0, 0, 0, c.anim, c.draw, false, -1);
    EXPECT_EQ(c.kind->PoseCount() - before, 2);
}

} // namespace
