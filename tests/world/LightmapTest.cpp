// Lightmaps: the record file, the baker's tiles (sharing, facing, uniform light, the sun
// underground, shadows), one thread against many, and the cache of a type on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "QgfTestFile.h"
#include "WorldTestSupport.h"
#include "app/RunSettings.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "render/Caps.h"
#include "world/LightmapBaker.h"
#include "world/LightmapFile.h"
#include "world/Lightmaps.h"
#include "world/Octree.h"
#include "world/StaticCatalogue.h"

namespace {

// Bakes small hand-made scenes and compares tiles, vertex colours and records with values worked
// out from the geometry, then loads a whole model to test the cache on disk. Tri, Lamp, Sun and
// Floor make the input, with triangles marked as having no lightmap yet; Scene owns occluders,
// octree and lights and lends them to the baker through its view. BakeRoom runs one scene through
// the threaded baker or through single calls, so that the results can be compared byte for byte.
// The cache tests write a model, load it, spoil one file at a time and watch the generation
// counter.
StaticTriangle Tri(Vector3 a, Vector3 b, Vector3 c) {
    StaticTriangle t = MakeStaticTriangle(a, b, c);
    t.lightmap = kNoLightmapYet;
    return t;
}

// Red is the strongest channel at 1.0, which is why the shadow test below measures red. Fields not
// set here stay zero.
MeshLight Lamp(Vector3 p, float outer, float inner = 0.5f) {
    MeshLight l{};
    l.x = p.x, l.y = p.y, l.z = p.z;
    l.outerRange = outer;
    l.innerRange = inner;
    l.r = 1.0f, l.g = 0.8f, l.b = 0.5f;
    return l;
}

// Only position and colour are set; both ranges stay zero, unlike a lamp's.
MeshLight Sun() {
    MeshLight l{};
    l.x = kMeshSunLightPosition.x, l.y = kMeshSunLightPosition.y, l.z = kMeshSunLightPosition.z;
    l.r = l.g = l.b = 1.0f;
    return l;
}

// A scene: occluder triangles in an octree and the lights (the sun last, as every mesh has it).
struct Scene {
    list<StaticTriangle> occluders;
    std::unique_ptr<Octree> octree;
    list<MeshLight> lights;
    // Holds plain pointers to this Scene's octree and lights, so the Scene must stay alive and in
    // place for as long as a bake uses the view.
    LightmapScene view;

