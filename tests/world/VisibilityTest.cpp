// Visibility sets: sector colours and their decoding, the "pvs.pvs" file with damaged copies,
// and the leaf rendering's sample rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "camera/Camera.h"
#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "world/PvsFile.h"
#include "world/Visibility.h"

namespace {

// Checks which sectors a rendered view marks in a visibility set, how such sets travel through
// their file, and what the leaf renderer leaves behind. The helpers here read the packed bits,
// eight sectors to a byte with the lowest sector in the lowest bit. The file tests build a small
// octree, give every second leaf a recognisable set, and drop the sets before loading, so whatever
// is found afterwards came from the file. The drawing tests run on the GL fixture and look at the
// camera, GL state or pixels after a call.
bool Bit(const unsigned char* set, int k) {
    return (set[k >> 3] >> (k & 7)) & 1;
}
int Bits(const unsigned char* set) {
    int n = 0;
    for (int k = 0; k < kVisibilitySectors; ++k) n += Bit(set, k);
    return n;
}

class VisibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ForceConsoleWindow(true);
        // ConsoleHas searches the console's lines, so text left by an earlier test could satisfy a
        // check if it stayed.
        ClearConsole();
    }
    void TearDown() override { ForceConsoleWindow(false); }
};

TEST_F(VisibilityTest, SectorColoursDecodeToTheSectorAndItsNeighbours) {
    unsigned char rgb[3];
    // The expected colours fit index = r + 16 * g + 256 * b - 16, taken on the high nibbles: (0,
    // 16, 0) gives 0 + 16 + 0 - 16 = 0, and (240, 0, 64) gives 15 + 0 + 1024 - 16 = 1023.
    SectorCodeColour(0, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 16);
    EXPECT_EQ(rgb[2], 0);
    SectorCodeColour(1023, rgb);
    EXPECT_EQ(rgb[0], 240);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 64);
    for (int k : {0, 1, 31, 33, 500, 991, 1023}) {
        SCOPED_TRACE(k);
        unsigned char pixel[3], set[kVisibilitySetBytes] = {};
        SectorCodeColour(k, pixel);
        pixel[0] |= 7; // low nibbles do not count
        ASSERT_TRUE(AddSectorsFromImage(pixel, 1, 1, set));
        int want = 0;
        // Sectors lie in rows of 32, and a neighbour is dropped only when its index leaves the
        // whole range, not when it crosses a row end. Sector 0 therefore marks 0, 1, 31, 32 and
        // 33, five bits, while 33 marks all nine.
        for (int d : {0, -1, 1, -32, 32, -31, 31, -33, 33})
            if (k + d >= 0 && k + d < kVisibilitySectors) {
                EXPECT_TRUE(Bit(set, k + d)) << d;
                ++want;
            }
        EXPECT_EQ(Bits(set), want);
    }
}

TEST_F(VisibilityTest, BackgroundAndObjectPixelsCountForNothingAndABadColourEndsTheView) {
    const unsigned char pixels[] = {255,  255,  255,  250, 241, 255, 10, 15, 3, // white, near white, black
                                    0x20, 0x20, 0x20,                           // grey: sector 530
                                    0x70, 0x70, 0x70,                           // decodes past 1023
                                    0x50, 0x10, 0x00};                          // would be sector 5
    unsigned char set[kVisibilitySetBytes] = {};
    // The view stops at the fifth pixel, whose nibbles 7, 7, 7 give 7 + 112 + 1792 - 16 = 1895.
    // What was marked before it stays: sector 530 lies inside the grid, so it brings nine bits.
    // Sector 5 is no neighbour of 530, so its clear bit shows that the sixth pixel was not read.
    EXPECT_FALSE(AddSectorsFromImage(pixels, 6, 1, set));
    EXPECT_TRUE(Bit(set, 530));
    EXPECT_EQ(Bits(set), 9);
    EXPECT_FALSE(Bit(set, 5));
    EXPECT_TRUE(ConsoleHas("  error: index=1895(7,7,7)"));
}

