// The static-object catalogue: its text form, the slot rules of the loader, the derived
// parameters, scaled variants and the placement list.
#include <gtest/gtest.h>

#include <cstring>

#include "QgfTestFile.h"
#include "WorldTestSupport.h"
#include "app/RunSettings.h"
#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "world/CatalogueFormat.h"
#include "world/StaticCatalogue.h"

namespace {

// The CatalogueFormat tests hand text or bytes straight to the parsers, while the CatalogueTest
// ones write box models and data\static.dat and drive LoadStaticObjectType. Called with 0, it
// takes the next entry from a counter kept between calls and returns false at the end; called with
// a slot number, it loads from that slot. Results are read by slot with GetStaticObjectType, which
// gives null for an empty one. Slots count from 1 in the order of the catalogue's lines. The run
// settings decide which slots may load, so they are set before the first call.
TEST(CatalogueFormat, LinesFillSlotsInOrderAndCommentsTakeNone) {
    // The two comment lines, the blank line and the line starting with a space take no slot, so
    // a.qgf lands in slot 1. A leading '-' still uses up slot 2 but disables it, and c.qgf is read
    // into slot 3 without a closing newline.
    const std::string text =
        "// header\n\\ other comment\n\n data\\x.qgf 1 1 1 1 1 1 1 1\r\n"
        "data\\a.qgf 4 0 0 0 0 0 0 1\r\n-data\\b.qgf 2 0 0 0 0 0 0 0\ndata\\c.qgf 3 0 0 0 0 0 0 0";
    StaticCatalogueEntry entries[kCatalogueSlots];
    const CatalogueParse p = ParseStaticCatalogue(text.data(), text.size(), entries);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.used, 3);
    EXPECT_STREQ(entries[1].name, "data\\a.qgf");
    EXPECT_FLOAT_EQ(entries[1].Size(), 4);
    EXPECT_FLOAT_EQ(entries[1].numbers[7], 1);
    EXPECT_TRUE(entries[2].Disabled());
    EXPECT_STREQ(entries[3].name, "data\\c.qgf");
    EXPECT_EQ(entries[0].name[0], 0);
}

TEST(CatalogueFormat, MalformedLinesAreRejected) {
    const std::string bad[] = {
        "data\\a.qgf 1 2 3 4 5 6 7",       // seven numbers
        "data\\a.qgf 1 2 3 4 5 6 7 8 9",   // nine numbers
        "data\\a.qgf 1 2 x 4 5 6 7 8",     // not a number
        "data\\a.qgf nan 0 0 0 0 0 0 0",   // not finite
        "data\\" + std::string(1100, 'a'), // longer than the line buffer
    };
    for (const std::string& line : bad) {
        SCOPED_TRACE(line.substr(0, 40));
        // A good line comes first, to show that one bad line fails the whole parse.
        const std::string text = "data\\ok.qgf 1 0 0 0 0 0 0 0\n" + line + "\n";
        StaticCatalogueEntry entries[kCatalogueSlots];
        const CatalogueParse p = ParseStaticCatalogue(text.data(), text.size(), entries);
        EXPECT_FALSE(p.ok);
        // Ten characters are enough to tell the lines apart: the good one starts "data\ok.qg", the
        // bad ones "data\a.qgf" or "data\aaaaa".
        EXPECT_EQ(p.badLine.substr(0, 10), line.substr(0, 10));
    }
}

TEST(CatalogueFormat, AtMostSixtyThreeEntries) {
    std::string text;
    // m0 goes to slot 1, so slot 63 holds m62. The lines for m63 to m69 are dropped without
    // failing the parse.
    for (int i = 0; i < 70; ++i) text += "data\\m" + std::to_string(i) + ".qgf 1 0 0 0 0 0 0 0\n";
    StaticCatalogueEntry entries[kCatalogueSlots];
    const CatalogueParse p = ParseStaticCatalogue(text.data(), text.size(), entries);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.used, 63);
    EXPECT_STREQ(entries[63].name, "data\\m62.qgf");
}

TEST(CatalogueFormat, PlacementListRecords) {
    std::string bytes;
    PutI32(bytes, 6);
    // Each record is three little-endian 16-bit fields: 10 00 is x = 16, 20 01 is y = 0x0120 =
    // 288, and 05 00 is type 5.
    bytes += std::string("\x10\x00\x20\x01\x05\x00", 6);
    // x is unsigned, so ff ff reads as 65535 and not -1. Of the last two bytes only 3f reaches the
    // type, 63; the 09 beside it is left out.
    bytes += std::string("\xff\xff\x00\x00\x3f\x09", 6);
    bytes += std::string("\x01\x02\x03", 3); // a short last record ends the list
    const auto list = ParseStaticPlacementList(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].x, 16);
    EXPECT_EQ(list[0].y, 288);
    EXPECT_EQ(list[0].type, 5);
    EXPECT_EQ(list[1].x, 65535);
    EXPECT_EQ(list[1].type, 63);
    // With 8 in place of the leading 6, the same records are refused and the list comes back
    // empty.
    PokeI32(bytes, 0, 8);
    EXPECT_TRUE(
        ParseStaticPlacementList(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).empty());
}

