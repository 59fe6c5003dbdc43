// The placed-effects list: editor operations, the file round trip, bad files, culling distances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "camera/Camera.h"
#include "effects/Butterflies.h"
#include "effects/EffectParticles.h"
#include "effects/PlacedEffects.h"
#include "foundation/Log.h"
#include "render/StateBits.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

// One record of the placed-effects file in its on-disk field order. The seven four-byte fields
// make up the 28 bytes that FileOf declares as element size, so a change to a field's width or
// place changes the format these tests expect.
struct Record {
    int32_t x, y, type;
    float timer;
    int32_t mode;
    float size, height;
};

// Appends the raw bytes of one value in the machine's own byte order. The length is fixed at 4, so
// p must point at a four-byte int or float.
void Put(std::string& out, const void* p) {
    out.append(static_cast<const char*>(p), 4);
}

// Builds a whole file image: the element size first, then the records back to back. A different
// elementSize alters just that leading number; the records still take 28 bytes, which is how the
// tests get a header that disagrees with the format.
std::string FileOf(const std::vector<Record>& records, int32_t elementSize = 28) {
    std::string out;
    Put(out, &elementSize);
    for (const Record& r : records) {
        Put(out, &r.x), Put(out, &r.y), Put(out, &r.type), Put(out, &r.timer), Put(out, &r.mode);
        Put(out, &r.size), Put(out, &r.height);
    }
    return out;
}

// Searches all the console slots for a substring, so a test does not depend on which slot a
// warning landed in.
bool ConsoleHas(const char* text) {
    for (int i = 0; i < kConsoleSlots; ++i)
        if (strstr(ConsoleLine(i), text)) return true;
    return false;
}

// The effect list and the console are global, so both are emptied before a test runs, and the list
// is emptied again afterwards to keep effects from leaking into the next test.
class PlacedEffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RemoveAllPlacedEffects();
        ForceConsoleWindow(true);
        ClearConsole();
    }
    void TearDown() override {
        RemoveAllPlacedEffects();
        ForceConsoleWindow(false);
    }
    // LoadPlacedEffects takes no path, so the bytes go to the relative name it reads. The result
    // is the number of records accepted, which can exceed the growth of the list when records
    // share a position.
    int Load(const std::string& bytes) {
        dir_.Write("data/partsys.lst", bytes);
        return LoadPlacedEffects();
    }
    TempDir dir_;
};

TEST_F(PlacedEffectsTest, AddReplacesTheEffectAtThePositionAndRemoveNearTakesTheSquare) {
    AddPlacedEffect(10, 10, kPlacedEffectFire, 0, 1, 0);
    AddPlacedEffect(12, 10, kPlacedEffectGeyser, 1, 2, 3);
    AddPlacedEffect(10, 10, kPlacedEffectStorm, 0, 12, 16); // replaces the fire
    ASSERT_EQ(PlacedEffects().Count(), 2);
    // Replacing drops the old entry and appends the new one: the fire at index 0 goes, the geyser
    // moves down to 0 and the storm ends up at 1.
    EXPECT_EQ(PlacedEffects()[1].type, kPlacedEffectStorm);
    EXPECT_EQ(PlacedEffects()[1].timer, 0.0f);

    AddPlacedEffect(20, 20, kPlacedEffectFire, 0, 1, 0);
    AddPlacedEffect(13, 13, kPlacedEffectFire, 0, 1, 0);
    // The edge of the square belongs to it: (13,13) is exactly 2 away on both axes and goes, while
    // (20,20) is 9 away and stays.
    RemovePlacedEffectsNear(11, 11, 2); // |dx|, |dy| <= 2: (10,10), (12,10), (13,13)
    ASSERT_EQ(PlacedEffects().Count(), 1);
    EXPECT_EQ(PlacedEffects()[0].x, 20);

    EXPECT_TRUE(SetPlacedEffectProperties(20, 20, 4.5f, -7, 1));
    // The position must match exactly; one cell beside the effect counts as not found.
    EXPECT_FALSE(SetPlacedEffectProperties(21, 20, 1, 1, 0));
    EXPECT_EQ(FindPlacedEffect(20, 20)->size, 4.5f);
    RemovePlacedEffectsAt(20, 20);
    EXPECT_EQ(PlacedEffects().Count(), 0);
}