// A type with an octree over a staircase of triangles and sets on some of its leaves.
class PvsFileTest : public VisibilityTest {
  protected:
    void SetUp() override {
        VisibilityTest::SetUp();
        for (int i = 0; i < 20; ++i) {
            const float x = float(i);
            type_.triangleList.triangles.Add(MakeStaticTriangle({x, 0, x}, {x + 1, 0, x}, {x, 3, x + 1}));
        }
        type_.octree = BuildOctree(type_.triangleList.triangles, kOctreeNormalMode);
        snprintf(type_.visibilityDir, sizeof type_.visibilityDir, "data\\models\\stairs_PVS");
        Leaves(type_.octree->root.get());
        // A fatal failure here keeps the test body from running, which matters because the tests
        // index leaves_[1] and leaves_[2] directly.
        ASSERT_GT(leaves_.size(), 3u);
        // Leaves 0, 2, 4 and so on get a set filled with their index plus one, so leaf 2 holds
        // bytes of 3 and leaf 1 holds none. A set that came back to the wrong leaf would show by
        // its value.
        for (size_t i = 0; i < leaves_.size(); i += 2) {
            leaves_[i]->visibility = std::make_unique<unsigned char[]>(kVisibilitySetBytes);
            memset(leaves_[i]->visibility.get(), int(i + 1), kVisibilitySetBytes);
        }
    }
    // Walks depth first in child order and skips empty child slots. Whatever is not a leaf is
    // taken to be a branch without a check.
    void Leaves(OctreeNode* node) {
        if (auto* leaf = dynamic_cast<OctreeLeaf*>(node)) return leaves_.push_back(leaf);
        for (auto& c : static_cast<OctreeBranch*>(node)->children)
            if (c) Leaves(c.get());
    }
    void DropSets() {
        for (OctreeLeaf* l : leaves_) l->visibility.reset();
    }
    int SetCount() const {
        int n = 0;
        for (const OctreeLeaf* l : leaves_) n += l->visibility != nullptr;
        return n;
    }
    TempDir dir_;
    StaticObjectType type_;
    // Borrowed pointers into type_.octree, valid only while that tree is kept.
    std::vector<OctreeLeaf*> leaves_;
};

TEST_F(PvsFileTest, SetsComeBackFromTheFile) {
    ASSERT_TRUE(SaveTypeVisibility(type_));
    const std::string path = "data\\models\\stairs_PVS\\pvs.pvs";
    // Each leaf takes 136 bytes whether or not it has a set: two four-byte words, the leaf id and
    // the presence word, then 128 bytes for the set.
    EXPECT_EQ(FsFileSize(path.c_str()), int64_t(leaves_.size()) * 136);
    const int sets = SetCount();
    DropSets();
    ASSERT_TRUE(LoadTypeVisibility(type_));
    EXPECT_EQ(SetCount(), sets);
    // Byte 127 is the last of the set, so this also shows that the set was read to its end.
    EXPECT_EQ(leaves_[2]->visibility[127], 3);
    EXPECT_EQ(leaves_[1]->visibility, nullptr);
}

// One way to spoil a good file. `apply` edits the encoded bytes in place, `line` is text the
// console must then contain, and `used` is also the result expected from the load.
struct PvsDamage {
    const char* name;
    void (*apply)(std::string& bytes);
    const char* line;
    bool used; // the file's sets reach the leaves
};
// The offsets follow the 136-byte records: byte 136 starts the second record's leaf id, and byte 4
// starts the first record's presence word. Leaf 0 has a set, so a presence word of 7 must still
// count as present for the number of sets to come out right.
const PvsDamage kPvsDamage[] = {
    {"one record short", [](std::string& b) { b.resize(b.size() - 136); }, "LoadPVS error: feof(f)", false},
    {"cut inside a record", [](std::string& b) { b.resize(b.size() - 5); }, "LoadPVS error: feof(f)", false},
    {"a byte too many", [](std::string& b) { b.push_back(0); }, "LoadPVS error: end of file not reached",
     true},
    {"a record too many", [](std::string& b) { b.append(136, '\0'); },
     "LoadPVS error: end of file not reached", true},
    {"leaf ids out of order", [](std::string& b) { b[136] = 9; }, "LoadPVS error: leaf_id != readed_id",
     true},
    {"presence word not 0 or 1", [](std::string& b) { b[4] = 7; }, "  Loaded ", true},
};

class PvsDamageTest : public PvsFileTest, public ::testing::WithParamInterface<PvsDamage> {};

