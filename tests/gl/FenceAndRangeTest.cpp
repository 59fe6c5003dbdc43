// Fences and the vertex array range validity, as their extensions define them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gl/GlEmulation.h"
#include "support/GlFixture.h"

namespace {

class FenceTest : public GlFixture {};

TEST_F(FenceTest, NameIsAFenceOnlyOnceSet) {
    // Follows one name through its life: generated, refused while unset, set, finished, deleted.
    // glGetError also clears the error, so each check sees just the call before it.
    GLuint f = 0;
    glGenFencesNV(1, &f);
    ASSERT_NE(f, 0u);
    EXPECT_FALSE(glIsFenceNV(f));
    // Testing or finishing a name that is not yet a fence is an error, and the test says TRUE.
    EXPECT_TRUE(glTestFenceNV(f));
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
    glFinishFenceNV(f);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));

    // A bad condition must fail without side effects: the name still may not count as a fence
    // afterwards.
    glSetFenceNV(f, GL_NONE);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
    EXPECT_FALSE(glIsFenceNV(f));

    DrawFullQuad();
    glSetFenceNV(f, GL_ALL_COMPLETED_NV);
    EXPECT_TRUE(glIsFenceNV(f));
    // Finishing waits for completion, so the test that follows must say TRUE whatever the speed of
    // the driver.
    glFinishFenceNV(f);
    EXPECT_TRUE(glTestFenceNV(f));
    GLint status = 0, condition = 0;
    glGetFenceivNV(f, GL_FENCE_STATUS_NV, &status);
    glGetFenceivNV(f, GL_FENCE_CONDITION_NV, &condition);
    EXPECT_EQ(status, GL_TRUE);
    EXPECT_EQ(condition, GL_ALL_COMPLETED_NV);

    glDeleteFencesNV(1, &f);
    EXPECT_FALSE(glIsFenceNV(f));
    GLuint two[2] = {};
    glGenFencesNV(2, two);
    EXPECT_NE(two[0], two[1]);
    // A call that raises a GL error has no other effect, so the array still holds the two names
    // deleted below.
    glGenFencesNV(-1, two);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
    glDeleteFencesNV(2, two);
}

// --- vertex array range ----------------------------------------------------------------------
struct RangeCase {
    // The first row of the table is valid, and each later row changes one input of it, so a
    // failure points at a single rule.
    const char* name;
    bool enableRange;
    bool enableVertexArray;
    // Also applied to the vertex pointer. An offset of 4 breaks the alignment rule and nothing
    // else.
    size_t pointerOffset; // from the allocation start
    GLsizei stride;
    GLenum type;
    bool straddle; // range reaching past the allocation
    bool edgeFlags;
    bool valid;
};

const RangeCase kRangeCases[] = {
    {"Valid", true, true, 0, 52, GL_FLOAT, false, false, true},
    {"RangeNotEnabled", false, true, 0, 52, GL_FLOAT, false, false, false},
    {"VertexArrayOff", true, false, 0, 52, GL_FLOAT, false, false, false},
    {"Unaligned", true, true, 4, 52, GL_FLOAT, false, false, false},
    {"StrideTooLarge", true, true, 0, 256, GL_FLOAT, false, false, false},
    {"IntegerType", true, true, 0, 52, GL_INT, false, false, false},
    {"MixedMemory", true, true, 0, 52, GL_FLOAT, true, false, false},
    {"EdgeFlagArray", true, true, 0, 52, GL_FLOAT, false, true, false},
};

class RangeValidityTest : public GlFixture, public ::testing::WithParamInterface<RangeCase> {};
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(RangeValidityTest, FollowsTheRules) {
    const RangeCase& c = GetParam();
    // Room for 64 vertices of 52 bytes, 3328 bytes in all.
    const GLsizei size = 52 * 64;
    char* memory = static_cast<char*>(wglAllocateMemoryNV(size, 0, 0, 1.0f));
    ASSERT_NE(memory, nullptr);
    char* start = memory + c.pointerOffset;
    // The length shrinks with the offset, 3328 - 4 = 3324, so the unaligned range still ends
    // inside the allocation. The straddling case doubles the length to 6656 to run past it.
    glVertexArrayRangeNV(c.straddle ? size * 2 : size - GLsizei(c.pointerOffset), start);
    if (c.enableRange) glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    if (c.enableVertexArray) glEnableClientState(GL_VERTEX_ARRAY);
    if (c.edgeFlags) glEnableClientState(GL_EDGE_FLAG_ARRAY);
    glVertexPointer(3, c.type, c.stride, start);

    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_VERTEX_ARRAY_RANGE_VALID_NV, &valid);
    EXPECT_EQ(valid == GL_TRUE, c.valid);
    // Enabled and valid are separate answers: a range that breaks a rule stays enabled.
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV) == GL_TRUE, c.enableRange);

    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    // The range is dropped before the memory is freed, so GL keeps no pointer into freed memory.
    glVertexArrayRangeNV(0, nullptr);
    wglFreeMemoryNV(memory);
}
INSTANTIATE_TEST_SUITE_P(Rules, RangeValidityTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Shares the parameterised fixture but runs without a parameter, so GetParam() must not be called
// here.
TEST_F(RangeValidityTest, AllocationRefusesBadRequests) {
    EXPECT_EQ(wglAllocateMemoryNV(0, 0, 0, 1.0f), nullptr);
    EXPECT_EQ(wglAllocateMemoryNV(-5, 0, 0, 1.0f), nullptr);
    // Priority runs from 0 to 1, so 1.5 is out of range although the size is fine.
    EXPECT_EQ(wglAllocateMemoryNV(64, 0, 0, 1.5f), nullptr);
    void* agp = wglAllocateMemoryNV(64, 0, 0, 0.5f);
    ASSERT_NE(agp, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(agp) % 32, 0u);
    wglFreeMemoryNV(agp);
}

TEST_F(RangeValidityTest, DrawsFromRangeMemory) {
    // A triangle strip read from range memory covers the window in the vertex colour.
    float* v = static_cast<float*>(wglAllocateMemoryNV(4 * 6 * sizeof(float), 0, 0, 1.0f));
    ASSERT_NE(v, nullptr);
    // Each vertex is three position floats followed by three colour floats: a stride of 24 bytes,
    // with the colours starting at v + 3. The order is that of a strip, bottom pair first, then
    // top pair.
    const float quad[4][6] = {
        {-1, -1, 0, 0, 1, 0}, {1, -1, 0, 0, 1, 0}, {-1, 1, 0, 0, 1, 0}, {1, 1, 0, 0, 1, 0}};
    memcpy(v, quad, sizeof(quad));
    glVertexArrayRangeNV(GLsizei(sizeof(quad)), v);
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 24, v);
    glColorPointer(3, GL_FLOAT, 24, v + 3);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The tolerance can be 0 because the four vertices share one colour made of zeros and a one,
    // which bytes hold exactly.
    EXPECT_TRUE(ColourNear(ReadPixel(10, 50), Rgba8{0, 255, 0, 255}, 0));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glVertexArrayRangeNV(0, nullptr);
    wglFreeMemoryNV(v);
}

} // namespace
