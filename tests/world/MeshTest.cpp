// The QGF reader and CIndexedMesh: merging, materials, lights, damaged files, mesh operations and
// the special material names.
#include <gtest/gtest.h>

#include <cstring>

#include "QgfTestFile.h"
#include "WorldTestSupport.h"
#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "world/IndexedMesh.h"
#include "world/QgfFormat.h"

namespace {

// Builds QGF files in memory with TestQgf, writes them to disk, loads them through CIndexedMesh
// and checks the merged arrays, the materials and the console lines. TwoGeometries is the sound
// model that the merge test reads as it is and the damage table spoils one place at a time. The
// MeshOperations tests skip the file and fill the mesh arrays by hand, to check the geometry
// helpers and the animation speed lines. The last tests go on from LoadQGF to InitTextures, which
// turns material names into textures and surface kinds.
class MeshTest : public WorldGlTest {};

// Two geometries: the first with texture faces, the second with vertex-indexed coordinates.
TestQgf TwoGeometries() {
    TestQgf q;
    TestGeometry a = QuadGeometry(0, 0, 1, 0);
    // Three coordinates for four vertices: they can be reached only through texFaces, while the
    // second geometry has one coordinate per vertex.
    a.texCoords = {{0.5f, 0.5f}, {0.25f, 0.75f}, {1, 1}};
    a.texFaces = {{2, 1, 0}, {0, 0, 1}};
    // An odd length shifts the arrays behind the block off their alignment, and the damage table
    // adds the same 5 to its offsets.
    a.opaqueLength = 5;
    q.geometries = {a, QuadGeometry(5, 5, 2, 1)};
    q.materials = {{"bark.jpg", 1.0f}, {"leaf.jpg", 0.5f}};
    q.lights = {{1, 2, 3, 255, 0, 51, 8, 4}, {0, 0, 0, 10, 20, 30, 1, 100}};
    q.auxiliaryRecords = 2;
    return q;
}

TEST_F(MeshTest, GeometriesMergeWithIndexOffsetsMaterialsAndLights) {
    WriteFile("models\\tree.qgf", TwoGeometries().Build());
    CIndexedMesh mesh;
    ASSERT_TRUE(mesh.LoadQGF("models\\tree.xyz", true)); // the extension is replaced
    EXPECT_TRUE(ConsoleHas("Loading models\\tree.xyz"));
    ASSERT_EQ(mesh.FaceCount(), 4);
    ASSERT_EQ(mesh.PositionCount(), 8);
    // 3 coordinates from the first geometry plus 4 from the second.
    ASSERT_EQ(mesh.TexCoordCount(), 7);
    EXPECT_TRUE(mesh.hasTexCoords);
    // First geometry: texture faces; second: vertex indices, both offset by what came before.
    const MeshFace& f0 = mesh.faces[0];
    EXPECT_EQ(f0.texCoord[0], 2);
    EXPECT_EQ(f0.texCoord[2], 0);
    EXPECT_EQ(f0.firstGeometry, 1);
    const MeshFace& f2 = mesh.faces[2];
    // Vertex 0 of the second geometry, moved up by the 4 positions before it.
    EXPECT_EQ(f2.position[0], 4);
    EXPECT_EQ(f2.position[1], 5);
    EXPECT_EQ(f2.normal[2], 6);
    // Texture coordinates move by 3 and positions by 4, so the two offsets must be counted
    // separately.
    EXPECT_EQ(f2.texCoord[0], 3 + 0);
    EXPECT_EQ(f2.texCoord[1], 3 + 1);
    EXPECT_EQ(f2.material, 1);
    EXPECT_EQ(f2.firstGeometry, 0);
    const MeshCorner c = mesh.FaceCorner(0, 0);
    // Corner 0 uses coordinate 2, which is (1, 1).
    EXPECT_FLOAT_EQ(c.u, 1.0f);
    EXPECT_FLOAT_EQ(mesh.FaceCorner(2, 1).x, 7.0f);

    ASSERT_EQ(mesh.materialCount, 2);
    // The name in the file is joined to the directory of the model.
    EXPECT_STREQ(mesh.materials[0].texturePath, "models\\bark.jpg");
    EXPECT_EQ(mesh.materials[0].opaque, 1);
    EXPECT_EQ(mesh.materials[1].opaque, 0);

    // The two lights of the file, then the sun at the end.
    ASSERT_EQ(mesh.lights.Count(), 3);
    const MeshLight& l = mesh.lights[0];
    EXPECT_FLOAT_EQ(l.x, 1);
    EXPECT_FLOAT_EQ(l.z, 3);
    EXPECT_FLOAT_EQ(l.outerRange, 3.0f);               // 0.75 x 4
    EXPECT_FLOAT_EQ(l.innerRange, 1.5f);               // min(0.75 x 8, 0.375 x 4)
    EXPECT_FLOAT_EQ(mesh.lights[1].innerRange, 0.75f); // min(0.75 x 1, 37.5)
    EXPECT_FLOAT_EQ(l.r, 1.0f);
    // Colour bytes are divided by 255: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(l.b, 0.2f);
    const MeshLight& sun = mesh.lights[2];
    EXPECT_FLOAT_EQ(sun.y, -150000.0f);
    EXPECT_FLOAT_EQ(sun.z, 140000.0f);
    EXPECT_FLOAT_EQ(sun.r, 1.0f);
    EXPECT_TRUE(ConsoleHas("  2 light sources (in)"));
    EXPECT_TRUE(FsIsReadOnly("models\\tree.qgf"));
}

TEST_F(MeshTest, NoMaterialChunkGivesOneNoneMaterialAndOnlyTheSunLight) {
    TestQgf q;
    q.geometries = {QuadGeometry(0, 0, 1, 7)};
    q.materialChunk = false;
    WriteFile("m.qgf", q.Build());
    CIndexedMesh mesh;
    ASSERT_TRUE(mesh.LoadQGF("m.qgf", true));
    EXPECT_EQ(mesh.materialCount, 1);
    EXPECT_STREQ(mesh.materials[0].texturePath, "none");
    // The file says material 7, but just one material exists, so the faces are set to 0.
    for (const MeshFace& f : mesh.faces) EXPECT_EQ(f.material, 0);
    EXPECT_EQ(mesh.lights.Count(), 1);
    EXPECT_FALSE(ConsoleHas("light sources (in)"));
}

TEST_F(MeshTest, MaterialRecordsNonStandardLongPathsAndMissingTerminator) {
    TestQgf q;
    q.geometries = {QuadGeometry(0, 0, 1)};
    // The fields after the name are opacity, whether the record is a standard one, and whether the
    // name has its terminator. One good record follows three bad ones.
    q.materials = {
        {"skip.jpg", 1.0f, false}, {std::string(90, 'n') + ".jpg"}, {"", 1.0f, true, false}, {"ok.jpg"}};
    // 40 characters of directory and a 94-character name pass the 127 the path field holds.
    const std::string dir = std::string(39, 'd') + "\\";
    WriteFile(dir + "m.qgf", q.Build());
    CIndexedMesh mesh;
    ASSERT_TRUE(mesh.LoadQGF((dir + "m.qgf").c_str(), false));
    // Bad records keep their slot with an empty path. Dropping them would shift ok.jpg away from
    // index 3 and break the material numbers stored in the faces.
    ASSERT_EQ(mesh.materialCount, 4);
    EXPECT_STREQ(mesh.materials[0].texturePath, "");
    EXPECT_STREQ(mesh.materials[1].texturePath, "");
    EXPECT_TRUE(ConsoleHas("LoadQGF: texture path len error"));
    EXPECT_STREQ(mesh.materials[2].texturePath, "");
    EXPECT_TRUE(ConsoleHas("texture name without end"));
    EXPECT_EQ(std::string(mesh.materials[3].texturePath), dir + "ok.jpg");
}

TEST_F(MeshTest, MoreThan128MaterialsAnd512GeometriesAreCut) {
    TestQgf q;
    // One geometry above the limit of 512, with material numbers that run to 129.
    for (int i = 0; i < 513; ++i) q.geometries.push_back(QuadGeometry(float(i), 0, 1, i % 130));
    for (int i = 0; i < 130; ++i) q.materials.push_back({"t" + std::to_string(i) + ".jpg"});
    WriteFile("big.qgf", q.Build());
    CIndexedMesh mesh;
    ASSERT_TRUE(mesh.LoadQGF("big.qgf", false));
    EXPECT_EQ(mesh.materialCount, 128);
    // 512 geometries of two faces; the 513th is dropped and the load still succeeds.
    EXPECT_EQ(mesh.FaceCount(), 512 * 2);
    EXPECT_TRUE(ConsoleHas("OrbStaticModel: to many geoms"));
    // Faces are not clamped when the materials are cut to 128, so a face can hold a number beyond
    // materialCount.
    EXPECT_EQ(mesh.faces[129 * 2].material, 129); // kept as stored
}

// Damaged files: each is refused (or the damaged part skipped) with a console line, and nothing
// is read outside the file (the sanitizer runs make sure of that).
struct Damage {
    const char* name;
    void (*apply)(const TestQgf& q, std::string& bytes);
    // False when the whole file is refused, true when just the damaged chunk is left out.
    bool loads;
    const char* line;
};

// Geometry offsets count from the start of its chunk: a 36-byte header with the vertex count at
// 16, the face count at 24 and the opaque length at 32, then the opaque block, 24 bytes per vertex
// and 20 per face. Bad indices are one past the end: vertex 4 of 0 to 3.
const Damage kDamage[] = {
    {"table offset past the end", [](const TestQgf&, std::string& b) { PokeI32(b, 16, int32_t(b.size())); },
     false, "OrbStaticModel error"},
    {"header cut short", [](const TestQgf&, std::string& b) { b.resize(12); }, false, "OrbStaticModel error"},
    {"chunk count beyond the file",
     [](const TestQgf& q, std::string& b) { PokeI32(b, q.tableOffset, 0x10000000); }, false,
     "OrbStaticModel error"},
    {"vertex count beyond the file",
     [](const TestQgf& q, std::string& b) { PokeI32(b, q.geometryOffsets[0] + 16, 0x7fffffff); }, false,
     "OrbStaticModel error"},
    {"negative face count",
     [](const TestQgf& q, std::string& b) { PokeI32(b, q.geometryOffsets[0] + 24, -3); }, false,
     "OrbStaticModel error"},
    {"opaque block beyond the file",
     [](const TestQgf& q, std::string& b) { PokeI32(b, q.geometryOffsets[0] + 32, 1 << 30); }, false,
     "OrbStaticModel error"},
    {"face index past the vertices",
     [](const TestQgf& q, std::string& b) { PokeI32(b, q.geometryOffsets[1] + 36 + 4 * 24 + 4, 4); }, false,
     "face index outside"},
    {"texture face index past the coordinates",
     [](const TestQgf& q, std::string& b) {
         // Past header, opaque block, 4 vertices, 2 faces and 3 coordinates: 36 + 5 + 96 + 40 + 24
         // = 201, the first texture face. Index 3 is one beyond the three coordinates.
         PokeI32(b, q.geometryOffsets[0] + 36 + 5 + 4 * 24 + 2 * 20 + 3 * 8, 3);
     },
     false, "face index outside"},
    {"material count beyond the file",
     [](const TestQgf& q, std::string& b) { PokeI32(b, q.materialOffset + 8, 1000000); }, true,
     "OrbStaticModel error"},
    {"light chunk past the end",
     [](const TestQgf& q, std::string& b) {
         // The light entry is the third of the table (two geometries first, then materials).
         PokeI32(b, q.tableOffset + 4 + 3 * 12 + 8, int32_t(b.size() - 10));
     },
     true, "OrbStaticModel error"},
};

// Takes the file and console helpers from MeshTest and one table row per test.
class MeshDamageTest : public MeshTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(MeshDamageTest, IsRefusedOrSkippedWithALine) {
    const TestQgf q = TwoGeometries();
    std::string bytes = q.Build();
    // Runs on the finished bytes, so that Build cannot put the damaged field right again.
    GetParam().apply(q, bytes);
    WriteFile("bad.qgf", bytes);
    CIndexedMesh mesh;
    EXPECT_EQ(mesh.LoadQGF("bad.qgf", false), GetParam().loads);
    EXPECT_TRUE(ConsoleHas(GetParam().line));
}

// GoogleTest accepts only letters, digits and underscores in these names, so "header cut short"
// becomes "header_cut_short".
INSTANTIATE_TEST_SUITE_P(Files, MeshDamageTest, ::testing::ValuesIn(kDamage), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST_F(MeshTest, MissingFileFailsSilently) {
    CIndexedMesh mesh;
    EXPECT_FALSE(mesh.LoadQGF("nothing.qgf", false));
    EXPECT_STREQ(ConsoleLine(0), "");
}

TEST(MeshOperations, NormaliseCentresScalesAndMovesLights) {
    CIndexedMesh mesh;
    mesh.positions = {{2, 4, 10}, {6, 5, 12}, {4, 4, 11}};
    mesh.normals = mesh.positions;
    mesh.faces.push_back({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, 0, 0, 1});
    // Placed at the exact centre of the bounds, (4, 4.5, 11), so it must land on the new centre. 8
    // is the outer range and the last 2 the inner one; both shrink with the mesh.
    mesh.lights.Add({4, 4.5f, 11, 8, 0, 0, 0, 1, 1, 1, 2});
    mesh.Bounds();
    // The bounds are stored as minimum and maximum for x, then y, then z.
    EXPECT_FLOAT_EQ(mesh.bounds[0], 2);
    EXPECT_FLOAT_EQ(mesh.bounds[1], 6);
    EXPECT_FLOAT_EQ(mesh.bounds[2], 4);
    EXPECT_FLOAT_EQ(mesh.bounds[5], 12);
    mesh.Normalise(2.0f, 10, 0, 1); // largest extent 4 -> 2: factor 0.5
    mesh.Bounds();
    EXPECT_FLOAT_EQ(mesh.bounds[0], 9);
    EXPECT_FLOAT_EQ(mesh.bounds[1], 11);
    // The smaller extents use the same factor: z goes from 2 to 1, centred on 1, so from 0.5 to
    // 1.5.
    EXPECT_FLOAT_EQ(mesh.bounds[4], 0.5f);
    EXPECT_FLOAT_EQ(mesh.bounds[5], 1.5f);
    EXPECT_FLOAT_EQ(mesh.lights[0].x, 10);
    EXPECT_FLOAT_EQ(mesh.lights[0].y, 0);
    EXPECT_FLOAT_EQ(mesh.lights[0].z, 1);
    EXPECT_FLOAT_EQ(mesh.lights[0].outerRange, 4);
    EXPECT_FLOAT_EQ(mesh.lights[0].innerRange, 1);
}

TEST(MeshOperations, DegenerateFacesGoAndTheRestKeepTheirOrder) {
    CIndexedMesh mesh;
    // The last two points lie 0.002 and 0.0025 from the first, on either side of the limit for
    // vertices that count as one.
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.002f, 0, 0}, {0.0025f, 0, 0}};
    mesh.normals = mesh.positions;
    const int tris[][3] = {{0, 1, 2}, {0, 3, 2}, {0, 4, 2}, {2, 1, 0}, {1, 1, 2}};
    for (const auto& t : tris) mesh.faces.push_back({{t[0], t[1], t[2]}, {}, {}, 0, 0, 0});
    mesh.RemoveDegenerateFaces();
    // The face with the 0.002 edge and the one that names vertex 1 twice are gone.
    ASSERT_EQ(mesh.FaceCount(), 3);
    EXPECT_EQ(mesh.faces[0].position[1], 1);
    EXPECT_EQ(mesh.faces[1].position[1], 4); // exactly 0.0025 apart stays
    EXPECT_EQ(mesh.faces[2].position[0], 2);
    const Vector3 n = mesh.FacePlaneNormal(0); // (0-1) x (1-2) for a counter-clockwise face
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    // Puts the three corners on one line. With no area there is no direction to normalise, and the
    // result is a zero vector.
    mesh.positions[2] = {2, 0, 0};
    EXPECT_EQ(mesh.FacePlaneNormal(0), (Vector3{0, 0, 0}));
}

