// The minimap's markers, drawn on llvmpipe and read back: a blue square for every creature.
#include <gtest/gtest.h>

#include "app/Overlays.h"
#include "camera/Camera.h"
#include "characters/CreatureKinds.h"
#include "characters/Creatures.h"
#include "foundation/Settings.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

// The window shows the 400 x 400 HUD units around the map's centre (6.25 units a pixel).
class MiniMap : public GlFixture {
  protected:
    static constexpr float kCx = 2560, kCy = 2560;
    void SetUp() override {
        GlFixture::SetUp();
        ForgetDeveloperMode(); // no engine.ini here: the user's map
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(kCx - 200, kCx + 200, kCy - 200, kCy + 200, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        g_camera = Camera{};
        g_camera.x = 500, g_camera.y = 500;
    }
    void TearDown() override {
        for (int slot = 0; slot < kMaxCreatures; ++slot) PlaceCreature(slot, nullptr);
        glDisable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        GlFixture::TearDown();
    }
    // The map drawn again; the pixel where an offset (dx, dy) from the viewer is marked.
    static Rgba8 MarkAt(float dx, float dy) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawMiniMap(kCx, kCy, 1024, 0);
        return ReadPixel(int((2 * dx + 200) / 6.25f), int((2 * dy + 200) / 6.25f));
    }
    TempDir dir_;
};

TEST_F(MiniMap, EveryCreatureIsABlueSquareAtTwiceItsOffset) {
    const struct {
        const char* name;
        float dx, dy;
        bool creature, blue;
    } cases[] = {
        {"no creature", -60, -60, false, false},
        {"a creature south-west", -60, -60, true, true},
        {"a creature east", 70, -20, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceCreature(3, nullptr);
        if (c.creature) {
            auto* creature = new Creature;
            creature->x = g_camera.x + c.dx;
            creature->y = g_camera.y + c.dy;
            PlaceCreature(3, creature);
        }
        const Rgba8 p = MarkAt(c.dx, c.dy);
        EXPECT_EQ(p[2] > 200 && p[0] < 40 && p[1] < 40, c.blue)
            << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}

} // namespace
