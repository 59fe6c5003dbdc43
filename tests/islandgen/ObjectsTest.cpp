// The objects group: geometry files, catalogue, placement grid and placement list read back
// through the program's own readers; the writer's layout and the mesh kit's winding.
#include "tests/islandgen/GeneratorTestSupport.h"
#include "external/terrain/TerrainFiles.h"
#include "support/TempDir.h"
#include "textures/Jpeg.h"
#include "tools/islandgen/CameraPaths.h"
#include "tools/islandgen/IslandGen.h"
#include "tools/islandgen/MeshKit.h"
#include "tools/islandgen/ObjectSites.h"
#include "tools/islandgen/QgfWriter.h"
#include "world/CatalogueFormat.h"
#include "world/IndexedMesh.h"
#include "world/QgfFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Water level in world height: 16 * 0.6666 = 10.6656. Ground::At applies the same factor, so the
// two can be compared directly.
constexpr float kWater = 16.0f * 0.6666f;

// A program path ("data\models\x.qgf") as a disk path under dir.
fs::path Disk(const std::string& dir, std::string programPath) {
    // The path is taken by value because its separators are replaced in place.
    for (char& c : programPath)
        if (c == '\\') c = '/';
    return fs::path(dir) / programPath;
}

// Terrain heights in world units, computed from the raw grid that the generator wrote, so that
// placements can be checked against the ground they stand on.
struct Ground {
    HeightGrid grid;
    float At(int x, int y) const {
        // Clamping lets Apr and Slope ask for neighbours beyond the border. There the neighbour is
        // the border point itself, which adds a slope of 0.
        x = std::clamp(x, 0, grid.size - 1), y = std::clamp(y, 0, grid.size - 1);
        // 128 raw units make one height step of 0.6666, so a raw value of 2048 gives 16 * 0.6666 =
        // 10.6656, exactly the water level.
        return grid.raw[size_t(y) * grid.size + x] * 0.6666f / 128.0f;
    }
    // The terrain library's interpolation (two triangles per cell).
    float Apr(float x, float y) const {
        // The cut to int equals rounding down only for coordinates that are not negative, so
        // callers must stay within the map.
        int ix = int(x), iy = int(y);
        float fx = x - ix, fy = y - iy;
        float z00 = At(ix, iy), z10 = At(ix + 1, iy), z01 = At(ix, iy + 1), z11 = At(ix + 1, iy + 1);
        // The cell is split along the diagonal from (1, 0) to (0, 1). With z00 = 0, z10 = 2 and
        // z01 = 4, the point (0.25, 0.5) lies in the first triangle and gets 0.5 + 2 = 2.5.
        if (fx + fy <= 1) return z00 + fx * (z10 - z00) + fy * (z01 - z00);
        // The second triangle is measured back from the far corner. On the diagonal both formulas
        // reduce to fx * z10 + fy * z01, so the surface has no step there.
        return z11 + (1 - fx) * (z01 - z11) + (1 - fy) * (z10 - z11);
    }
    // The largest height change to the four direct neighbours, one grid unit away; diagonals are
    // not looked at. A result of 0.45 means a rise or fall of 0.45 per unit.
    float Slope(int x, int y) const {
        float c = At(x, y);
        return std::max({std::fabs(At(x + 1, y) - c), std::fabs(At(x - 1, y) - c),
                         std::fabs(At(x, y + 1) - c), std::fabs(At(x, y - 1) - c)});
    }
};

class ObjectFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        // The terrain is generated along with the objects because the tests measure the placements
        // against its height file.
        result_ = RunGenerator({"--out", dir_->Path(), "--only", "terrain,objects"});
        // After a failed run there is nothing to parse; SetUp then reports the exit code for each
        // test.
        if (result_ != 0) return;
        std::string text = ReadAll(Disk(dir_->Path(), "data\\static.dat"));
        catalogue_ = ParseStaticCatalogue(text.data(), text.size(), entries_);
        ReadPlacementFile(Disk(dir_->Path(), "data\\statobj.grd").string().c_str(), &placement_);
        ReadHeightFile(Disk(dir_->Path(), "data\\terrain.hgt").string().c_str(), &ground_.grid);
    }
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override {
        ASSERT_EQ(result_, 0);
        ASSERT_TRUE(catalogue_.ok) << catalogue_.badLine;
        // The hole numbers in the cave test use kTerrainSize as their row length while Ground uses
        // the size read from the file, so the two must be equal.
        ASSERT_EQ(ground_.grid.size, kTerrainSize);
        fs::current_path(dir_->Path());
    }
    static std::string Name(int slot) { return entries_[slot].name; }
    // Returns the first slot whose name contains the text, or 0 when there is none, as slots are
    // counted from 1. Since any part of the name matches, a short text can also find a longer
    // model name.
    static int SlotOf(const char* part) {
        for (int i = 1; i <= catalogue_.used; i++)
            if (Name(i).find(part) != std::string::npos) return i;
        return 0;
    }
    // Returns copies of the placements of one slot, in file order, or an empty list if the type
    // stands nowhere.
    static std::vector<PlacedObject> Instances(int slot) {
        std::vector<PlacedObject> out;
        for (const PlacedObject& o : placement_.objects)
            if (o.type == slot) out.push_back(o);
        return out;
    }
    // The type's mesh as the catalogue loader prepares it: loaded, centred, scaled to its size.
    static bool LoadType(int slot, CIndexedMesh* mesh) {
        // The bounds are taken again after Normalise because centring and scaling change them.
        // Tests that use mesh.bounds after this call thus get offsets from the model's centre at
        // its catalogue size.
        if (!mesh->LoadQGF(Name(slot).c_str(), false)) return false;
        mesh->Bounds();
        mesh->Normalise(entries_[slot].Size(), 0, 0, 0);
        mesh->Bounds();
        mesh->RemoveDegenerateFaces();
        return true;
    }

    static TempDir* dir_;
    static int result_;
    static CatalogueParse catalogue_;
    static StaticCatalogueEntry entries_[kCatalogueSlots];
    static PlacementFile placement_;
    static Ground ground_;
};
TempDir* ObjectFiles::dir_ = nullptr;
int ObjectFiles::result_ = -1;
CatalogueParse ObjectFiles::catalogue_;
StaticCatalogueEntry ObjectFiles::entries_[kCatalogueSlots];
PlacementFile ObjectFiles::placement_;
Ground ObjectFiles::ground_;

struct ModelBudget {
    const char* file;
    int minTris, maxTris;
    int lights;
};
const ModelBudget kModels[] = {
    {"data\\models\\palm.qgf", 150, 320, 0},
    {"data\\models\\palm_lean_a.qgf", 150, 320, 0},
    {"data\\models\\palm_lean_b.qgf", 150, 320, 0},
    {"data\\models\\palm_lean_c.qgf", 150, 320, 0},
    {"data\\models\\treefern.qgf", 60, 280, 0},
    {"data\\models\\broadleaf.qgf", 100, 350, 0},
    {"data\\models\\broadleaf_wide.qgf", 100, 350, 0},
    {"data\\models\\conifer.qgf", 100, 350, 0},
    {"data\\models\\bush.qgf", 16, 150, 0},
    {"data\\models\\reeds.qgf", 8, 80, 0},
    {"data\\models\\rock.qgf", 30, 150, 0},
    {"data\\models\\hut.qgf", 200, 1500, 2},
    {"data\\models\\hut_stilts.qgf", 200, 1500, 1},
    {"data\\models\\cave.qgf", 200, 1500, 3},
    {"data\\models\\station.qgf", 200, 1500, 2},
    {"data\\models\\crater_lava.qgf", 100, 400, 1},
    {"data\\models\\stream1.qgf", 16, 600, 0},
    {"data\\models\\stream3.qgf", 16, 600, 0},
    {"data\\models\\torch.qgf", 20, 150, 0},
    {"data\\models\\lava_flow.qgf", 40, 600, 3},
    {"data\\models\\grass\\g1.qgf", 8, 16, 0},
    {"data\\models\\grass\\g2.qgf", 8, 16, 0},
    {"data\\models\\grass\\g3.qgf", 8, 16, 0},
    {"data\\models\\grass\\g4.qgf", 8, 16, 0},
};

TEST_F(ObjectFiles, EveryModelReadsBackWithinItsBudgetWithTexturesAndOutwardFaces) {
    for (const ModelBudget& m : kModels) {
        SCOPED_TRACE(m.file);
        CIndexedMesh mesh;
        ASSERT_TRUE(mesh.LoadQGF(m.file, false));
        EXPECT_GE(mesh.FaceCount(), m.minTris);
        EXPECT_LE(mesh.FaceCount(), m.maxTris);
        // One texture coordinate for each position, so the two arrays can share an index.
        EXPECT_EQ(mesh.TexCoordCount(), mesh.PositionCount());
        // The mesh's own light list ends with the sun.
        EXPECT_EQ(mesh.lights.count, m.lights + 1);
        // Must come before the light check. The bounds are laid out as least and greatest x, then
        // y, then z.
        mesh.Bounds();
        // Stops one short to leave out the sun, which does not belong inside the model.
        for (int i = 0; i < mesh.lights.count - 1; i++) {
            const MeshLight& l = mesh.lights.items[i];
            EXPECT_GT(l.outerRange, l.innerRange);
            EXPECT_GT(l.innerRange, 0);
            EXPECT_TRUE(l.x > mesh.bounds[0] && l.x < mesh.bounds[1] && l.y > mesh.bounds[2] &&
                        l.y < mesh.bounds[3] && l.z > mesh.bounds[4] && l.z < mesh.bounds[5]);
        }
        // Every material names a texture that exists beside the model.
        ASSERT_GT(mesh.materialCount, 0);
        for (int i = 0; i < mesh.materialCount; i++) {
            std::string path = mesh.materials[i].texturePath;
            // Texture paths are relative to the output folder, which SetUp made the current
            // directory.
            EXPECT_TRUE(fs::exists(Disk(".", path))) << path;
        }
        // Stored normals agree with the winding, so lit sides face outwards.
        int disagree = 0;
        for (int f = 0; f < mesh.FaceCount(); f++) {
            Vector3 n = mesh.FacePlaneNormal(f);
            // The sum of the three vertex normals is not scaled to unit length, as only the sign
            // of the dot product matters. A result of exactly 0 counts as a disagreement too.
            Vector3 v = mesh.normals[mesh.faces[f].normal[0]] + mesh.normals[mesh.faces[f].normal[1]] +
                        mesh.normals[mesh.faces[f].normal[2]];
            if (Dot(n, v) <= 0) disagree++;
        }
        EXPECT_EQ(disagree, 0);
    }
}