// A load adds its records in one pass; the list is the one that adding them one by one gives.
TEST_F(PlacedEffectsTest, LoadingGivesTheListOfAddingEachRecordInTurn) {
    std::vector<Record> records;
    unsigned seed = 7;
    for (int i = 0; i < 400; ++i) {
        // A fixed seed with wrapping unsigned arithmetic gives the same records in each run, so a
        // failure can be repeated. The shifts clear the top bits before the conversion to int32_t,
        // which keeps the remainders from going negative.
        seed = seed * 1103515245u + 12345u;
        // Few cells, so that records meet each other and the effects already placed.
        records.push_back({int32_t(seed >> 8) % 6, int32_t(seed >> 16) % 5, int32_t(seed >> 4) % 3, 0.0f,
                           int32_t(i), float(i % 90), 0.0f});
    }
    // Both ways of adding must start from the same list. (1,1) and (3,2) lie among the cells the
    // records use and can be replaced; (900,900) lies outside them and has to survive.
    auto place = [] {
        RemoveAllPlacedEffects();
        AddPlacedEffect(1, 1, kPlacedEffectFire, 100, 1, 0);
        AddPlacedEffect(900, 900, kPlacedEffectGeyser, 101, 1, 0);
        AddPlacedEffect(3, 2, kPlacedEffectStorm, 102, 1, 0);
    };
    place();
    for (const Record& r : records) AddPlacedEffect(r.x, r.y, r.type, r.mode, r.size, r.height);
    // A copy is needed because the next place() empties the global list.
    std::vector<PlacedEffect> oneByOne(PlacedEffects().items,
                                       PlacedEffects().items + PlacedEffects().Count());
    place();
    // All 400 records count as loaded although they fall on at most 30 cells, so the list itself
    // holds no more than 31 effects.
    EXPECT_EQ(Load(FileOf(records)), 400);
    ASSERT_EQ(PlacedEffects().Count(), int(oneByOne.size()));
    for (int i = 0; i < PlacedEffects().Count(); ++i) {
        const PlacedEffect& a = PlacedEffects()[i];
        const PlacedEffect& b = oneByOne[size_t(i)];
        // The mode holds the record's index, so a match shows that the same one of several records
        // for a cell won, and the loop over indices checks the order too.
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.type == b.type && a.mode == b.mode && a.size == b.size)
            << "effect " << i;
    }
}

TEST_F(PlacedEffectsTest, TypeNamesAreTheEditorRows) {
    EXPECT_STREQ(PlacedEffectTypeName(0), "Fire");
    EXPECT_STREQ(PlacedEffectTypeName(1), "Gazer");
    EXPECT_STREQ(PlacedEffectTypeName(2), "BFStorm");
    EXPECT_EQ(PlacedEffectTypeName(3), nullptr);
    EXPECT_EQ(PlacedEffectTypeName(-1), nullptr);
}

TEST_F(PlacedEffectsTest, SaveAndLoadRoundTripFieldByField) {
    AddPlacedEffect(1, 2, kPlacedEffectFire, 1, 0.5f, -128);
    AddPlacedEffect(1023, 0, kPlacedEffectStorm, 0, 100, 128);
    AddPlacedEffect(512, 700, kPlacedEffectGeyser, 0, 3.25f, 1.5f);
    EXPECT_FALSE(SavePlacedEffects()); // no data folder: the message box, nothing written
    // Writing any file below data creates the folder, which is all the second save was lacking.
    dir_.Write("data/other", "");
    ASSERT_TRUE(SavePlacedEffects());
    const std::string bytes = dir_.Read("data/partsys.lst");
    // Comparing bytes pins the layout and the order of the list, which a load after a save alone
    // would not: a field swapped in both directions would still come back right.
    EXPECT_EQ(bytes, FileOf({{1, 2, 0, 0, 1, 0.5f, -128},
                             {1023, 0, 2, 0, 0, 100, 128},
                             {512, 700, 1, 0, 0, 3.25f, 1.5f}}));

    // Loading adds: an effect at a position the file names is replaced, the others stay.
    RemoveAllPlacedEffects();
    AddPlacedEffect(1, 2, kPlacedEffectGeyser, 0, 9, 9);
    AddPlacedEffect(5, 5, kPlacedEffectGeyser, 0, 9, 9);
    EXPECT_EQ(LoadPlacedEffects(), 3);
    ASSERT_EQ(PlacedEffects().Count(), 4);
    // The geyser at (1,2) was first in the list. Its replacement is appended, so (5,5) moves to
    // index 0 and the loaded fire follows at 1, giving four effects from two placed and three
    // loaded.
    EXPECT_EQ(PlacedEffects()[0].x, 5);
    EXPECT_EQ(PlacedEffects()[1].type, kPlacedEffectFire);
    EXPECT_EQ(PlacedEffects()[1].size, 0.5f);
    EXPECT_EQ(PlacedEffects()[1].mode, 1);
}

