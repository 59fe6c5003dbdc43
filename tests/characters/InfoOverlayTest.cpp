// The information overlay: sections of the text file, hostile lines, focus and paging.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "camera/Camera.h"
#include "characters/CreatureKinds.h"
#include "characters/Creatures.h"
#include "characters/InfoOverlay.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Frustum.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

// Hands over the length as well, so the end of the text is given by its size.
std::vector<std::string> Section(const std::string& text, const char* name) {
    return ReadInfoSection(text.data(), text.size(), name);
}

// Lines keep their line ends. An empty line closes the first section, and the single letter x
// closes [Dino Press], so "not read" stays out. A heading with words after the name, as in
// "[T-Rex] again", still counts and adds its line to the earlier two.
TEST(InfoText, SectionsRunToTheFirstShortLineAndRepeatedNamesAddUp) {
    const std::string text =
        "[T-Rex]\r\nThe tyrant lizard.\r\nIt hunts.\r\n\r\nignored\r\n"
        "[Dino Press]\nPress one\nx\nnot read\n[T-Rex] again\nMore about it.\n\n[Water-Surface]";
    const auto rex = Section(text, "[T-Rex]");
    ASSERT_EQ(rex.size(), 3u);
    EXPECT_EQ(rex[0], "The tyrant lizard.\r\n");
    EXPECT_EQ(rex[2], "More about it.\n");
    EXPECT_EQ(Section(text, "[Dino Press]").size(), 1u);
    EXPECT_TRUE(Section(text, "[Water-Surface]").empty()) << "a name on the last line has no text";
    EXPECT_TRUE(Section(text, "[Brachiosaur]").empty());
}

// The text comes from a data file, so it must not act as a free format string. Exactly one %d or
// %i, with an optional modest width, is replaced by the page number. A second conversion, a %%, a
// length modifier, a star or an enormous width leaves the whole line as written.
TEST(InfoText, LinesAreShownLiterallyExceptOneIntegerConversion) {
    struct Case {
        const char* line;
        const char* shown;
    } cases[] = {
        {"Page %d of 3", "Page 2 of 3"},
        {"Page %03d", "Page 002"},
        {"[%i]", "[2]"},
        {"%s", "%s"},
        {"%d and %d", "%d and %d"},
        {"%n", "%n"},
        {"%*d", "%*d"},
        {"%ld", "%ld"},
        {"%x", "%x"},
        {"100%% sure, page %d", "100%% sure, page %d"},
        {"cut off %", "cut off %"},
        {"%99999999999d", "%99999999999d"},
        {"plain text", "plain text"},
    };
    for (const Case& c : cases) {
        char out[64];
        FormatInfoLine(c.line, 2, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.line;
    }
    // Six bytes hold five characters and the terminator, so a longer line is cut rather than
    // written past the end.
    char small[6];
    FormatInfoLine("a long line of text", 2, small, sizeof small);
    EXPECT_STREQ(small, "a lon");
}

class InfoFocus : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        ForgetCreatureKinds();
        ResetInfoOverlay();
        g_switches.flyMode = false;
        EditRunSettings().advancedMode = true;
        g_switches.bAnimObj = 1;
        g_waterLevel = 0;
        dir_.Write("data/info.txt", "[If Spot over Dinosaur]\nPress space\n\n[T-Rex]\nA rex\n\n");
        // The viewer at (500, 480, 10) looks north along +y.
        g_camera.x = 500;
        g_camera.y = 480;
        g_camera.z = 10;
        view_ = MakePerspectiveView(500, 480, 10, 0, 0, 0, 60, 1, 0.2, 512, kWidth, kHeight);
        LoadView(view_);
        BuildFrustum(view_, kWidth, kHeight);
        // The kinds are built by hand without a model: these tests fill in just a radius and a
        // path, and the path is what tells the rex from the flyer.
        for (int k = 0; k < 2; ++k) {
            kinds_[k] = std::make_unique<Orb_AnimMesh>();
            kinds_[k]->radius = 4;
            std::snprintf(kinds_[k]->path, sizeof kinds_[k]->path,
                          k == 0 ? "data\\anim\\rex.qgf" : "data\\anim\\ptera.qgf");
        }
    }
    void TearDown() override {
        // Runs while kinds_ still exists, because the placed creatures hold plain pointers into
        // it.
        ForgetCreatureKinds();
        ResetInfoOverlay();
        GlFixture::TearDown();
    }
    // The draw distance is given separately and not worked out from y, so a case can vary position
    // and distance independently.
    Creature& Put(int slot, int kind, float y, float distance) {
        Creature* c = new Creature;
        c->kind = kinds_[kind].get();
        c->x = 500;
        c->y = y;
        c->z = 10;
        c->draw.distance = distance;
        PlaceCreature(slot, c);
        return *c;
    }
    TempDir dir_;
    View view_;
    std::unique_ptr<Orb_AnimMesh> kinds_[2];
};

// With the viewer at y = 480 looking along +y, 495 is ahead and 465 behind. The third case has the
// same distance as the first, which shows that being near is not enough without being in view. The
// limit lies between 15 and 16.
TEST_F(InfoFocus, ADinosaurCloseInViewIsTheSpot) {
    struct Case {
        const char* what;
        int kind;
        float y, distance;
        bool spot;
    } cases[] = {
        {"a T-Rex 15 away in view", 0, 495, 15, true},
        {"a T-Rex 16 away", 0, 496, 16, false},
        {"a T-Rex behind the viewer", 0, 465, 15, false},
        {"a flyer close in view", 1, 495, 10, false},
    };
    for (const Case& c : cases) {
        ForgetCreatureKinds();
        Put(3, c.kind, c.y, c.distance);
        // The target is determined while drawing, so the overlay must be drawn before asking for
        // it.
        DrawInfoOverlay(view_);
        EXPECT_EQ(InfoSpotTargeted(), c.spot) << c.what;
    }
}

TEST_F(InfoFocus, TheKeyPagesOneToThreeAndWalkingAwayCloses) {
    g_camera.z = view_.z = 50; // well above the water
    Creature& rex = Put(0, 0, 495, 12);
    DrawInfoOverlay(view_);
    ASSERT_TRUE(InfoSpotTargeted());
    EXPECT_EQ(InfoPage(), 0);
    // Page 0 means closed. The key goes from 3 back to 1, so it is losing the spot that closes the
    // pages here.
    const int want[] = {1, 2, 3, 1};
    for (int page : want) {
        NextInfoPage();
        DrawInfoOverlay(view_);
        EXPECT_EQ(InfoPage(), page);
    }
    rex.draw.distance = 30;
    DrawInfoOverlay(view_);
    EXPECT_FALSE(InfoSpotTargeted());
    EXPECT_EQ(InfoPage(), 0);
    NextInfoPage();
    EXPECT_EQ(InfoPage(), 0) << "no spot and far above the water: the key does nothing";

    // Near the water without a creature the pages tell about the water.
    g_camera.z = view_.z = 1;
    NextInfoPage();
    EXPECT_EQ(InfoPage(), 1);
    g_switches.flyMode = true;
    DrawInfoOverlay(view_);
    EXPECT_FALSE(InfoSpotTargeted()) << "nothing in fly mode";
}

} // namespace
