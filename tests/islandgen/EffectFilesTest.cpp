// The generated swarm figures and placed-effects list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "effects/ButterflyFlight.h"
#include "effects/PlacedEffects.h"
#include "effects/SwarmFigures.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"
#include "tools/islandgen/EffectFiles.h"
#include "tools/islandgen/SettingsFiles.h"
#include "tools/islandgen/TerrainShape.h"

namespace {

// Every figure must be fillable by the swarm: more bright pixels than butterflies would leave
// the right-hand part of the picture empty (the scan runs column by column).
TEST(EffectFiles, FiguresAreThinEnoughForTheSwarmAndDistinct) {
    std::set<std::vector<float>> seen;
    for (int f = 0; f < kFigureImages; ++f) {
        const Image img = SwarmFigureImage(f);
        ASSERT_EQ(img.width, kFigureSide);
        ASSERT_EQ(img.height, kFigureSide);
        int bright = 0, left = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (ToByte(img.At(x, y, 0)) >= kFigureThreshold) bright++, left += x < 64;
        EXPECT_GT(bright, 700) << f;
        EXPECT_LE(bright, kSwarmButterflies) << f;
        EXPECT_GT(left, bright / 5) << f << ": the picture spreads over both halves";
        EXPECT_LT(left, bright * 4 / 5) << f;
        seen.insert(img.px);
    }
    EXPECT_EQ(seen.size(), size_t(kFigureImages));
}

TEST(EffectFiles, ListHoldsAFireAGeyserAndAStormOnLandAheadOfTheWalkStart) {
    TempDir dir;
    const char* source = std::getenv("AMBER_SOURCE_DIR");
    if (source) setenv("AMBER_ENGINE_INI", (std::string(source) + "/engine.ini").c_str(), 1);
    ASSERT_TRUE(GenerateEffectFiles(dir.Path(), 1));
    const std::string bytes = dir.Read("data/partsys.lst");
    RemoveAllPlacedEffects();
    // Without the camera group's flight there is no storm on the route.
    EXPECT_EQ(
        AddPlacedEffectsFromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "test"),
        3);
    const IslandShape shape = MakeIslandShape(1, 1025);
    const std::string ini = ShippedEngineIniPath();
    const float startX = GetIniValue("camera_x", ini.c_str(), 492),
                startY = GetIniValue("camera_y", ini.c_str(), 240);
    std::set<int> types;
    for (int i = 0; i < PlacedEffects().Count(); ++i) {
        const PlacedEffect& e = PlacedEffects()[i];
        types.insert(e.type);
        EXPECT_GT(shape.At(e.x, e.y), kIslandWaterLevel) << i;
        // Ahead of the walk start (engine.ini's camera_x, camera_y, looking along +y) and near
        // enough to be drawn.
        EXPECT_GT(e.y, startY) << i;
        EXPECT_LT(std::hypot(e.x - startX, e.y - startY), e.size * 32) << i;
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2}));
    RemoveAllPlacedEffects();
    EXPECT_TRUE(dir.Read("data/textures/bfly/figure3.jpg").size() > 100);
}

// The generated island (with the fly-through's route): no two storms near enough to be drawn in
// one frame, where the one swarm would be set up at each in turn and scatter every frame.
TEST(EffectFiles, GeneratedStormsNeverShareTheSwarm) {
    const char* island = std::getenv("AMBER_ISLAND_DIR");
    std::ifstream in(std::string(island ? island : ".") + "/data/partsys.lst", std::ios::binary);
    if (!in) GTEST_SKIP() << "no generated island";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RemoveAllPlacedEffects();
    ASSERT_GT(
        AddPlacedEffectsFromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "test"),
        0);
    int storms = 0;
    for (int i = 0; i < PlacedEffects().Count(); ++i) {
        const PlacedEffect& a = PlacedEffects()[i];
        if (a.type != 2) continue;
        storms++;
        for (int j = i + 1; j < PlacedEffects().Count(); ++j) {
            const PlacedEffect& b = PlacedEffects()[j];
            if (b.type != 2) continue;
            EXPECT_GE(std::hypot(float(a.x - b.x), float(a.y - b.y)), kStormSpacing) << i << " " << j;
        }
    }
    EXPECT_GE(storms, 1);
    RemoveAllPlacedEffects();
}

} // namespace
