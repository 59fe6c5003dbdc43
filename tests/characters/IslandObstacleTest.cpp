// The creatures' obstacle map on the generated island: the buildings stand in it whether or not
// the static objects are on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/RunSettings.h"
#include "characters/ObstacleMap.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "support/GlFixture.h"
#include "world/StaticCatalogue.h"

namespace {

float s_fog[4] = {0.4f, 0.5f, 0.8f, 0};
void Quiet(const char*, ...) {}

// Runs inside the island directory with its terrain; writes nothing there.
class IslandObstacles : public GlFixture {
  protected:
    static void SetUpTestSuite() {
        const char* island = getenv("AMBER_ISLAND_DIR");
        if (!island || !getcwd(previous_, sizeof previous_) || chdir(island) != 0) return;
        if (!FsExists("data\\static.dat") || !EnsureContext()) return;
        saved_ = g_run;
        EditRunSettings().veget = 1;
        EditRunSettings().funcObj = 1;
        ready_ = terrain.Initialize("Data", "Data\\Textures\\detail.jpg", 16 * 0.6666f, s_fog, 0.6666f, 16,
                                    0.25f, 512, 512, 100, 1024, 768, 0, Quiet, Quiet, nullptr, nullptr, 512,
                                    false, 0, nullptr, nullptr) != nullptr;
    }
    static void TearDownTestSuite() {
        if (ready_) {
            ResetStaticCatalogue();
            terrain.Release();
            EditRunSettings() = saved_;
        }
        if (previous_[0] && chdir(previous_) != 0) perror("chdir");
    }
    void SetUp() override {
        GlFixture::SetUp();
        if (!ready_) GTEST_SKIP() << "no generated island with static objects";
    }
    // The first placed functional object whose catalogue name contains `part`.
    static const CStaticObject* Find(const char* part) {
        if (!ReadStaticCatalogue()) return nullptr;
        list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly();
        for (int i = 0; i < objects->Count(); ++i) {
            const StaticCatalogueEntry* entry = GetCatalogueEntry((*objects)[i]->type);
            if (entry && strstr(entry->name, part)) return (*objects)[i];
        }
        return nullptr;
    }
    static inline bool ready_ = false;
    static inline char previous_[1024] = {};
    static inline RunSettings saved_;
};

// With static objects off the trees go from the map, the buildings stay.
TEST_F(IslandObstacles, ObstacleMapKeepsTheBuildingsWithStaticObjectsOff) {
    const CStaticObject* hut = Find("hut");
    ASSERT_NE(hut, nullptr);
    for (int veget : {1, 0}) {
        SCOPED_TRACE(veget);
        EditRunSettings().veget = veget;
        ResetObstacleMap();
        BuildObstacleMapOnce();
        EXPECT_GT(ObstacleMapCell(hut->x, hut->y), 50.0f);
    }
    EditRunSettings().veget = 1;
    ResetObstacleMap();
}

} // namespace