    // Add the occluders before this call, because the octree is built from them here. The lights
    // are appended, so a second call would add the lamps and the sun again.
    void Build(std::initializer_list<MeshLight> lamps) {
        for (const MeshLight& l : lamps) lights.Add(l);
        lights.Add(Sun());
        // With no occluders there is no octree and view.root is null, a scene in which nothing
        // casts a shadow.
        octree = occluders.Count() ? BuildOctree(occluders, kOctreeLightmapMode) : nullptr;
        view.root = octree ? octree->root.get() : nullptr;
        view.lights = &lights;
        // Texels per unit; the tests that call PlanLightmap themselves pass the same 6.
        view.quality = 6;
    }
};

// A square floor of side s at height z as two triangles, the halves of one quad, facing up.
void Floor(std::vector<LightmapFaceInput>& faces, float s, float z) {
    // Both halves start at (0, 0) and share the diagonal to (s, s). The counter-clockwise order
    // makes the normal point up, towards the lamps.
    faces.push_back({Tri({0, 0, z}, {s, 0, z}, {s, s, z}), false, false});
    faces.push_back({Tri({0, 0, z}, {s, s, z}, {0, s, z}), false, false});
}

TEST(LightmapFile, RecordsRoundTripAndDamagedFilesAreRejected) {
    std::vector<FaceLightmap> records(3);
    for (int f = 0; f < 3; ++f) {
        records[size_t(f)] = FaceLightmap{};
        records[size_t(f)].lightmapUV[1][0] = 0.25f * float(f);
        records[size_t(f)].colour[2][1] = 0.5f;
        // The ids become -1, 0 and 1, so the round trip includes -1, the mark of a face without a
        // tile.
        records[size_t(f)].lightmapId = f - 1;
    }
    const std::vector<uint8_t> bytes = SerializeLightmapInfo(records);
    ASSERT_EQ(bytes.size(), 3u * 64u);
    EXPECT_EQ(bytes[60 + 64 * 2], 1); // the id, little-endian, at offset 60
    std::vector<FaceLightmap> back;
    ASSERT_TRUE(ParseLightmapInfo(bytes.data(), bytes.size(), 3, back));
    // Comparing memory with the file's length works because a FaceLightmap is laid out like its
    // 64-byte record.
    EXPECT_EQ(memcmp(back.data(), records.data(), bytes.size()), 0);

    struct Damage {
        const char* what;
        size_t size;
        int faces;
        size_t poke;
        // A value of 0 means no bytes are changed; those cases are wrong in size or face count
        // alone.
        uint32_t value;
    };
    // Bit patterns to be copied over four bytes: a NaN, two ids outside the accepted range
    // (0xfffffffe reads as -2) and a colour that is too large.
    const uint32_t nan = 0x7fc00000u, id128 = 128u, idMinus2 = 0xfffffffeu, big = 0x41200000u; // 10.0f
    // Offsets are 64 * record + field: 60 is the id of record 0, 124 = 64 + 60 the id of record 1,
    // and 24 + 64 the first colour value of record 1.
    const Damage damages[] = {
        {"short", bytes.size() - 1, 3, 0, 0},         {"a record too many", bytes.size(), 2, 0, 0},
        {"no faces", bytes.size(), 0, 0, 0},          {"id 128", bytes.size(), 3, 60, id128},
        {"id -2", bytes.size(), 3, 124, idMinus2},    {"NaN coordinate", bytes.size(), 3, 8, nan},
        {"colour 10", bytes.size(), 3, 24 + 64, big},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> copy = bytes;
        if (d.value) memcpy(&copy[d.poke], &d.value, 4);
        EXPECT_FALSE(ParseLightmapInfo(copy.data(), d.size, d.faces, back)) << d.what;
        // The good parse above left three records in back, so the first case also shows that a
        // failed parse empties its output.
        EXPECT_TRUE(back.empty()) << d.what;
    }
}

TEST(LightmapBaker, TheTwoHalvesOfAQuadShareOneTile) {
    Scene scene;
    scene.Build({Lamp({2, 2, 3}, 10)});
    std::vector<LightmapFaceInput> faces;
    Floor(faces, 4, 0);
    LightmapAtlasSet atlases;
    const LightmapBakeCounts counts = BakeLightmaps(faces, scene.view, atlases, 1);
    EXPECT_EQ(counts.uniform, 0);
    EXPECT_EQ(counts.vertexLit, 0);
    ASSERT_GE(faces[0].triangle.lightmap, 0);
    // An equal id proves only a common atlas; the position checks below prove the common tile.
    EXPECT_EQ(faces[1].triangle.lightmap, faces[0].triangle.lightmap);
    // 4 units x 6 texels -> a 32 tile; one of them went into the 32 atlas.
    EXPECT_EQ(atlases.ForSize(32).row, 32);
    EXPECT_EQ(atlases.ForSize(32).column, 0);
    // Both halves map into that one tile: corner (0, 0) of each at the tile's origin.
    EXPECT_FLOAT_EQ(faces[0].triangle.corner[0].lu, faces[1].triangle.corner[0].lu);
    // Corner 1 of the second half is (4, 4), the far end of the 32-texel tile in a 512-texel
    // atlas: 32 / 512 = 0.0625.
    EXPECT_FLOAT_EQ(faces[1].triangle.corner[1].lu, 32.0f / 512.0f);
}

TEST(LightmapBaker, FacingAwayUniformLightUndergroundAndShadows) {
    { // every light behind the face: the uniform vertex colour 1/255 and no tile
        // Build is not used here because it would add the sun, which lights the upper side of the
        // face.
        Scene scene;
        scene.lights.Clear();
        MeshLight below = Lamp({2, 2, -3}, 10);
        scene.lights.Add(below);
        scene.view.lights = &scene.lights;
        StaticTriangle t = Tri({0, 0, 0}, {4, 0, 0}, {4, 4, 0});
        LightmapAtlasSet atlases;
        LightmapSharing previous;
        // CreateLMap returns 0 when the face got a tile and a uniform colour otherwise, as
        // BakeRoom relies on. Darkness therefore comes back as 1/255 and not as 0.
        EXPECT_FLOAT_EQ(CreateLMap(t, false, scene.view, atlases, previous), 1.0f / 255.0f);
        EXPECT_FALSE(atlases.ForSize(32).hasTiles);
    }
    { // the sun alone on a flat face: every texel equal, a 16 x 16 tile; underground it is dark
        Scene scene;
        scene.Build({});
        StaticTriangle t = Tri({0, 0, 0}, {8, 0, 0}, {8, 8, 0});
        LightmapPlan plan = PlanLightmap(t, 6);
        // 8 units x 6 texels = 48, rounded up to a 64 tile.
        EXPECT_EQ(plan.size, 64);
        std::vector<uint8_t> tile;
        ASSERT_TRUE(LightTile(t, false, scene.view, plan, tile));
        // LightTile changes the plan it is given: equal texels shrink the tile from 64 to 16.
        EXPECT_EQ(plan.size, 16);
        EXPECT_EQ(tile.size(), 16u * 16u * 3u);
        EXPECT_GT(tile[0], 100);
        // Planned again because the call above has shrunk the plan.
        plan = PlanLightmap(t, 6);
        EXPECT_FALSE(LightTile(t, true, scene.view, plan, tile));
    }
    { // a plate between a lamp and the floor: dark under it, lit at the edge; out of range dark
        Scene scene;
        // The plate lies halfway between lamp and floor, so its shadow is twice its size: a half
        // width of 0.5 becomes 1, which darkens the floor from 1 to 3 in x and y.
        scene.occluders.Add(MakeStaticTriangle({1.5f, 1.5f, 1}, {2.5f, 1.5f, 1}, {2.5f, 2.5f, 1}));
        scene.occluders.Add(MakeStaticTriangle({1.5f, 1.5f, 1}, {2.5f, 2.5f, 1}, {1.5f, 2.5f, 1}));
        scene.Build({Lamp({2, 2, 2}, 6)});
        StaticTriangle t = Tri({0, 0, 0}, {4, 0, 0}, {4, 4, 0});
        LightmapPlan plan = PlanLightmap(t, 6);
        std::vector<uint8_t> tile;
        ASSERT_TRUE(LightTile(t, true, scene.view, plan, tile)); // underground: the lamp only
        const int n = plan.size;
        // Texels are stored row by row in three bytes with red last, hence the + 2.
        auto red = [&](int i, int j) { return int(tile[(size_t(i) * n + j) * 3 + 2]); };
        EXPECT_LT(red(n / 2, n / 2), 10);
        // With n = 32 over 4 units, column 26 lies at about 3.25, just past the shadow's edge at
        // 3; the middle, 16, lies at 2, under the plate.
        EXPECT_GT(red(n / 2, n - 6), 60);
        // A soft edge: the smoothing leaves values between dark and lit along a row.
        int between = 0;
        for (int j = 0; j < n; ++j) between += red(n / 2, j) > 10 && red(n / 2, j) < red(n / 2, n - 6) - 10;
        EXPECT_GT(between, 0);
        // The view points at this same list, so the new range reaches the baker without another
        // Build. Index 0 is the lamp, since the sun is added last.
        MeshLight& lamp = scene.lights[0];
        lamp.outerRange = 0.5f;
        plan = PlanLightmap(t, 6);
        // The lamp hangs 2 units above the floor, out of reach with a range of 0.5, and
        // underground the sun does not count, so no tile is made.
        EXPECT_FALSE(LightTile(t, true, scene.view, plan, tile));
    }
}

// A room: floor, walls and a table of boxes, lit by two lamps and the sun, with small faces
// (vertex colours) and water among them.
std::vector<LightmapFaceInput> Room(Scene& scene) {
    std::vector<LightmapFaceInput> faces;
    // Spans a quad from corner o along u and v. The order of u and v sets the facing, u x v: the
    // floor looks up and the three walls look into the room.
    auto quad = [&](Vector3 o, Vector3 u, Vector3 v, bool water = false) {
        faces.push_back({Tri(o, o + u, o + u + v), false, water});
        faces.push_back({Tri(o, o + u + v, o + v), false, water});
    };
    quad({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    quad({0, 0, 0}, {0, 0, 4}, {10, 0, 0});
    quad({0, 0, 0}, {0, 10, 0}, {0, 0, 4});
    quad({10, 0, 0}, {0, 0, 4}, {0, 10, 0});
    for (int k = 0; k < 6; ++k) {
        const float x = 2.0f + float(k), y = 3.0f + 0.5f * float(k);
        quad({x, 8.5f, 0.5f}, {0.6f, 0, 0}, {0, 0.6f, 0}); // small: vertex colours
        quad({x, y, 1.2f}, {1.5f, 0, 0}, {0, 1.4f, 0});    // a table top
    }
    quad({6, 6, 0.1f}, {2, 0, 0}, {0, 2, 0}, true);
    // Adds copies, water included, before Build makes the octree. The bake later writes to faces
    // and leaves the occluders as they are.
    for (const LightmapFaceInput& f : faces) scene.occluders.Add(f.triangle);
    scene.Build({Lamp({3, 3, 3.5f}, 12, 2), Lamp({8, 7, 3}, 9, 1)});
    return faces;
}

struct Baked {
    std::vector<LightmapFaceInput> faces;
    // Atlas id and texel bytes in the order of saving, so comparing two lists also compares the
    // order.
    std::vector<std::pair<int, std::vector<uint8_t>>> saved;
    LightmapBakeCounts counts;
};

// A thread count of 0 selects the face-by-face form. The result holds copies, so it outlives the
// local scene and atlases.
Baked BakeRoom(int threads) {
    Scene scene;
    Baked b;
    b.faces = Room(scene);
    LightmapAtlasSet atlases;
    atlases.save = [&b](LightmapAtlas& a) { b.saved.push_back({a.id, a.texels}); };
    if (threads > 0) {
        b.counts = BakeLightmaps(b.faces, scene.view, atlases, threads);
    } else { // the one-call-after-the-other form
        // Kept across the whole loop: it is what lets the second half of a quad find the tile made
        // for the first.
        LightmapSharing previous;
        for (LightmapFaceInput& f : b.faces) {
            if (!WantsLightmap(f.triangle, f.water)) {
                CalculateVertexColors(f.triangle, f.underground, scene.view);
                ++b.counts.vertexLit;
            } else if (const float v = CreateLMap(f.triangle, f.underground, scene.view, atlases, previous)) {
                // A nonzero v is the single colour of a face that needed no tile; with 0 the tile
                // is already placed and nothing is left to do.
                SetVertexColors(f.triangle, v);
                ++b.counts.uniform;
            }
        }
    }
    // Hands over the atlases through the save callback, which writes into b, so it has to run
    // before b is returned.
    atlases.SaveAll();
    return b;
}

TEST(LightmapBaker, AllThreadsGiveTheBytesOfOneAndOfFaceByFaceCalls) {
    const Baked one = BakeRoom(1), many = BakeRoom(8), calls = BakeRoom(0);
    // Without a saved atlas the comparisons of texels below would pass on empty lists.
    ASSERT_FALSE(one.saved.empty());
    EXPECT_GT(one.counts.vertexLit, 0);
    for (const Baked* other : {&many, &calls}) {
        ASSERT_EQ(other->faces.size(), one.faces.size());
        EXPECT_EQ(other->counts.vertexLit, one.counts.vertexLit);
        EXPECT_EQ(other->counts.uniform, one.counts.uniform);
        for (size_t f = 0; f < one.faces.size(); ++f)
            EXPECT_EQ(memcmp(&other->faces[f].triangle, &one.faces[f].triangle, sizeof(StaticTriangle)), 0)
                << f;
        EXPECT_EQ(other->saved, one.saved);
    }
    // Water and small faces took vertex colours; lamps lit some of them above the 1/255 start.
    int lit = 0;
    for (const LightmapFaceInput& f : one.faces) {
        if (f.triangle.lightmap == -1 && f.triangle.corner[0].r > 0.1f) ++lit;
        if (f.water) {
            EXPECT_EQ(f.triangle.lightmap, -1);
        }
    }
    EXPECT_GT(lit, 0);
}

// The cache of a lightmapped type in its "_LM" directory.
class LightmapCacheTest : public WorldGlTest {
  protected:
    void SetUp() override {
        WorldGlTest::SetUp();
        // The atlases are cached as compressed textures, in developer mode.
        WriteFile("engine.ini", "debug_mode=oryx\r\n");
        // Comes after engine.ini is written, so that the mode is looked up again with this test's
        // setting.
        ForgetDeveloperMode();
        GLCaps.textureCompression = true;
        WriteJpeg("data\\models\\wood.jpg", 120, 80, 40);
        TestQgf q;
        q.geometries = {BoxGeometry(6, 6, 3), QuadGeometry(-3, -3, 6)};
        q.materials = {{"wood.jpg"}};
        q.lights = {{0, 0, 0.5f, 255, 200, 150, 1.0f, 8.0f}};
        WriteFile(kModel, q.Build());
        StaticTypeHooks hooks;
        // Type loading reaches the lightmap code through this hook, and TearDown clears it again.
        hooks.buildLightmaps = GenerateOrLoadLightmaps;
        SetStaticTypeHooks(hooks);
    }
    void TearDown() override {
        SetStaticTypeHooks({});
        ResetCapabilitiesForTest();
        WorldGlTest::TearDown();
        ForgetDeveloperMode();
    }
    // Loads the type; true when it generated its lightmaps.
    bool Load(std::vector<FaceLightmap>* records = nullptr) {
        // The counter runs on across loads, so only its growth during this load tells a fresh bake
        // from a cache hit.
        const int before = LightmapGenerationCount();
        auto type = LoadNewStaticType(kModel, 6.0f, true, false);
        EXPECT_EQ(int(type->faceLightmaps.size()), type->faceCount);
        bool anyTexture = false;
        for (const FaceLightmap& r : type->faceLightmaps)
            if (r.lightmapId >= 0) {
                anyTexture = true;
                EXPECT_NE(type->lightmaps[r.lightmapId], 0u);
            }
        // A model with nothing but vertex colours would leave no atlas for the cache tests to
        // damage.
        EXPECT_TRUE(anyTexture);
        if (records) *records = type->faceLightmaps;
        return LightmapGenerationCount() > before;
    }
    static constexpr const char* kModel = "data\\models\\hut.qgf";
    static constexpr const char* kInfo = "data\\models\\hut_LM\\lm_info.lmi";
};

TEST_F(LightmapCacheTest, TheSecondLoadUsesTheCacheAndBadCachesAreMadeAgain) {
    std::vector<FaceLightmap> first, second;
    ASSERT_TRUE(Load(&first));
    EXPECT_TRUE(FsExists(kInfo));
    EXPECT_TRUE(FsExists("data\\models\\hut_LM\\lm0.cct"));
    EXPECT_TRUE(FsExists("data\\models\\hut_LM\\lm_view_0.jpg"));
    EXPECT_FALSE(Load(&second));
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(FaceLightmap)), 0);

    namespace fs = std::filesystem;
    struct Damage {
        const char* what;
        void (*apply)();
    };
    // The cases run in order in one directory, and each ends with a cache that works again. The
    // foreign bytes keep the right length, so the size check alone cannot catch them.
    const Damage damages[] = {
        {"short record file",
         [] { fs::resize_file(FsResolvePath(kInfo), fs::file_size(FsResolvePath(kInfo)) - 10); }},
        {"foreign bytes",
         [] { WriteFile(kInfo, std::string(size_t(fs::file_size(FsResolvePath(kInfo))), '\x7f')); }},
        {"missing atlas", [] { FsDelete("data\\models\\hut_LM\\lm0.cct"); }},
        {"damaged atlas", [] { WriteFile("data\\models\\hut_LM\\lm0.cct", "cctf and nothing else"); }},
        {"newer model",
         [] {
             // A model newer than its record file makes the cache stale, though both files are
             // intact.
             const auto t = fs::last_write_time(FsResolvePath(kInfo));
             fs::last_write_time(FsResolvePath(kModel), t + std::chrono::seconds(5));
         }},
    };
    for (const Damage& d : damages) {
        d.apply();
        std::vector<FaceLightmap> again;
        EXPECT_TRUE(Load(&again)) << d.what;
        EXPECT_EQ(memcmp(first.data(), again.data(), first.size() * sizeof(FaceLightmap)), 0) << d.what;
        // The model's time still lies 5 seconds ahead, so even fresh records could look stale.
        // Moving them past it (records t, model t + 5, records t + 10) lets the next load use the
        // cache.
        if (std::string(d.what) == "newer model") {
            const auto t = fs::last_write_time(FsResolvePath(kModel));
            fs::last_write_time(FsResolvePath(kInfo), t + std::chrono::seconds(5));
        }
        EXPECT_FALSE(Load()) << d.what << ": not cached again";
    }
}
} // namespace