// Only a file too short for the tree is refused; other faults are reported and the sets used.
TEST_P(PvsDamageTest, ShortFilesAreRefusedOtherFaultsReportedAndUsed) {
    const int sets = SetCount();
    // Encoded while the leaves still hold their sets; after DropSets there would be nothing to
    // encode.
    const std::vector<uint8_t> good = EncodeVisibilityFile(*type_.octree);
    std::string bytes(good.begin(), good.end());
    GetParam().apply(bytes);
    FsCreateDirectories(type_.visibilityDir);
    ASSERT_TRUE(FsReplaceFile("data\\models\\stairs_PVS\\pvs.pvs", bytes.data(), bytes.size()));
    DropSets();
    EXPECT_EQ(LoadTypeVisibility(type_), GetParam().used);
    // A refused file must leave no leaf with a set, even though the records before the cut are
    // whole. A partly applied file would show here as a count between 0 and `sets`.
    EXPECT_EQ(SetCount(), GetParam().used ? sets : 0);
    if (GetParam().used) {
        EXPECT_EQ(leaves_[2]->visibility[127], 3);
    }
    EXPECT_TRUE(ConsoleHas(GetParam().line));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "a byte too
// many" becomes "a_byte_too_many". Two rows must not turn into the same name.
INSTANTIATE_TEST_SUITE_P(Files, PvsDamageTest, ::testing::ValuesIn(kPvsDamage), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

class LeafRenderTest : public WorldGlTest {};

TEST_F(LeafRenderTest, FlatLeafRendersNoViewsAndTheViewIsGivenBack) {
    StaticObjectType type;
    type.mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    type.mesh.faces.push_back({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, 0, 0, 1});
    type.mesh.materialCount = 1;
    type.triangleList.triangles.Add(MakeStaticTriangle({0, 0, 1}, {4, 0, 1}, {0, 4, 1}));
    OctreeLeaf leaf;
    SetBounds(leaf.box, {0, 0, 1}, {4, 4, 1}); // no height: no samples on z
    // Values that differ from zero, so a camera that was reset instead of restored is noticed too.
    g_camera.x = 12, g_camera.yaw = 33;
    CreateLeafPVS(type, leaf, {100, 100, 10});
    ASSERT_NE(leaf.visibility, nullptr);
    EXPECT_EQ(Bits(leaf.visibility.get()), 0);
    EXPECT_FLOAT_EQ(g_camera.x, 12);
    EXPECT_FLOAT_EQ(g_camera.yaw, 33);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A leaf view is 128 x 128, so a viewport width of 128 here would mean the renderer's own
    // viewport was left in place.
    EXPECT_NE(viewport[2], 128);
}

} // namespace

namespace {

TEST_F(LeafRenderTest, OccluderDrawingGivesTheVertexArrayBack) {
    StaticObjectType type;
    type.mesh.positions = {{-5, -5, 0}, {5, -5, 0}, {0, 5, 3}};
    type.mesh.faces.push_back({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, 0, 0, 1});
    type.mesh.materialCount = 1;
    OctreeLeaf leaf;
    SetBounds(leaf.box, {-2, -2, 0}, {2, 2, 2});
    // Static because nothing in the test clears the vertex pointer, and GL may keep this address
    // after the test returns.
    static float elsewhere[30];
    glEnableClientState(GL_VERTEX_ARRAY);
    // The stride of 40 bytes is ten floats rather than tightly packed, so it can be told from a
    // default when it is read back.
    glVertexPointer(3, GL_FLOAT, 40, elsewhere);
    // The set's bits are not looked at: its 128 x 128 view is larger than the test window.
    CreateLeafPVS(type, leaf, {0, 0, 0});
    ASSERT_NE(leaf.visibility, nullptr);
    GLvoid* pointer = nullptr;
    GLint stride = 0;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    EXPECT_EQ(pointer, static_cast<GLvoid*>(elsewhere));
    EXPECT_EQ(stride, 40);
    EXPECT_EQ(type.visibilityOccluders.size(), 3u); // made once, kept with the type
}

} // namespace

namespace {

// The leaf boxes seen from above: green where a leaf has its set, red where it has none.
TEST_F(LeafRenderTest, OctreeBoundsShowWhichLeavesHaveSets) {
    StaticObjectType type;
    type.triangleList.triangles.Add(MakeStaticTriangle({0, 0, 0}, {2, 0, 0}, {0, 2, 1}));
    type.triangleList.triangles.Add(MakeStaticTriangle({14, 14, 0}, {16, 14, 0}, {14, 16, 1}));
    type.octree = BuildOctree(type.triangleList.triangles, kOctreeNormalMode);
    std::vector<OctreeLeaf*> leaves;
    // An explicit stack instead of recursion. It takes the last child first, so the order of
    // `leaves` carries no meaning; the checks only need two different leaves.
    std::vector<OctreeNode*> open{type.octree->root.get()};
    while (!open.empty()) {
        OctreeNode* n = open.back();
        open.pop_back();
        if (auto* leaf = dynamic_cast<OctreeLeaf*>(n)) {
            leaves.push_back(leaf);
            continue;
        }
        for (auto& c : static_cast<OctreeBranch*>(n)->children)
            if (c) open.push_back(c.get());
    }
    ASSERT_GE(leaves.size(), 2u);
    const BoundingBox& root = type.octree->root->box;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With the modelview at identity the eye looks along -z, so x and y map straight to the
    // window. The half unit of margin keeps the outermost box lines off the window's edge.
    glOrtho(root.minX - 0.5, root.maxX + 0.5, root.minY - 0.5, root.maxY + 0.5, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Clears before drawing, so the second count does not include lines of the first. The
    // thresholds leave out mixed colours.
    auto colours = [&](int* green, int* red) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawOctreeBounds(type);
        *green = *red = 0;
        const std::vector<uint8_t> px = ReadPixelsForCheck();
        for (size_t i = 0; i < px.size(); i += 4) {
            *green += px[i + 1] > 200 && px[i] < 50;
            *red += px[i] > 200 && px[i + 1] < 50;
        }
    };
    int green = 0, red = 0;
    colours(&green, &red);
    EXPECT_EQ(green, 0);
    EXPECT_GT(red, 20);
    // The new set is all zeros, yet the leaf must turn green: having a set counts, not what it
    // holds. The other leaves have none and must still give red pixels.
    leaves[0]->visibility = std::make_unique<unsigned char[]>(kVisibilitySetBytes);
    colours(&green, &red);
    EXPECT_GT(green, 10);
    EXPECT_GT(red, 10);
    // Puts the projection back to identity and leaves the modelview as the current matrix.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace
