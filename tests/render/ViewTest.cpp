// The view record's matrices against the ones the GL matrix stack builds from the same calls:
// they must agree to the bit, or loading a view would move the picture.
#include <cstring>

#include "platform/gl/Gl.h"
#include "render/View.h"
#include "support/GlFixture.h"

namespace {

// Adds nothing to GlFixture. The expected matrices are read back from GL, so these tests need its
// context.
class ViewMatrices : public GlFixture {};

// `which` is the query name, such as GL_PROJECTION_MATRIX, not the matrix mode GL_PROJECTION.
void ReadStack(GLenum which, float m[16]) {
    glGetFloatv(which, m);
}

// Bit-for-bit, so that a 0.5-ulp drift in one entry is caught.
::testing::AssertionResult SameBits(const float a[16], const float b[16]) {
    for (int i = 0; i < 16; ++i) {
        // -0 and +0 draw the same.
        if (a[i] == 0.0f && b[i] == 0.0f) continue;
        // With zeros already passed over, this differs from == only for NaN: two NaNs with the
        // same bits count as equal.
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "entry " << i << ": " << a[i] << " vs " << b[i];
    }
    return ::testing::AssertionSuccess();
}

// One camera pose with its lens. The angles are in degrees, as glRotatef and gluPerspective take
// them; the far plane is 512 in every case.
struct PoseCase {
    const char* what;
    float x, y, z, yaw, pitch, roll;
    float fovY, aspect, zNear;
};

TEST_F(ViewMatrices, PerspectiveViewsMatchTheGlStack) {
    const PoseCase cases[] = {
        {"level, looking north", 512, 512, 40, 0, 0, 0, 71.25f, 1.3333334f, 0.2f},
        {"pitched down with roll", 312.7f, 655.1f, 88.3f, 213.4f, -31.7f, 12.5f, 71.25f, 1.3333334f, 0.37f},
        {"negative roll, steep", 10.25f, 1000.5f, 3.1f, -77.3f, 88.9f, -40.0f, 95.0f, 1.0f, 0.2f},
        {"under water wobble", 700, 100, 12, 359.9f, 5, 0, 73.6f, 1.2366f, 0.05f},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built first because its forward vector also aims gluLookAt below. The test therefore
        // checks the matrices made from that direction, not how yaw and pitch turn into it.
        const View v = MakePerspectiveView(c.x, c.y, c.z, c.yaw, c.pitch, c.roll, c.fovY, c.aspect, c.zNear,
                                           512.0f, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(c.fovY, c.aspect, c.zNear, 512.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // GL multiplies on the right, so a roll issued before the look-at turns the finished eye
        // space about its z axis. After the look-at it would turn the world instead.
        if (c.roll != 0.0f) glRotatef(c.roll, 0, 0, 1);
        gluLookAt(c.x, c.y, c.z, c.x + v.forward.x, c.y + v.forward.y, c.z + v.forward.z, 0, 0, 1);
        float projection[16], modelview[16];
        ReadStack(GL_PROJECTION_MATRIX, projection);
        ReadStack(GL_MODELVIEW_MATRIX, modelview);
        EXPECT_TRUE(SameBits(v.projection, projection));
        EXPECT_TRUE(SameBits(v.modelview, modelview));
    }
}

// The derived views' steps: axis rotations, translations, scaling and a full multiply, in the
// order the cube faces and the mirrored world use them.
TEST_F(ViewMatrices, DerivedStepsMatchTheGlStack) {
    float m[16];
    // Each step multiplies m on the right, as the GL calls below do with the current matrix. Both
    // lists need the same steps in the same order: matrix products do not commute, and rounding
    // carries from one step to the next.
    MatrixIdentity(m);
    MatrixLookAt(m, 100.5, 200.25, 30.125, 101.5, 200.0, 29.0, 0, 0, -1);
    MatrixTranslate(m, 100.5f, 200.25f, 30.125f);
    MatrixRotate(m, 90.0f, 0, 1, 0);
    MatrixRotate(m, 90.0f, 0, 0, 1);
    MatrixRotate(m, -33.3f, 1, 0, 0);
    MatrixTranslate(m, -100.5f, -200.25f, -30.125f);
    // Column by column, as GL stores it: 4, 5, 6 is the translation, and 0.01, -0.02, 0.003, 1.5
    // form the bottom row. With that row not 0, 0, 0, 1, a multiply that takes it for granted
    // fails here.
    const float flatten[16] = {0.9f, 0.1f, 0,    0.01f,  0.2f, 1.1f, 0, -0.02f,
                               0.3f, 0.7f, 0.5f, 0.003f, 4,    5,    6, 1.5f};
    MatrixMultiply(m, flatten);
    MatrixScale(m, 1, 1, -1);
    MatrixTranslate(m, 0, 0, -21.33f);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(100.5, 200.25, 30.125, 101.5, 200.0, 29.0, 0, 0, -1);
    glTranslatef(100.5f, 200.25f, 30.125f);
    glRotatef(90.0f, 0, 1, 0);
    glRotatef(90.0f, 0, 0, 1);
    glRotatef(-33.3f, 1, 0, 0);
    glTranslatef(-100.5f, -200.25f, -30.125f);
    glMultMatrixf(flatten);
    glScalef(1, 1, -1);
    glTranslatef(0, 0, -21.33f);
    float gl[16];
    ReadStack(GL_MODELVIEW_MATRIX, gl);
    EXPECT_TRUE(SameBits(m, gl));
}

TEST_F(ViewMatrices, LoadViewSetsTheViewportAndBothMatrices) {
    View v = MakePerspectiveView(50, 60, 70, 45, -10, 3, 80, 1.5, 0.5, 300, 32, 16);
    // The origin and size are four different values, so a swapped or ignored one shows up.
    v.viewport[0] = 8, v.viewport[1] = 4;
    LoadView(v);
    float projection[16], modelview[16];
    ReadStack(GL_PROJECTION_MATRIX, projection);
    ReadStack(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_TRUE(SameBits(v.projection, projection));
    EXPECT_TRUE(SameBits(v.modelview, modelview));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 8);
    EXPECT_EQ(viewport[1], 4);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

} // namespace