TEST_F(PlacedEffectsTest, LoadResetsTheEmissionTimer) {
    // The file carries a timer of 77, yet the loaded effect starts at zero.
    EXPECT_EQ(Load(FileOf({{4, 4, 0, 77.0f, 0, 1, 0}})), 1);
    EXPECT_EQ(PlacedEffects()[0].timer, 0.0f);
}

TEST_F(PlacedEffectsTest, MissingFileLeavesTheListEmptyQuietly) {
    EXPECT_EQ(LoadPlacedEffects(), 0);
    EXPECT_EQ(PlacedEffects().Count(), 0);
    // A missing file is an ordinary case, unlike the damaged files below, which must leave a
    // warning.
    EXPECT_FALSE(ConsoleHas("Warning"));
}

// One damaged file. The loaded field is both the expected return value and the expected list
// length, and line is a part of the warning that must appear on the console.
struct BadFile {
    const char* name;
    std::string bytes;
    int loaded;
    const char* line;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The unusable records in the cases have other x values, so x == 100 identifies this one as the
// survivor.
const Record kGood{100, 100, 0, 0, 0, 1, 0};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BadPlacedEffectsFile : public PlacedEffectsTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadPlacedEffectsFile, SkipsWhatItCannotUseWithAWarning) {
    const BadFile& c = GetParam();
    EXPECT_EQ(Load(c.bytes), c.loaded) << c.name;
    EXPECT_EQ(PlacedEffects().Count(), c.loaded);
    EXPECT_TRUE(ConsoleHas(c.line)) << c.name << ": " << ConsoleLine(0);
    for (int i = 0; i < PlacedEffects().Count(); ++i) EXPECT_EQ(PlacedEffects()[i].x, 100);
}

