// Bad skinned models and animations: refused or repaired with a console line, never read out of bounds.
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "external/anim/ModelData.h"
#include "external/anim/OrbAnim.h"
#include "support/TempDir.h"
#include "tests/anim/AnimTestFiles.h"

namespace {

// Feeds damaged model and animation files to OrbModel::LoadModel and checks the result together
// with the console line that explains it. Every row of kFaults starts from a fresh two-bone arm,
// is edited before writing or patched as bytes afterwards, and then goes through the same load.
// Console output arrives through Capture in s_lines, which Said searches, so the list is cleared
// before each load; otherwise a line from an earlier row could satisfy a later one.
std::vector<std::string> s_lines;

void Capture(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // A message is cut at 511 characters but still terminated, so Said cannot match text beyond
    // that point.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    s_lines.push_back(line);
}

bool Said(const std::string& text) {
    for (const std::string& l : s_lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

struct FaultCase {
    const char* name;
    // Null when the row only patches bytes. It runs before the files are written, so the writers
    // lay out the bad value themselves.
    std::function<void(TestModel&)> edit;
    std::function<void(std::vector<uint8_t>& qgf, std::vector<uint8_t>& qaf)> corrupt; // may be null
    // True means the fault is repaired with a Warning and the model loads; false means an Error
    // and no model.
    bool loads;
    const char* line;
};

const FaultCase kFaults[] = {
    {"bone index outside the skeleton is dropped",
     [](TestModel& m) {
         // Vertex 2 takes half its weight from bone 7 of a two-bone skeleton. Dropping that leaves
         // 0.5 on bone 0, which has to become 1 to pass the sum check below.
         m.skin[2] = {{0, 7, 0, 0}, {0.5f, 0.5f, 0, 0}};
     },
     nullptr, true, "Warning: m.qgf: bone weights outside the skeleton dropped"},
    {"weights summing to 2 are rescaled", [](TestModel& m) { m.skin[0].weight[0] = 2; }, nullptr, true,
     "Warning: m.qgf: bone weights not summing to 1 rescaled"},
    {"cycle in the hierarchy",
     [](TestModel& m) {
         // The new bones take indices 2 and 3 and name each other as parent, so neither ever
         // reaches the root.
         m.bones.push_back({"c", 3, {0, 0, 0, 1}, {0, 0, 0}});
         m.bones.push_back({"d", 2, {0, 0, 0, 1}, {0, 0, 0}});
         m.tracks.resize(4);
     },
     nullptr, false, "Error: m.qgf: bone hierarchy has a cycle through bone 2"},
    {"parent outside the skeleton", [](TestModel& m) { m.bones[1].parent = 5; }, nullptr, false,
     "Error: m.qgf: bone 1 has parent 5 outside the skeleton"},
    {"two roots", [](TestModel& m) { m.bones[1].parent = -1; }, nullptr, false,
     "Error: m.qgf: bones 0 and 1 are both roots"},
    {"face index past the vertices", [](TestModel& m) { m.faces[2] = 3; }, nullptr, false,
     "Error: m.qgf: geometry 0 has face indices outside its arrays"},
    {"skin count differs from the geometry", [](TestModel& m) { m.skinVertexCount = 2; }, nullptr, false,
     "Error: m.qgf: skin has 2 vertices, its geometry 3"},
    {"vertex count past the end of the file", nullptr,
     [](std::vector<uint8_t>& g, std::vector<uint8_t>&) {
         // Patched in the finished file, at offsets 36 and 37, so this depends on the layout
         // WriteTestQgf produces and has to follow any change to it.
         g[20 + 16] = 0xFF;
         g[20 + 17] = 0xFF;
     },
     false, "Error: m.qgf: geometry 0 runs past the end of the file"},
    {"chunk table past the end", nullptr,
     [](std::vector<uint8_t>& g, std::vector<uint8_t>&) { g[19] = 0x7F; }, false,
     "Error: m.qgf: bad chunk table"},
    {"first frame after the last", [](TestModel& m) { m.header[4] = 11; }, nullptr, false,
     "Error: m.qaf: first frame 11 after last frame 10"},
    {"key count past the end of the file", nullptr,
     [](std::vector<uint8_t>&, std::vector<uint8_t>& a) { a[28 + 4 + 32] = 0x40; }, false,
     "Error: m.qaf: keys of bone 1 run past the end of the file"},
    {"animation for another skeleton", [](TestModel& m) { m.header[1] = 3; }, nullptr, false,
     "Error: m.qaf: 3 bones, the skeleton has 2"},
    {"keys out of order", [](TestModel& m) { m.tracks[1][1].frame = 0; }, nullptr, false,
     "Error: m.qaf: keys of bone 1 not in increasing frame order"},
    {"key total differs from the header", [](TestModel& m) { m.header[2] = 9; }, nullptr, false,
     "Error: m.qaf: 3 keys, the header says 9"},
    {"zero time scale", [](TestModel& m) { m.header[3] = -4; }, nullptr, true,
     "Warning: m.qaf: time scale -4 taken as 1"},
    {"not an animation", nullptr, [](std::vector<uint8_t>&, std::vector<uint8_t>& a) { a[0] = 'X'; }, false,
     "Error: m.qaf: not an animation file"},
};

TEST(LoadFaultsTest, BadInputIsRefusedOrRepairedWithALine) {
    TempDir dir;
    InitOrbAnimationSubsystem(Capture, false, false, nullptr, nullptr, nullptr);
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        s_lines.clear();
        TestModel m = TwoBoneArm();
        if (c.edit) c.edit(m);
        std::vector<uint8_t> qgf = WriteTestQgf(m), qaf = WriteTestQaf(m);
        if (c.corrupt) c.corrupt(qgf, qaf);
        WriteBytes("m.qgf", qgf);
        WriteBytes("m.qaf", qaf);
        OrbModel model;
        int bytes = model.LoadModel("m.qgf", "m.qaf");
        EXPECT_EQ(bytes > 0, c.loads);
        EXPECT_TRUE(Said(c.line)) << (s_lines.empty() ? "(no line)" : s_lines.back());
        if (c.loads) {
            // Repaired weights still sum to 1 and name real bones.
            const OrbModelData& d = *model.data;
            for (int v = 0; v < d.vertexCount; ++v) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) {
                    sum += d.boneWeight[size_t(v * 4 + k)];
                    // Checked for all four slots, those of zero weight included, so a dropped
                    // influence may not leave its old index 7 behind.
                    EXPECT_LT(d.boneIndex[size_t(v * 4 + k)], d.file.bones.size());
                }
                EXPECT_NEAR(sum, 1.0f, 1e-5f);
            }
        } else {
            // Covers rows with a fault in the qaf alone too: a valid skeleton must not stay behind
            // once its animation is refused.
            EXPECT_EQ(model.rootBone, nullptr);
        }
    }
    InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
}

TEST(LoadFaultsTest, MissingFilesFail) {
    TempDir dir;
    InitOrbAnimationSubsystem(Capture, false, false, nullptr, nullptr, nullptr);
    s_lines.clear();
    OrbModel model;
    EXPECT_LE(model.LoadModel("none.qgf", "none.qaf"), 0);
    EXPECT_TRUE(Said("Error: cannot read model none.qgf"));
    // Drawing after a failed load has to report 0 triangles.
    EXPECT_EQ(model.Draw(ORB_DECAL, -1), 0);
    InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
}

} // namespace