// The plants' cut-out cards come with an opacity image: a card with an alpha image is blended
// without the alpha test, and the far sprite rendered of it keeps the whole card, a dark box.
TEST_F(ObjectFiles, PlantCardsAreCutOutNotBlended) {
    int cards = 0;
    for (int i = 1; i <= std::min(catalogue_.used, 27); i++) {
        if (entries_[i].Disabled()) continue;
        SCOPED_TRACE(Name(i));
        CIndexedMesh mesh;
        ASSERT_TRUE(mesh.LoadQGF(Name(i).c_str(), false));
        for (int m = 0; m < mesh.materialCount; m++) {
            const std::string path = mesh.materials[m].texturePath;
            const std::string stem = path.substr(0, path.size() - 4);
            EXPECT_FALSE(fs::exists(Disk(".", stem + "alp.jpg"))) << path;
            cards += fs::exists(Disk(".", stem + "opa.jpg"));
        }
    }
    EXPECT_GT(cards, 10);
}

TEST_F(ObjectFiles, CatalogueHoldsVegetationThenFunctionalObjectsWithScaledVariants) {
    // Slots 1-27 vegetation, slot 28 the first building; names of the program's model folder.
    // The six buildings and site objects from 28 on (the stream and the lava flow lie among the
    // plants).
    EXPECT_GE(catalogue_.used, 33);
    for (int i = 1; i <= catalogue_.used; i++) {
        SCOPED_TRACE(Name(i));
        if (entries_[i].Disabled()) continue;
        EXPECT_EQ(Name(i).rfind("data\\models\\", 0), 0u);
        EXPECT_TRUE(fs::exists(Disk(".", Name(i))));
        EXPECT_GT(entries_[i].Size(), 0);
        bool functional = i >= 28;
        bool building = Name(i).find("hut") != std::string::npos ||
                        Name(i).find("cave") != std::string::npos ||
                        Name(i).find("station") != std::string::npos;
        EXPECT_EQ(building && !functional, false);
        EXPECT_EQ(entries_[i].numbers[7] > 0, building); // buildings and the cave are lightmapped
        // A repeated name is a smaller copy of the model before it.
        if (i > 1 && Name(i) == Name(i - 1)) {
            EXPECT_LT(entries_[i].Size(), entries_[i - 1].Size());
        }
        // The size is the model's largest extent (variants scale it down).
        CIndexedMesh mesh;
        ASSERT_TRUE(mesh.LoadQGF(Name(i).c_str(), false));
        mesh.Bounds();
        float extent = std::max({mesh.bounds[1] - mesh.bounds[0], mesh.bounds[3] - mesh.bounds[2],
                                 mesh.bounds[5] - mesh.bounds[4]});
        EXPECT_LE(entries_[i].Size(), extent * 1.0001f);
    }
    EXPECT_NE(Name(28).find("hut"), std::string::npos);
    EXPECT_GE(SlotOf("cave"), 28);
    EXPECT_EQ(Name(1), Name(2));
}

TEST_F(ObjectFiles, EverySpecialMaterialNameAppearsWithItsCompanionFiles) {
    // Gathers the texture paths of all enabled slots. Repeats are kept, as the search below stops
    // at its first match.
    std::vector<std::string> paths;
    for (int i = 1; i <= catalogue_.used; i++) {
        if (entries_[i].Disabled()) continue;
        CIndexedMesh mesh;
        ASSERT_TRUE(mesh.LoadQGF(Name(i).c_str(), false));
        for (int m = 0; m < mesh.materialCount; m++) paths.push_back(mesh.materials[m].texturePath);
    }
    // Finds the first path that contains part and, if without is given, does not contain that
    // text. An empty string means no match.
    auto has = [&](const char* part, const char* without = nullptr) {
        for (const std::string& p : paths)
            if (p.find(part) != std::string::npos && (!without || p.find(without) == std::string::npos))
                return p;
        return std::string();
    };
    // Leaving off the first letter, as in "entilator" and "ater_water", makes the match
    // independent of whether that letter is a capital.
    for (const char* part : {"_anim", "_env", "entilator", "_lava", "ater_water", "_uvanim"})
        EXPECT_NE(has(part), "") << part;
    EXPECT_NE(has("water", "ater_water"), "");          // plain water
    // The two searches can agree only if the first path with "_uvanim" has no "water" in it.
    EXPECT_EQ(has("_uvanim", "water"), has("_uvanim")); // the scrolling stream is not taken for water
    // The flame's frames and its speed.
    std::string anim = has("_anim");
    // Cuts off the frame digit and ".jpg", five characters in all: a name ending in "_anim0.jpg"
    // is left ending in "_anim", and the loop adds the digits 0 to 7.
    std::string prefix = anim.substr(0, anim.size() - 5);
    for (int i = 0; i < 8; i++) EXPECT_TRUE(fs::exists(Disk(".", prefix + std::to_string(i) + ".jpg"))) << i;
    float rate = 0;
    EXPECT_TRUE(FindAnimationSpeed(ReadAll("data/models/anim_speed.ini").c_str(), anim.c_str(), &rate));
    // The expected value is 12 / 30 = 0.4; the small tolerance allows for its having been read
    // from text.
    EXPECT_NEAR(rate, 12.0f / 30.0f, 1e-4f);
    // Leaf cards come with cut-out companions; the glass with a blending one.
    for (const char* card : {"palmleaf", "fern", "leaves", "bushleaves", "needles"}) {
        std::string stem = std::string("data/models/") + card;
        EXPECT_TRUE(fs::exists(stem + "opa.jpg")) << card;
        int w = 0, h = 0;
        unsigned char* mask = loadJPG((stem + "opa.jpg").c_str(), &w, &h);
        ASSERT_NE(mask, nullptr);
        // Part cut away, part kept.
        int kept = 0;
        // The first channel decides: brighter than 128 counts as kept.
        for (int p = 0; p < w * h; p++) kept += mask[p * 3] > 128;
        FreeJPG(mask);
        // Together with the next line this rules out masks that are almost wholly empty or full.
        // For 128 by 128 pixels the count must lie above 1638 and below 14745.
        EXPECT_GT(kept, w * h / 10) << card;
        EXPECT_LT(kept, w * h * 9 / 10) << card;
    }
    EXPECT_TRUE(fs::exists("data/models/window_envalp.jpg"));
    EXPECT_TRUE(fs::exists("data/models/grass/grassopa.jpg"));
}

TEST_F(ObjectFiles, PlacementStandsOnDryGroundNoSteeperThanEachKindAllows) {
    const size_t n = placement_.objects.size();
    EXPECT_GT(n, 300u);
    EXPECT_LT(n, 2000u);
    struct Limit {
        const char* part;
        float maxSlope;
    };
    const Limit kLimits[] = {{"palm", 0.45f},    {"broadleaf", 0.45f}, {"treefern", 0.55f},
                             {"conifer", 0.55f}, {"bush", 0.6f},       {"reeds", 0.3f}};
    for (const PlacedObject& o : placement_.objects) {
        ASSERT_GE(o.type, 1);
        ASSERT_LE(o.type, catalogue_.used);
        ASSERT_FALSE(entries_[o.type].Disabled());
        float ground = ground_.At(o.x, o.y);
        std::string name = Name(o.type);
        // The stream runs into the sea: its last stretches lie in its mouth, at the water's edge.
        const float dry = name.find("stream") != std::string::npos ? kWater - 1.0f : kWater + 1.0f;
        EXPECT_GE(ground, dry) << name << " at " << o.x << ", " << o.y;
        for (const Limit& l : kLimits)
            if (name.find(l.part) != std::string::npos) {
                EXPECT_LE(ground_.Slope(o.x, o.y), l.maxSlope) << name;
            }
        // Plants reach a little into the ground, never float.
        if (o.type < 28) {
            EXPECT_LE(o.dz, 0.0f) << name;
        }
    }
    // Every functional type stands somewhere; torches light several places.
    for (int slot = 28; slot <= catalogue_.used; slot++) EXPECT_FALSE(Instances(slot).empty()) << Name(slot);
    EXPECT_GE(Instances(SlotOf("torch")).size(), 4u);
}