TEST(MeshOperations, CornerWithoutTextureCoordinatesIsZero) {
    CIndexedMesh mesh;
    mesh.positions = {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}};
    // Indices 40 to 42 point at coordinates that do not exist, so FaceCorner must not look them up
    // when the mesh has none.
    mesh.faces.push_back({{0, 1, 2}, {40, 41, 42}, {0, 1, 2}, 3, 0, 0});
    const MeshCorner c = mesh.FaceCorner(0, 0);
    EXPECT_FLOAT_EQ(c.z, 3);
    EXPECT_FLOAT_EQ(c.u, 0);
    EXPECT_FLOAT_EQ(c.v, 0);
    EXPECT_EQ(c.material, 3);
}

TEST(MeshOperations, AnimationSpeedLines) {
    float rate = 0.1f;
    const char* ini = "garbage line\n fire fps= 15\n fire_anim fps= 30\r\n";
    EXPECT_TRUE(FindAnimationSpeed(ini, "data\\tex\\big_fire_anim0.jpg", &rate));
    // 15 x 1/30 gives a rate of about 0.5. The later fire_anim line fits this path too but comes
    // second.
    EXPECT_FLOAT_EQ(rate, 15 * 0.033333335f); // first matching line wins
    rate = 0.1f;
    EXPECT_FALSE(FindAnimationSpeed(ini, "data\\smoke_anim0.jpg", &rate));
    // Without a match the caller's value stays, so it can serve as the default.
    EXPECT_FLOAT_EQ(rate, 0.1f);
}