// A wrong or incomplete element size rejects the whole file, while a bad record costs just itself.
// Most cases put the bad record before the good one to show that loading goes on after it. The
// truncated file keeps 4 + 28 + 27 = 59 bytes, one short of two full records, so the first still
// loads.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPlacedEffectsFile,
    ::testing::Values(
        BadFile{"element size 24", FileOf({kGood}, 24), 0, "element size is not 28"},
        BadFile{"shorter than the size", std::string("\x1c\x00", 2), 0, "element size is not 28"},
        BadFile{"truncated last record", FileOf({kGood, {200, 200, 0, 0, 0, 1, 0}}).substr(0, 4 + 28 + 27), 1,
                "cut short"},
        BadFile{"type 3", FileOf({kGood, {200, 200, 3, 0, 0, 1, 0}}), 1, "unknown type"},
        BadFile{"type -1", FileOf({{200, 200, -1, 0, 0, 1, 0}, kGood}), 1, "unknown type"},
        BadFile{"x off the map", FileOf({{1024, 5, 0, 0, 0, 1, 0}, kGood}), 1, "off the map"},
        BadFile{"y negative", FileOf({{5, -1, 0, 0, 0, 1, 0}, kGood}), 1, "off the map"},
        BadFile{"size NaN", FileOf({{5, 5, 2, 0, 0, kNaN, 0}, kGood}), 1, "element size"},
        BadFile{"size huge", FileOf({{5, 5, 2, 0, 0, 1e30f, 0}, kGood}), 1, "element size"},
        BadFile{"height NaN", FileOf({{5, 5, 1, 0, 0, 1, kNaN}, kGood}), 1, "height"}),
    [](const ::testing::TestParamInfo<BadFile>& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "type -1"
        // becomes "type__1". Names must stay different after this replacement, or the suite cannot
        // be registered.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

struct CullCase {
    float size, distance;
    bool drawn;
};

class PlacedEffectCulling : public ::testing::TestWithParam<CullCase> {};

TEST_P(PlacedEffectCulling, DrawnUpToThirtyTwoTimesTheElementSize) {
    const CullCase& c = GetParam();
    const PlacedEffect e{500, 500, kPlacedEffectFire, 0, 0, c.size, 0};
    // Along a diagonal, so the distance is measured in the plane and not per axis.
    const float d = c.distance / std::sqrt(2.0f);
    // At distance 32.1 each axis differs by about 22.7, so a check per axis would wrongly accept
    // size 1 here; the true distance exceeds 32 and the effect is left out.
    EXPECT_EQ(PlacedEffectInRange(e, 500 + d, 500 - d), c.drawn) << c.size << " at " << c.distance;
}

// The pairs sit just either side of the limit: 32 for size 1, 128 for size 4 and 384 for size 12.
// Size 0 has no range at all, so even half a unit away is too far.
INSTANTIATE_TEST_SUITE_P(Cases, PlacedEffectCulling,
                         ::testing::Values(CullCase{1, 31.9f, true}, CullCase{1, 32.1f, false},
                                           CullCase{4, 127.5f, true}, CullCase{4, 128.5f, false},
                                           CullCase{12, 383, true}, CullCase{12, 385, false},
                                           CullCase{0, 0.5f, false}));

// The frustum test uses PlacedParticlesRadius as the effect's bounds, so no particle may leave
// that sphere around the base.
TEST(PlacedParticles, StayInsideTheirCullingSphereAndKeepTheirBudget) {
    for (int type : {kPlacedEffectFire, kPlacedEffectGeyser})
        for (float size : {0.5f, 1.5f, 6.0f}) {
            ParticleSystem s;
            const Vector3 base{300, 400, 20};
            StartParticleSystem(s, type, base, size);
            EXPECT_LE(s.particles.size(), 300u);
            const float radius = PlacedParticlesRadius(type, size);
            float highest = 0;
            for (int step = 0; step < 800; ++step) {
                // The last argument jumps from 1 to 4 on every seventh step, so the sphere has to
                // hold the particles under uneven steps as well.
                StepParticleSystem(s, base, size, float(step), step % 7 == 0 ? 4.0f : 1.0f);
                for (const Particle& q : s.particles) {
                    EXPECT_LE(Distance(q.p, base), radius) << type << " size " << size;
                    highest = std::max(highest, q.p.z - base.z);
                }
            }
            // The flames and the spout do rise well above the ground.
            EXPECT_GT(highest, size * (type == kPlacedEffectFire ? 1.0f : 4.0f));
            std::vector<SpriteVertex> sprites;
            BuildParticleSprites(s, CameraSpriteAxes({0, 1, 0}), size, sprites);
            // Each particle becomes one quad of four vertices.
            EXPECT_EQ(sprites.size(), s.particles.size() * 4);
        }
}

// 20 000 storms beside the viewer: a frame sets the one swarm up a bounded number of times
// (each set-up scatters thousands of butterflies) and runs a bounded number of fires, and says
// so once in the log.
class PlacedEffectsFrame : public GlFixture {};

TEST_F(PlacedEffectsFrame, ManySwarmsAndFiresInViewKeepTheFrameBounded) {
    TempDir dir;
    dir.Write("log.ini", "");
    InitLog();
    InitButterflies();
    // The fixture does not empty the global list, so the tests using it do that themselves before
    // adding effects.
    RemoveAllPlacedEffects();
    std::vector<PlacedEffect> many;
    // The positions repeat after 10 000 entries, so the second half lands on the cells of the
    // first. The fires take 50 x 20 cells starting at 300 and meet no storm.
    for (int i = 0; i < 20000; ++i)
        many.push_back({400 + i % 100, 400 + i / 100 % 100, kPlacedEffectStorm, 0, 0, 8, 0});
    for (int i = 0; i < 1000; ++i)
        many.push_back({300 + i % 50, 300 + i / 50, kPlacedEffectFire, 0, 0, 8, 0});
    AddPlacedEffectsInOrder(many);
    ASSERT_EQ(PlacedEffects().Count(), 11000) << "one effect per cell: 10 000 storms, 1000 fires";
    g_camera.x = 420, g_camera.y = 420, g_camera.z = 30;
    View view; // no planes: everything is in view
    view.x = 420, view.y = 420, view.z = 30;
    // The counter keeps running across tests, so the difference is what these three frames added.
    const uint32_t before = SwarmSetupCount();
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(DrawPlacedEffects(view));
    EXPECT_LE(SwarmSetupCount() - before, uint32_t(3 * kMaxSwarmRunsPerFrame));
    EXPECT_GE(SwarmSetupCount() - before, 1u) << "the swarm near the viewer still runs";
    const std::string log = dir.Read("demo.log");
    size_t lines = 0;
    // The search resumes one character after each hit and so counts all occurrences; three
    // overloaded frames must together leave a single one.
    for (size_t at = log.find("more in view than a frame runs"); at != std::string::npos;
         at = log.find("more in view than a frame runs", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    ReleasePlacedEffects();
    ReleaseButterflies();
}

// A fire and a storm in view set their state through the state bits: what the bits know is
// what GL has after them, so the passes after them set only what differs.
TEST_F(PlacedEffectsFrame, FiresAndStormsKeepTheStateBitsTrue) {
    InitButterflies();
    RemoveAllPlacedEffects();
    AddPlacedEffectsInOrder(
        {{500, 500, kPlacedEffectFire, 0, 0, 1, 0}, {510, 500, kPlacedEffectStorm, 0, 0, 4, 0}});
    View view; // no planes: in view
    view.x = 490, view.y = 500, view.z = 3;
    view.forward = {1, 0, 0};
    // Forgetting first makes the ApplyState below start from no remembered state, so the bits and
    // GL agree before the first draw.
    ForgetState();
    ApplyState(kStateDepthTest | kStateDepthWrite | kStateTexture0 | kStateCullFace);
    // The later frames begin with the state the previous draw left behind, so a mismatch carried
    // from one frame to the next shows up as well.
    for (int frame = 0; frame < 3; ++frame) {
        DrawPlacedEffects(view);
        EXPECT_EQ(StaleStateFields(), 0u) << "frame " << frame;
    }
    RemoveAllPlacedEffects();
    ReleasePlacedParticles();
    ReleaseButterflies();
}

// A fire seen the same size from every distance (a parallel projection along +x): towards the
// end of its range it gives up its pixels through the screen door instead of going in one
// frame.
TEST_F(PlacedEffectsFrame, AFireThinsOutOverTheLastPartOfItsRange) {
    // Draws one fire from the given distance and returns the sum of all colour bytes read back.
    // The orthographic projection keeps the fire's size on screen constant, so a lower sum comes
    // from thinning and not from perspective.
    auto light = [](float distance) {
        RemoveAllPlacedEffects();
        ReleasePlacedParticles(); // each run starts the same particles
        AddPlacedEffectsInOrder({{500, 500, kPlacedEffectFire, 0, 0, 1, 0}}); // range 32
        View view;                                                            // no planes: in view
        view.x = 500 - distance, view.y = 500, view.z = 3;
        view.forward = {1, 0, 0};
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -1, 7, 0.1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(view.x, view.y, view.z, 500, 500, 3, 0, 0, 1);
        DrawPlacedEffects(view);
        // Both matrices go back to identity so that the projection set here does not carry over
        // into later drawing.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        double sum = 0;
        for (uint8_t v : ReadPixels(0, 0, kWidth, kHeight)) sum += v;
        return sum;
    };
    const double full = light(20);
    ASSERT_GT(full, 1000.0) << "the fire shows";
    EXPECT_NEAR(light(27), full, 1e-6 * full) << "before the band: whole";
    // With a range of 32, distance 30 lies inside the thinning band and 31.9 just before its end.
    // The stipple drops whole pixels of differing brightness, so the share that remains is checked
    // within wide limits.
    const double half = light(30), end = light(31.9f);
    EXPECT_GT(half, 0.3 * full);
    EXPECT_LT(half, 0.7 * full);
    EXPECT_LT(end, 0.1 * full) << "all but gone just before the end of its range";
    // Stippling left on would punch the same holes into polygons drawn afterwards.
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
    RemoveAllPlacedEffects();
    ReleasePlacedParticles();
}

} // namespace