TEST_F(ObjectFiles, StaticListMatchesThePlacementGrid) {
    std::string bytes = ReadAll("data/static.lst");
    std::vector<StaticPlacement> list =
        ParseStaticPlacementList(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Asserted before the loop, which uses one index for both lists.
    ASSERT_EQ(list.size(), placement_.objects.size());
    // Four bytes at the start and six for each placement: 300 objects would take 1804 bytes.
    EXPECT_EQ(bytes.size(), 4 + 6 * list.size());
    for (size_t i = 0; i < list.size(); i++) {
        // The entries are compared index by index, so the order of the two files must agree as
        // well as their contents.
        EXPECT_EQ(list[i].x, placement_.objects[i].x);
        EXPECT_EQ(list[i].y, placement_.objects[i].y);
        EXPECT_EQ(list[i].type, placement_.objects[i].type);
    }
}

TEST_F(ObjectFiles, BuildingsStandBesideTheFlyThroughOnLevelGround) {
    // The fixture passes no seed to the generator, so the route is made with the default seed to
    // belong to the same island.
    std::vector<Vector3> route = FlyThroughRoute(kDefaultSeed, 5);
    // The first name keeps its extension so that SlotOf cannot return the hut on stilts for it.
    for (const char* part : {"hut.qgf", "hut_stilts", "station"}) {
        int slot = SlotOf(part);
        ASSERT_GT(slot, 0) << part;
        CIndexedMesh mesh;
        ASSERT_TRUE(LoadType(slot, &mesh));
        for (const PlacedObject& o : Instances(slot)) {
            float nearest = 1e9f;
            // Horizontal distance to the closest sampled point of the route; the height of the
            // flight plays no part.
            for (const Vector3& p : route) nearest = std::min(nearest, std::hypot(p.x - o.x, p.y - o.y));
            EXPECT_LT(nearest, 45.0f) << part;
            // The model's footing reaches below the ground all round, and the ground inside stays
            // under the floor (at most 0.5 above the instance's own point).
            float base = ground_.At(o.x, o.y) + o.dz;
            // Samples the footprint at unit spacing, keeping 1 inside the model's edges. The
            // centred bounds are added to the position without any turning.
            for (float x = mesh.bounds[0] + 1; x < mesh.bounds[1] - 1; x += 1)
                for (float y = mesh.bounds[2] + 1; y < mesh.bounds[3] - 1; y += 1) {
                    // With the ground at 12 under the instance and dz = -1, every sample must lie
                    // above 11, and by the next check below 12.5.
                    EXPECT_GT(ground_.Apr(o.x + x, o.y + y), base) << part;
                    EXPECT_LT(ground_.Apr(o.x + x, o.y + y), ground_.At(o.x, o.y) + 0.5f) << part;
                }
        }
    }
}

// Walks from the ground in front of the cave's mouth into its chamber, along its middle.
TEST_F(ObjectFiles, CaveEntranceIsReachableOnFootAndLeadsUnderTheHill) {
    int slot = SlotOf("cave");
    ASSERT_GT(slot, 0);
    std::vector<PlacedObject> caves = Instances(slot);
    // The walk below follows a single cave, and the first entry is used right after this, so
    // exactly one is required.
    ASSERT_EQ(caves.size(), 1u);
    const PlacedObject cave = caves[0];
    CIndexedMesh mesh;
    ASSERT_TRUE(LoadType(slot, &mesh));
    const float h = mesh.bounds[5] - mesh.bounds[4];
    // Half the height lifts the centred mesh so that its lowest point sits at ground + dz. With
    // ground 20, dz = -6 and h = 10, oz is 19 and the bottom lies at 14.
    const float oz = ground_.At(cave.x, cave.y) + cave.dz + h * 0.5f; // where the centred mesh stands
    // Heights where the vertical line at (x, y) crosses the cave's faces, with their normals.
    struct Hit {
        // nz is the vertical part of the face normal: positive for a face that looks up, such as a
        // floor, and negative for the underside of a roof.
        float z, nz;
    };
    // Tries every face of the mesh and returns the crossings unsorted. A line through a shared
    // edge may be reported by both faces, which does no harm because callers only take the highest
    // or lowest match.
    auto hits = [&](float x, float y) {
        std::vector<Hit> out;
        for (int f = 0; f < mesh.FaceCount(); f++) {
            Vector3 p[3];
            for (int k = 0; k < 3; k++)
                p[k] = mesh.positions[mesh.faces[f].position[k]] + Vector3{float(cave.x), float(cave.y), oz};
            float d = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
            // d is twice the signed area of the triangle seen from above. It is close to 0 for
            // upright walls, which have no single height at (x, y) and would lead to a division by
            // zero.
            if (std::fabs(d) < 1e-6f) continue;
            float a = ((x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (y - p[0].y)) / d;
            float b = ((p[1].x - p[0].x) * (y - p[0].y) - (x - p[0].x) * (p[1].y - p[0].y)) / d;
            // a and b are the weights of the second and third corners. A negative weight, or a sum
            // above 1, means that the line passes outside the triangle.
            if (a < 0 || b < 0 || a + b > 1) continue;
            // Blends the corner heights with those weights: heights 0, 4 and 8 with a = b = 0.25
            // give 0 + 1 + 2 = 3.
            out.push_back(
                {p[0].z + a * (p[1].z - p[0].z) + b * (p[2].z - p[0].z), mesh.FacePlaneNormal(f).z});
        }
        return out;
    };
    // Holes are stored as single numbers, the row times the terrain size plus the column, so a
    // position has to be packed the same way before comparing.
    auto hole = [&](int x, int y) {
        for (uint32_t c : placement_.holes)
            if (c == uint32_t(y) * kTerrainSize + uint32_t(x)) return true;
        return false;
    };
    // The mouth is the cave's southern edge; start 6 in front of it on the ground.
    const float x = float(cave.x);
    // bounds[2] is the least y of the centred mesh, so the walk enters there and goes on towards
    // greater y with x fixed.
    const float mouthY = float(cave.y) + mesh.bounds[2];
    // The height of the walker's feet. Each step is judged from the surface reached by the step
    // before it, not from the starting ground.
    float surface = ground_.Apr(x, mouthY - 6);
    bool inside = false;
    float deepest = surface;
    // Moves in steps of 0.5 and ends 60% of the way from the cave's centre to its back edge.
    for (float y = mouthY - 6; y <= float(cave.y) + mesh.bounds[3] * 0.6f; y += 0.5f) {
        // Walkable surfaces: the ground (not at a hole) and the cave's upward faces within a step.
        float next = -1e9f;
        // At a hole the terrain offers nothing to stand on, so only the cave's own floor can carry
        // the walker there.
        if (!hole(int(x), int(y))) next = ground_.Apr(x, y);
        for (const Hit& hit : hits(x, y))
            if (hit.nz > 0.3f && hit.z <= surface + 0.6f) next = std::max(next, hit.z);
        // next keeps its starting value of -1e9 when neither ground nor floor was found.
        ASSERT_GT(next, -1e8f) << "nothing to stand on at y " << y;
        // Only rises are limited; the way may drop by any amount. Cave faces above the step height
        // were already left out, so it is mainly rising ground that this catches.
        EXPECT_LT(next - surface, 0.6f) << "a step too high at y " << y;
        // Updated before the headroom check, which has to measure from the new surface.
        surface = next;
        // Room for the eye (1.6) and the walker's sphere (0.7) under anything above.
        float roof = 1e9f;
        for (const Hit& hit : hits(x, y))
            if (hit.z > surface + 0.05f) roof = std::min(roof, hit.z);
        EXPECT_GT(roof - surface, 2.3f) << "no headroom at y " << y;
        // The ground never pushes the eye up through the cave's floor.
        if (y > mouthY + 0.5f) {
            // Shows that the loop really got past the mouth; otherwise the checks for the inside
            // might never have run.
            inside = true;
            // Compared even where the terrain has a hole, so the stored heights must stay low
            // there as well.
            EXPECT_LE(ground_.Apr(x, y), surface + 0.05f) << y;
        }
        deepest = std::min(deepest, surface);
    }
    EXPECT_TRUE(inside);
    // The chamber lies below the entrance, and the hill beside it stands above its floor.
    EXPECT_LT(deepest, ground_.Apr(x, mouthY) - 1.5f);
    // Looks at a point 12 to the side of the middle line and 4 past the cave's centre.
    EXPECT_GT(ground_.Apr(x + 12, float(cave.y) + 4), deepest + 3.0f);
    // Nothing stands on the path up from the walk's start to the mouth.
    for (const PlacedObject& o : placement_.objects) {
        if (o.type == slot) continue;
        // The path is a straight line from the walk's start at (492, 240) to a point 3 in front of
        // the mouth.
        float ax = 492, ay = 240, bx = x, by = mouthY - 3;
        // Gives the nearest point of the path as a fraction of its length, clamped so that objects
        // beyond either end are measured to that end. On a path from (0, 0) to (0, 100) an object
        // at (3, 50) has t = 0.5 and a distance of 3.
        float t = std::clamp(((o.x - ax) * (bx - ax) + (o.y - ay) * (by - ay)) /
                                 ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
                             0.0f, 1.0f);
        float d = std::hypot(o.x - (ax + t * (bx - ax)), o.y - (ay + t * (by - ay)));
        // Torches may stand closer to the path than other objects.
        if (Name(o.type).find("torch") == std::string::npos) {
            EXPECT_GT(d, 2.0f) << Name(o.type) << " on the path";
        }
    }
}

TEST(ObjectsGroup, SameSeedSameBytesOtherSeedOtherIsland) {
    TempDir a, b, c;
    ASSERT_EQ(RunGenerator({"--out", a.Path(), "--only", "terrain,objects"}), 0);
    ASSERT_EQ(RunGenerator({"--out", b.Path(), "--only", "terrain,objects"}), 0);
    ASSERT_EQ(RunGenerator({"--out", c.Path(), "--seed", "7", "--only", "terrain,objects"}), 0);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(a.Path())) {
        if (!e.is_regular_file()) continue;
        fs::path rel = fs::relative(e.path(), a.Path());
        EXPECT_EQ(ReadAll(e.path()), ReadAll(fs::path(b.Path()) / rel)) << rel;
        files++;
    }
    // A walk that found few or no files would otherwise count as equal output.
    EXPECT_GT(files, 40);
    // The placement grid stands for the whole island here: a different seed must change where
    // objects are put.
    EXPECT_NE(ReadAll(fs::path(a.Path()) / "data/statobj.grd"),
              ReadAll(fs::path(c.Path()) / "data/statobj.grd"));
}

// The writer's layout, read back field by field by the program's parser and merged by the mesh.
TEST(QgfWriter, GeometriesMaterialsAndLightsReadBackExactly) {
    QgfOutModel m;
    m.materials = {{"bark.jpg", true, 1.0f}, {"glass_env.jpg", true, 0.5f}};
    QgfOutGeometry g1;
    // Each vertex is a position, a normal and a texture coordinate, in that order.
    g1.vertices = {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1}};
    g1.faces = {{{0, 1, 2}, 1}};
    // The second geometry starts as a copy and gains a vertex and a face, so the two differ in
    // size and mixing them up would show in the counts.
    QgfOutGeometry g2 = g1;
    g2.vertices.push_back({1, 1, 2, 0, 0, 1, 0.5f, 0.25f});
    g2.faces.push_back({{1, 3, 2}, 0});
    m.geometries = {g1, g2};
    // Position, colour, then the inner and outer range, as the checks on the parsed light below
    // confirm.
    m.lights = {{1.5f, -2.0f, 3.25f, 255, 128, 7, 2.0f, 8.0f}};
    std::string bytes = EncodeQgf(m);
    // An empty result is how the writer reports a model it refuses.
    ASSERT_FALSE(bytes.empty());

    OrbStaticModel read;
    QgfParseResult r = ParseQgf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &read);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.problems.empty());
    ASSERT_EQ(read.geometries.size(), 2u);
    EXPECT_EQ(read.geometries[1].vertexCount, 4);
    EXPECT_EQ(read.geometries[1].texCoordCount, 4); // one coordinate per vertex, no texture faces
    EXPECT_TRUE(read.geometries[1].texFaces.empty());
    EXPECT_FLOAT_EQ(read.geometries[1].vertices[3].z, 2.0f);
    EXPECT_FLOAT_EQ(read.geometries[1].texCoords[3].v, 0.25f);
    EXPECT_EQ(read.geometries[1].faces[1].v[1], 3);
    EXPECT_EQ(read.geometries[0].faces[0].material, 1);
    ASSERT_EQ(read.materials.size(), 2u);
    EXPECT_TRUE(read.materials[0].IsStandard());
    EXPECT_EQ(read.materials[1].TextureName(), "glass_env.jpg");
    EXPECT_FLOAT_EQ(read.materials[0].Opacity(), 1.0f);
    EXPECT_FLOAT_EQ(read.materials[1].Opacity(), 0.5f);
    ASSERT_EQ(read.lights.size(), 1u);
    EXPECT_FLOAT_EQ(read.lights[0].Z(), 3.25f);
    EXPECT_EQ(read.lights[0].Green(), 128);
    EXPECT_FLOAT_EQ(read.lights[0].InnerRange(), 2.0f);
    EXPECT_FLOAT_EQ(read.lights[0].OuterRange(), 8.0f);

    // Merged: the second geometry's indices follow the first's vertices; only the first is
    // marked as the first geometry.
    TempDir dir;
    dir.Write("model.qgf", bytes);
    CIndexedMesh mesh;
    ASSERT_TRUE(mesh.LoadQGF("model.qgf", false));
    ASSERT_EQ(mesh.FaceCount(), 3);
    // Face 2 is the second face of g2. Its own index 3 is moved up by the three vertices of g1 and
    // becomes 6.
    EXPECT_EQ(mesh.faces[2].position[1], 3 + 3);
    EXPECT_EQ(mesh.faces[0].firstGeometry, 1);
    EXPECT_EQ(mesh.faces[1].firstGeometry, 0);
    EXPECT_EQ(std::string(mesh.materials[0].texturePath), "bark.jpg");
    // An opacity of 1 gives an opaque material, while the 0.5 of the second does not.
    EXPECT_EQ(mesh.materials[0].opaque, 1);
    EXPECT_EQ(mesh.materials[1].opaque, 0);
}