// Catalogues of small box models written by each test.
class CatalogueTest : public WorldGlTest {
  protected:
    void SetUp() override {
        WorldGlTest::SetUp();
        // The settings are global, so they are copied before the edits below and put back in
        // TearDown; otherwise one test's choices would reach the next.
        saved_ = g_run;
        savedFunc_ = g_run.funcObj;
        EditRunSettings().veget = 1;
        EditRunSettings().funcObj = 1;
        EditRunSettings().useLMaps = true;
        EditRunSettings().shadows = 0;
        // Every box model names this picture, so it has to exist before any model is loaded.
        WriteJpeg("data\\models\\wood.jpg", 120, 80, 40);
    }
    void TearDown() override {
        // The catalogue is emptied while the base fixture is still up, and the base TearDown runs
        // last.
        ResetStaticCatalogue();
        EditRunSettings() = saved_;
        EditRunSettings().funcObj = savedFunc_;
        WorldGlTest::TearDown();
    }
    // A box model of the given extents with one opaque textured material.
    static void WriteBox(const std::string& name, float sx, float sy, float sz) {
        TestQgf q;
        q.geometries = {BoxGeometry(sx, sy, sz)};
        q.materials = {{"wood.jpg"}};
        WriteFile("data\\models\\" + name, q.Build());
    }
    RunSettings saved_;
    int savedFunc_ = 0;
};

TEST_F(CatalogueTest, DerivedParametersFollowTheSize) {
    WriteBox("tower.qgf", 1, 1, 4);
    WriteBox("hut.qgf", 8, 6, 4);
    WriteFile("data\\static.dat", "data\\models\\tower.qgf 10 0 0 0 0 0 0 0\n"
                                  "data\\models\\hut.qgf 40 0 0 0 0 0 0 0\n"
                                  "data\\models\\hut.qgf 200 0 0 0 0 0 0 0\n");
    // One call may fill several slots, so the loop runs until the loader reports the end rather
    // than once per line.
    while (LoadStaticObjectType(0)) {
    }
    const StaticObjectType* tower = GetStaticObjectType(1);
    ASSERT_NE(tower, nullptr);
    // The size is the model's longest extent after scaling. The tower, 1 x 1 x 4, grows by 10 / 4
    // = 2.5 to a height of 10; the hut, 8 x 6 x 4, by 40 / 8 = 5 to a height of 20.
    EXPECT_FLOAT_EQ(tower->size, 10);
    EXPECT_FLOAT_EQ(tower->spriteSize, 10 * 0.5714286f);
    EXPECT_FLOAT_EQ(tower->nearDistance, 10 * 7.5f + 8);
    EXPECT_FLOAT_EQ(tower->maxDistance, 4 * 75.0f);
    // The near distance is 10 * 7.5 + 8 = 83, and 83 * 0.41666667 is about 34.6, so the floor of
    // 16 does not apply here.
    EXPECT_FLOAT_EQ(tower->shadowDistance, std::max(16.0f, 83 * 0.41666667f));
    EXPECT_TRUE(tower->tall);
    EXPECT_FALSE(tower->wide);
    // Half the height less a small sinking: 5 - 0.03 = 4.97.
    EXPECT_FLOAT_EQ(tower->lift, 5 - 10 * 0.003f); // height 10 after scaling, size below 20
    EXPECT_FLOAT_EQ(tower->groundLine, 5);         // the box's z = 0 is halfway up
    EXPECT_FLOAT_EQ(tower->shadowSize, 5.5f);
    // Two triangles for each of the box's six sides.
    EXPECT_EQ(tower->faceCount, 12);
    EXPECT_NE(tower->materials[0].texture, 0);

    const StaticObjectType* hut = GetStaticObjectType(2);
    ASSERT_NE(hut, nullptr);
    EXPECT_FALSE(hut->tall);
    EXPECT_TRUE(hut->wide);
    EXPECT_FLOAT_EQ(hut->lift, 10); // height 20, size above 20: no sinking
    EXPECT_FLOAT_EQ(hut->shadowSize, 40 * 0.55f * 1.2f);
    // The same model again: a scaled variant with the first form's textures.
    const StaticObjectType* big = GetStaticObjectType(3);
    ASSERT_NE(big, nullptr);
    EXPECT_FLOAT_EQ(big->maxDistance, 341); // never farther
    EXPECT_EQ(big->materials[0].texture, hut->materials[0].texture);
    EXPECT_FLOAT_EQ(big->mesh.bounds[1] - big->mesh.bounds[0], 200);
    EXPECT_FLOAT_EQ(big->groundLine, 50); // 2 of its 4 high, scaled by 25
    EXPECT_TRUE(StaticObjectClassesLoaded());
}