// Special material names: the first matching rule decides.
struct SpecialName {
    const char* texture;
    int16_t kind;
    float u, v, rotation;
};
// Some names fit more than one rule: hot_lava_water.jpg contains "water" but is expected to
// scroll, so the order of the rules matters.
const SpecialName kSpecialNames[] = {
    {"rock_env.jpg", kSurfaceEnvironmentMap, 0, 0, 0},
    {"ventilator.jpg", kSurfaceTexCoordAnimation, 0, 0, 64},
    {"hot_lava_water.jpg", kSurfaceTexCoordAnimation, 0.25f, 0, 0},
    {"Underwater_water.jpg", kSurfaceBumpWater, 0.01f, 0.01f, 0},
    {"Water.jpg", kSurfaceWater, 0.01f, 0.01f, 0},
    {"pool_water.jpg", kSurfaceWater, 0.01f, 0.01f, 0},
    {"flag_uvanim.jpg", kSurfaceTexCoordAnimation, 0, -0.25f, 0},
    {"plain.jpg", kSurfacePlain, 0, 0, 0},
};

TEST_F(MeshTest, InitTexturesSpecialNamesAnimatedFramesAndFallbacks) {
    TestQgf q;
    q.geometries = {QuadGeometry(0, 0, 1)};
    for (const SpecialName& s : kSpecialNames) {
        q.materials.push_back({s.texture});
        // The picture exists for each special name, so a zero texture would mean that its rule
        // went wrong.
        WriteJpeg(std::string("m\\") + s.texture, 10, 20, 30);
    }
    // From here the order fixes the indices used below: n is the animation, n + 1 the empty name,
    // then leaf, glass and the missing file.
    q.materials.push_back({"fire_anim0.jpg"});
    q.materials.push_back({""});
    q.materials.push_back({"leaf.jpg"});
    q.materials.push_back({"glass.jpg"});
    q.materials.push_back({"gone.jpg"});
    for (int i = 0; i < 3; ++i) WriteJpeg("m\\fire_anim" + std::to_string(i) + ".jpg", 200, 0, 0);
    WriteFile("m\\anim_speed.ini", " smoke fps= 5\n fire fps= 12\n");
    WriteJpeg("m\\leaf.jpg", 0, 200, 0);
    // The companion picture sets the flags: with _opa the material is alpha tested, with _alp it
    // is also blended.
    WriteJpeg("m\\leaf_opa.jpg", 255, 255, 255);
    WriteJpeg("m\\glass.jpg", 0, 0, 200);
    WriteJpeg("m\\glass_alp.jpg", 128, 128, 128);
    WriteJpeg("data\\Textures\\red.jpg", 255, 0, 0);
    WriteFile("m\\model.qgf", q.Build());

    CIndexedMesh mesh;
    ASSERT_TRUE(mesh.LoadQGF("m\\model.qgf", false));
    mesh.InitTextures();
    const int n = int(std::size(kSpecialNames));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(kSpecialNames[i].texture);
        const MeshMaterial& m = mesh.materials[i];
        EXPECT_NE(m.texture, 0);
        EXPECT_EQ(m.surfaceKind, kSpecialNames[i].kind);
        EXPECT_FLOAT_EQ(m.uSpeed, kSpecialNames[i].u);
        EXPECT_FLOAT_EQ(m.vSpeed, kSpecialNames[i].v);
        EXPECT_FLOAT_EQ(m.rotationSpeed, kSpecialNames[i].rotation);
    }
    const MeshMaterial& anim = mesh.materials[n];
    // Counted from the files fire_anim0 to fire_anim2, since the material names just the first.
    EXPECT_EQ(anim.frameCount, 3);
    EXPECT_NE(anim.firstFrameTexture, 0);
    EXPECT_EQ(anim.texture, anim.firstFrameTexture);
    EXPECT_FLOAT_EQ(anim.frameRate, 12 * 0.033333335f);
    // The frames have consecutive texture names, so frame 2 is the first name plus 2.
    EXPECT_TRUE(glIsTexture(GLuint(anim.firstFrameTexture + 2)));

    const MeshMaterial& untextured = mesh.materials[n + 1];
    EXPECT_NE(untextured.texture, 0);
    EXPECT_EQ(untextured.opaque, 1);
    EXPECT_EQ(mesh.materials[n + 2].alphaTested, 1);
    EXPECT_EQ(mesh.materials[n + 2].blended, 0);
    EXPECT_EQ(mesh.materials[n + 3].alphaTested, 1);
    EXPECT_EQ(mesh.materials[n + 3].blended, 1);
    EXPECT_EQ(mesh.materials[n + 4].texture, 0); // a texture that fails to load
}

TEST_F(MeshTest, InitTexturesWithoutTextureCoordinatesBindsNothing) {
    TestQgf q;
    q.geometries = {QuadGeometry(0, 0, 1)};
    q.geometries[0].texCoords.clear();
    q.materials = {{"a.jpg"}};
    // The picture is there, so the texture of 0 below comes from the missing coordinates and not
    // from a missing file.
    WriteJpeg("a.jpg", 1, 2, 3);
    WriteFile("m.qgf", q.Build());
    CIndexedMesh mesh;
    ASSERT_TRUE(mesh.LoadQGF("m.qgf", false));
    mesh.InitTextures();
    EXPECT_TRUE(ConsoleHas("warning: no tex coordinates"));
    EXPECT_EQ(mesh.materials[0].texture, 0);
}

} // namespace