TEST(QgfWriter, RefusesWhatTheFileCannotHold) {
    QgfOutGeometry g;
    g.vertices = {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1}};
    g.faces = {{{0, 1, 2}, 0}};
    QgfOutModel fine;
    fine.geometries = {g};
    fine.materials = {{std::string(97, 'a'), true, 1.0f}}; // 97 characters and the terminator fit
    EXPECT_FALSE(EncodeQgf(fine).empty());
    // Each refused model is the accepted one with a single change, so the refusal can only come
    // from that change.
    QgfOutModel longName = fine;
    longName.materials[0].texture = std::string(98, 'a');
    EXPECT_TRUE(EncodeQgf(longName).empty());
    QgfOutModel badIndex = fine;
    // Three vertices allow indices 0 to 2, which makes 3 the first one out of range.
    badIndex.geometries[0].faces[0].v[2] = 3;
    EXPECT_TRUE(EncodeQgf(badIndex).empty());
}

// Each kit shape winds its faces outwards: every face's normal points away from the shape's
// inside (its centre line for tubes, its centre for solids), and agrees with its vertex normals.
TEST(MeshKit, ShapesFaceOutwards) {
    struct Shape {
        const char* name;
        KitMesh mesh;
        Vector3 centre;
        bool axisOnly; // measure from the vertical axis through the centre
    };
    // The elements are value-initialised, so axisOnly is false wherever it is not set below.
    std::vector<Shape> shapes(5);
    shapes[0].name = "box";
    Box(shapes[0].mesh, {-1, -2, 0}, {1, 2, 1}, 0, 1);
    shapes[0].centre = {0, 0, 0.5f};
    shapes[1].name = "lathe";
    // The profile runs from the axis at height 0 out and back to the axis at 2.3, closing the
    // shape at both ends. The reference point at 1.1 lies inside it.
    Lathe(shapes[1].mesh, {{0, 0}, {1, 0.2f}, {1.2f, 1}, {0.6f, 2}, {0, 2.3f}}, 7, 0, 1, 1);
    shapes[1].centre = {0, 0, 1.1f};
    shapes[2].name = "branch";
    Branch(shapes[2].mesh, {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0.3f, 0.25f, 0.2f}, 6, 0, 1, 1);
    shapes[2].axisOnly = true;
    shapes[3].name = "prism";
    Extrude(shapes[3].mesh, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 0, 1, 0, 1, true, true);
    shapes[3].centre = {1, 0.5f, 0.5f};
    shapes[4].name = "roof slab";
    // Four lower corners, then the four above them in the same order. The top rises from 1 to 1.5
    // along x, so the test also covers a prism that is not a plain box.
    const Vector3 c[8] = {{-1, -1, 0}, {1, -1, 0},    {1, 1, 0},    {-1, 1, 0},
                          {-1, -1, 1}, {1, -1, 1.5f}, {1, 1, 1.5f}, {-1, 1, 1}};
    Prism(shapes[4].mesh, c, 0, 1);
    shapes[4].centre = {0, 0, 0.5f};
    for (Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        ASSERT_GT(s.mesh.Triangles(), 0);
        for (const QgfOutFace& f : s.mesh.faces) {
            Vector3 a = s.mesh.vertices[f.v[0]].p, b = s.mesh.vertices[f.v[1]].p,
                    d = s.mesh.vertices[f.v[2]].p;
            Vector3 n = Cross(b - a, d - a);
            // The direction from the reference point to the middle of the face. For the branch the
            // vertical part is dropped, leaving the direction straight out from the axis.
            Vector3 out = (a + b + d) / 3.0f - s.centre;
            if (s.axisOnly) out.z = 0;
            // Strictly greater, so a face without area, whose cross product is 0, fails as well.
            EXPECT_GT(Dot(n, out), 0);
            EXPECT_GT(Dot(n, s.mesh.vertices[f.v[0]].n), 0);
        }
    }
    // A leaf card faces up, towards the sky, along its whole length.
    KitMesh leaf;
    LeafCard(leaf, {0, 0, 1}, {1, 0, 0.3f}, 3, 1, 0.5f, 0.2f, 4, UvRect{}, 0, [](float) { return 1.0f; });
    ASSERT_EQ(leaf.Triangles(), 16);
    for (const QgfOutFace& f : leaf.faces) {
        Vector3 a = leaf.vertices[f.v[0]].p, b = leaf.vertices[f.v[1]].p, d = leaf.vertices[f.v[2]].p;
        // Only the sign of the vertical part matters: positive means that the winding turns the
        // triangle upwards.
        EXPECT_GT(Cross(b - a, d - a).z, 0);
    }
}

} // namespace