TEST_F(CatalogueTest, SameNameEntriesLoadInOneCall) {
    WriteBox("rock.qgf", 2, 2, 1);
    WriteFile("data\\static.dat",
              "data\\models\\rock.qgf 1 0 0 0 0 0 0 0\ndata\\models\\rock.qgf 2 0 0 0 0 0 0 0\n"
              "data\\models\\rock.qgf 3 0 0 0 0 0 0 0\ndata\\models\\tree.qgf 3 0 0 0 0 0 0 0\n");
    // The call goes on through the entries that repeat the first name, filling slots 1 to 3, and
    // stops at the tree because its name differs.
    ASSERT_TRUE(LoadStaticObjectType(0));
    EXPECT_NE(GetStaticObjectType(1), nullptr);
    EXPECT_NE(GetStaticObjectType(3), nullptr);
    EXPECT_FLOAT_EQ(GetStaticObjectType(3)->size, 3);
    // Next call: the missing tree model leaves its slot empty.
    ASSERT_TRUE(LoadStaticObjectType(0));
    EXPECT_EQ(GetStaticObjectType(4), nullptr);
    EXPECT_TRUE(ConsoleHas("Error loading data\\models\\tree.qgf"));
    EXPECT_FALSE(LoadStaticObjectType(0));
}

TEST_F(CatalogueTest, SlotRulesGroupsSizeZeroAndNamedSlots) {
    WriteBox("b.qgf", 2, 2, 2);
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += "data\\models\\b.qgf " + std::to_string(i == 12 ? 0 : i) + " 0 0 0 0 0 0 0\n";
    WriteFile("data\\static.dat", text);
    // With vegetation off, the slots up to 11 stay empty although their entries are well formed
    // and the model exists.
    EditRunSettings().veget = 0;
    // A named slot leaves the counter where it was.
    ASSERT_TRUE(LoadStaticObjectType(28));
    EXPECT_NE(GetStaticObjectType(28), nullptr);
    EXPECT_NE(GetStaticObjectType(30), nullptr); // same name follows within the call
    int calls = 0;
    while (LoadStaticObjectType(0)) ++calls;
    EXPECT_EQ(GetStaticObjectType(1), nullptr); // vegetation is off
    EXPECT_EQ(GetStaticObjectType(11), nullptr);
    // Slot 12 has size 0: the catalogue ends there, so the counter never walks past it.
    EXPECT_FALSE(LoadStaticObjectType(0));
    EXPECT_EQ(GetStaticObjectType(13), nullptr);
}

TEST_F(CatalogueTest, MissingAndMalformedCataloguesAreReportedEveryTime) {
    // No static.dat has been written yet. The one written next has two numbers where eight are
    // needed, and the repeated call shows that the failure persists.
    EXPECT_FALSE(LoadStaticObjectType(0));
    WriteFile("data\\static.dat", "data\\models\\b.qgf 1 2\n");
    EXPECT_FALSE(LoadStaticObjectType(0));
    EXPECT_FALSE(LoadStaticObjectType(0));
    // A rejected catalogue gives out no entries, so the lookup is null even for slot 1.
    EXPECT_EQ(GetCatalogueEntry(1), nullptr);
    EXPECT_EQ(GetStaticObjectType(1), nullptr);
}

TEST_F(CatalogueTest, ModelWithOnlyDegenerateFacesLeavesItsSlotEmpty) {
    TestQgf q;
    TestGeometry g;
    // All three corners lie on one point, so the only face has no area and the model has nothing
    // to draw.
    g.vertices = {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}};
    g.faces = {{0, 1, 2, 0}};
    g.texCoords = {{0, 0}, {0, 0}, {0, 0}};
    q.geometries = {g};
    q.materials = {{"wood.jpg"}};
    WriteFile("data\\models\\dot.qgf", q.Build());
    WriteFile("data\\static.dat", "data\\models\\dot.qgf 5 0 0 0 0 0 0 0\n");
    // The entry counts as handled, yet its slot stays null, and with no other entry in the
    // catalogue the classes do not count as loaded.
    EXPECT_TRUE(LoadStaticObjectType(0));
    EXPECT_EQ(GetStaticObjectType(1), nullptr);
    EXPECT_FALSE(StaticObjectClassesLoaded());
}

} // namespace
