// Posing and CPU skinning against hand-computed vertices, and the pose cache.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "external/anim/ModelData.h"
#include "external/anim/OrbAnim.h"
#include "support/TempDir.h"
#include "tests/anim/AnimTestFiles.h"

namespace {

// Poses small skeletons through rootBone, skins them with OrbModel::Calculate and compares the
// vertices with known positions. Load writes and loads the files, then gives the model a buffer of
// the size LoadModel returned; Calculate fills it and Vertices reads the same bytes. The order
// matters: load, attach the memory, pose, Calculate, then read. Later tests count poses and
// skinning passes instead, or check the members set by loading.
struct Loaded {
    OrbModel model;
    std::vector<unsigned char> memory;
    SkinnedVertex* Vertices() { return reinterpret_cast<SkinnedVertex*>(memory.data()); }
};

bool Load(const TestModel& m, Loaded* out) {
    WriteBytes("m.qgf", WriteTestQgf(m));
    WriteBytes("m.qaf", WriteTestQaf(m));
    int bytes = out->model.LoadModel("m.qgf", "m.qaf");
    if (bytes <= 0) return false;
    // Sized before SetVARPointer takes the address, since assign may move the storage; resizing
    // the vector later would leave the model with a stale pointer.
    out->memory.assign(size_t(bytes), 0);
    out->model.SetVARPointer(out->memory.data());
    return true;
}

// Fills channel 0 only; the braces zero everything else, channel 1 included.
AnimState State(float frame, float prevFrame, float blend) {
    AnimState s{};
    s.channel[0] = {frame, prevFrame, blend, 0, 0};
    return s;
}

void ExpectVertex(const SkinnedVertex& v, float x, float y, float z) {
    EXPECT_NEAR(v.pos[0], x, 1e-4f);
    EXPECT_NEAR(v.pos[1], y, 1e-4f);
    EXPECT_NEAR(v.pos[2], z, 1e-4f);
}

// Sine and cosine of 45 degrees, about 0.7071. As z and w of a quaternion, which holds the half
// angle, it makes a 90 degree turn about z.
const float kR = std::sqrt(0.5f);

struct ArmCase {
    const char* name;
    float frame, prevFrame, blend;
    // Expected vertices 1 and 2, and the normal of vertex 1 (only x and y are compared). At 45
    // degrees bone 1 alone would carry (1.5,0,0) to about (1.354,0.354,0); averaged with its rest
    // place that gives a shared vertex of about (1.427,0.177,0).
    float lower[3], shared[3], lowerNormal[3];
};

// Bone 1 pivots at (1,0,0): the lower vertex (2,0,0) swings about it, the half-and-half vertex
// (1.5,0,0) goes halfway between its rest place and bone 1's swing.
const ArmCase kArm[] = {
    {"rest", 0, 0, 0, {2, 0, 0}, {1.5f, 0, 0}, {0, 1, 0}},
    {"bent 90", 10, 10, 0, {1, 1, 0}, {1.25f, 0.25f, 0}, {-1, 0, 0}},
    {"bent 90 blended 50/50 with rest",
     10,
     0,
     0.5f,
     {1 + kR, kR, 0},
     {(1.5f + 1 + 0.5f * kR) * 0.5f, 0.5f * kR * 0.5f, 0},
     {-kR, kR, 0}},
    {"halfway frame",
     5,
     5,
     0,
     {1 + kR, kR, 0},
     {(1.5f + 1 + 0.5f * kR) * 0.5f, 0.5f * kR * 0.5f, 0},
     {-kR, kR, 0}},
    {"frame past the last is clamped", 99, 99, 0, {1, 1, 0}, {1.25f, 0.25f, 0}, {-1, 0, 0}},
};

TEST(SkinningTest, TwoBoneArmMatchesHandComputedVertices) {
    TempDir dir;
    for (const ArmCase& c : kArm) {
        SCOPED_TRACE(c.name);
        Loaded l;
        ASSERT_TRUE(Load(TwoBoneArm(), &l));
        l.model.rootBone->Pose(State(c.frame, c.prevFrame, c.blend), 1.0f);
        l.model.Calculate(0, nullptr, ORB_DECAL);
        SkinnedVertex* v = l.Vertices();
        ExpectVertex(v[0], 0.5f, 0, 0); // on the root, which does not move
        ExpectVertex(v[1], c.lower[0], c.lower[1], c.lower[2]);
        ExpectVertex(v[2], c.shared[0], c.shared[1], c.shared[2]);
        EXPECT_NEAR(v[1].normal[0], c.lowerNormal[0], 1e-4f);
        EXPECT_NEAR(v[1].normal[1], c.lowerNormal[1], 1e-4f);
    }
}

TEST(SkinningTest, TimeScaleTurnsTicksIntoFrames) {
    TempDir dir;
    TestModel arm = TwoBoneArm();
    arm.header[3] = 160;
    Loaded l;
    ASSERT_TRUE(Load(arm, &l));
    EXPECT_EQ(l.model.rootBone->header[3], 160);
    // The pose time is in ticks: 1600 / 160 is frame 10, the 90 degree bend.
    l.model.rootBone->PoseSimple(160.0f * 10);
    l.model.Calculate(0, nullptr, ORB_DECAL);
    ExpectVertex(l.Vertices()[1], 1, 1, 0);
    l.model.rootBone->PoseFirstTime();
    l.model.Calculate(0, nullptr, ORB_DECAL);
    ExpectVertex(l.Vertices()[1], 2, 0, 0);
}

TEST(SkinningTest, ChannelOneLayersItsChangeOverChannelZero) {
    TempDir dir;
    // Frames 20..30 turn bone 0 by 90 degrees about z while bone 1 rests; frame 10 bends bone 1.
    TestModel arm = TwoBoneArm();
    // Without a later last frame, the frames above 10 would be clamped to 10.
    arm.header[5] = 30;
    arm.tracks[0] = {{20, {0, 0, 0, 1}, {0, 0, 0}}, {30, {0, 0, kR, kR}, {0, 0, 0}}};
    // Straightens the elbow again by frame 20, so that channel 1 at frame 30 brings only the
    // shoulder turn.
    arm.tracks[1].push_back({20, {0, 0, 0, 1}, {1, 0, 0}});
    Loaded l;
    ASSERT_TRUE(Load(arm, &l));
    AnimState s = State(10, 10, 0);
    s.channel[1] = {30, 30, 0, 0, 0};
    l.model.rootBone->Pose(s, 1.0f);
    l.model.Calculate(0, nullptr, ORB_DECAL);
    // Bent elbow (channel 0) carried by the turned shoulder (channel 1): (1,1,0) turned 90 -> (-1,1,0).
    ExpectVertex(l.Vertices()[1], -1, 1, 0);
    // Vertex 0 hangs on the root alone, which channel 0 leaves at rest, so its move from (0.5,0,0)
    // comes from channel 1.
    ExpectVertex(l.Vertices()[0], 0, 0.5f, 0);
}

TEST(SkinningTest, SamePoseIsNotComputedOrSkinnedTwice) {
    TempDir dir;
    Loaded l;
    ASSERT_TRUE(Load(TwoBoneArm(), &l));
    OrbModelData& d = *l.model.data;
    AnimState s = State(10, 0, 0.5f);
    l.model.rootBone->Pose(s, 1.0f);
    l.model.Calculate(0, nullptr, ORB_DECAL);
    // Taken after the first pass, so the checks below count only the additional work.
    unsigned poses = d.poseVersion, skins = d.skinCalls;
    l.model.rootBone->Pose(s, 1.0f); // the reflection pass of the same creature
    l.model.Calculate(0, nullptr, ORB_DECAL);
    EXPECT_EQ(d.poseVersion, poses);
    EXPECT_EQ(d.skinCalls, skins);
    l.model.Calculate(0, nullptr, ORB_BUMP); // needs tangents it has not made yet
    EXPECT_EQ(d.skinCalls, skins + 1);
    s.channel[0].frame = 9;
    l.model.rootBone->Pose(s, 1.0f);
    l.model.Calculate(0, nullptr, ORB_DECAL);
    EXPECT_EQ(d.poseVersion, poses + 1);
    // One pass for the tangents and one for the new frame.
    EXPECT_EQ(d.skinCalls, skins + 2);
}

TEST(SkinningTest, ModelMembersAfterLoading) {
    TempDir dir;
    Loaded l;
    ASSERT_TRUE(Load(TwoBoneArm(), &l));
    EXPECT_EQ(l.model.numGeoms, 1);
    ASSERT_NE(l.model.geoms[0], nullptr);
    EXPECT_EQ(l.model.geoms[0]->numVertices, 3);
    EXPECT_EQ(l.model.geoms[0]->numFaces, 1);
    EXPECT_EQ(l.model.geoms[0]->numTexVertices, 0);
    EXPECT_STREQ(l.model.rootBone->name, "upper");
    EXPECT_EQ(l.model.rootBone->header[4], 0);
    EXPECT_EQ(l.model.rootBone->header[5], 10);
    EXPECT_NEAR(l.model.radius, 0.75f, 1e-5f); // box 0.5..2 on x
    EXPECT_NEAR(l.model.centerHeight, 0.0f, 1e-6f);
    // The buffer has the size LoadModel returned, so this checks that return value: one
    // SkinnedVertex for each of the 3 vertices.
    EXPECT_EQ(l.memory.size(), 3 * sizeof(SkinnedVertex));
}

} // namespace
