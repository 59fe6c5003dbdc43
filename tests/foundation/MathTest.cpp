// Vector, matrix, quaternion and box math.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/Log.h"
#include "foundation/Math.h"

namespace {

// Absolute tolerance, meant for values around 1; tests with tiny or rougher results pass their
// own.
constexpr float kEps = 1e-5f;

void ExpectNear(const Vector3& got, const Vector3& want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

void ExpectNear(const Matrix44& got, const Matrix44& want, float eps = kEps) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(got[i], want[i], eps) << "element " << i;
}

// Rotation about one axis as GL's glRotatef builds it (column-major).
Matrix44 Rotation(int axis, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    Matrix44 m = Matrix44Identity();
    // The two axes that follow in cyclic order span the plane of the turn: for z (2) they are x
    // (0) and y (1), so m[1] = s and m[4] = -s. Element 4 * column + row is the addressing
    // throughout.
    int a = (axis + 1) % 3, b = (axis + 2) % 3;
    m[4 * a + a] = c;
    m[4 * a + b] = s;
    m[4 * b + a] = -s;
    m[4 * b + b] = c;
    return m;
}

TEST(MathTest, VectorBasics) {
    Vector3 a{1, 2, 3}, b{-4, 5, 0.5f};
    // The inputs are small binary fractions, so the sums are exact and plain equality holds: the
    // dot product is 7.5, the cross product (-14, -12.5, 13).
    EXPECT_EQ(Dot(a, b), -4 + 10 + 1.5f);
    EXPECT_EQ(Cross(a, b), (Vector3{2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4}));
    EXPECT_EQ(Cross(Vector3{1, 0, 0}, Vector3{0, 1, 0}), (Vector3{0, 0, 1})); // right-handed
    EXPECT_EQ(a - b + b, a);
    EXPECT_EQ(-a, (Vector3{-1, -2, -3}));
    EXPECT_EQ(a * b, (Vector3{-4, 10, 1.5f}));
    EXPECT_EQ(a / 2.0f, (Vector3{0.5f, 1, 1.5f}));
    Vector3 c = a;
    // Both change the vector in place, component by component: (1, 2, 3) becomes (2, 3, 4) and
    // then (4, 9, 16).
    c.Add(1, 1, 1);
    c.Multiply(2, 3, 4);
    EXPECT_EQ(c, (Vector3{4, 9, 16}));
    EXPECT_EQ(Length(Vector3{3, 4, 12}), 13.0f);
    EXPECT_EQ(Distance(Vector3{1, 1, 1}, Vector3{4, 5, 1}), 5.0f);
    EXPECT_TRUE((Vector3{3, 0, 0}) < (Vector3{0, 0, -4})); // ordering by length
}

// The two forms differ below the length limit: Normalize leaves the vector as it was, while
// Normalized returns a tiny vector with three equal components, so neither divides by zero.
TEST(MathTest, NormalizingNearZeroVectors) {
    const struct {
        Vector3 v;
        Vector3 inPlace;
        Vector3 copy;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1.19e-7f, 1.19e-7f, 1.19e-7f}},
        {{1e-8f, 0, 0}, {1e-8f, 0, 0}, {1.19e-7f, 1.19e-7f, 1.19e-7f}},
        {{0, -3, 4}, {0, -0.6f, 0.8f}, {0, -0.6f, 0.8f}},
    };
    for (const auto& c : cases) {
        Vector3 v = c.v;
        Normalize(v);
        // kEps would accept 1.19e-7 in place of 0, so the tolerance must be far smaller to tell
        // the two fallbacks apart.
        ExpectNear(v, c.inPlace, 1e-9f);
        ExpectNear(Normalized(c.v), c.copy, 1e-9f);
    }
}

TEST(MathTest, DistancesAndAngles) {
    Vector3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    // The line is endless, not a segment: x = 3 lies beyond the second point at x = 2, and the
    // distance is still the perpendicular 4.
    EXPECT_FLOAT_EQ(PointLineDistance({3, 4, 0}, o, {2, 0, 0}), 4.0f);
    // Two equal points give no direction; the answer is then 0, not the distance to the point.
    EXPECT_EQ(PointLineDistance({3, 4, 0}, x, x), 0.0f);
    // The distance has no sign. This point lies below the plane z = 0, and the next call swaps two
    // plane points, which turns the normal round; both results are positive.
    EXPECT_FLOAT_EQ(PointPlaneDistance({5, 5, -2}, o, x, y), 2.0f);
    EXPECT_FLOAT_EQ(PointPlaneDistance({5, 5, 7}, o, y, x), 7.0f);
    // Three points on one line have no normal, and the result must still be a finite number.
    EXPECT_TRUE(std::isfinite(PointPlaneDistance({1, 2, 3}, o, x, x * 2.0f)));
    EXPECT_FLOAT_EQ(AngleBetween(x, y), float(M_PI / 2));
    // The vertex is the first argument: from (1, 0, 0) the other two points lie along -x and +y, a
    // right angle. Taken at the origin it would be 45 degrees.
    EXPECT_FLOAT_EQ(AngleAtVertex(x, o, {1, 1, 0}), float(M_PI / 2));
    // parallel vectors whose normalised dot rounds above 1 still give 0, not NaN
    EXPECT_EQ(AngleBetween({0.74f, 2.4f, 1.9f}, {0.74f, 2.4f, 1.9f}), 0.0f);
    EXPECT_FLOAT_EQ(AngleBetween(x, -x), float(M_PI));
}

TEST(MathTest, OrthonormalizeGivesARightHandedFrame) {
    // The third vector goes in as zero and comes out as the cross product of the other two, so its
    // input does not matter here.
    Vector3 a{2, 0.3f, 0}, b{0.4f, 3, 0.1f}, c{0, 0, 0};
    Orthonormalize(a, b, c);
    EXPECT_NEAR(Length(a), 1, kEps);
    EXPECT_NEAR(Length(b), 1, kEps);
    EXPECT_NEAR(Dot(a, b), 0, kEps);
    EXPECT_NEAR(Dot(b, c), 0, kEps);
    ExpectNear(Cross(a, b), c);
}

TEST(MathTest, AngleWraps) {
    // The range is closed at both ends: 360 stays 360 and does not become 0. A negative expected
    // value marks an input for which only the range is checked. At 1e30 a float cannot register a
    // step of 360, so repeated subtraction would never end.
    const struct {
        float in, degrees;
    } deg[] = {{360, 360}, {-0.0001f, 359.9999f}, {720.5f, 0.5f}, {-30, 330}, {0, 0}, {1e30f, -1}};
    for (const auto& c : deg) {
        float w = WrapDegrees(c.in);
        if (c.degrees < 0) {
            EXPECT_TRUE(w >= 0 && w <= 360) << c.in; // huge angles end, somewhere in range
        } else {
            EXPECT_NEAR(w, c.degrees, 1e-3f) << c.in;
        }
    }
    EXPECT_FLOAT_EQ(WrapRadians(-1.0f), kTwoPi - 1.0f);
    EXPECT_EQ(WrapRadians(kTwoPi), kTwoPi);
    EXPECT_TRUE(std::isnan(WrapDegrees(INFINITY))); // ends instead of looping
    EXPECT_FLOAT_EQ(RadToDeg(DegToRad(90)), 90.0f);
    EXPECT_EQ(Sign(0), 1);
    EXPECT_EQ(Sign(-5), -1);
    EXPECT_EQ(Sign(7), 1);
}

// Both names fold by the one body; AngleDifference also refuses values from outside.
TEST(MathTest, AngleDifferencesFoldIntoHalfTurns) {
    // Console lines are dropped while there is no window, and the refused values below are checked
    // by their console line.
    ForceConsoleWindow(true);
    // The result is a - b brought into a half turn either way: 350 - 10 = 340 becomes -20, and
    // -170 - 180 = -350 becomes 10. Exactly 180 stays 180. For 1e7 the remainder after whole turns
    // is 280, which folds to -80.
    const struct {
        float a, b, d;
    } cases[] = {{180, 120, 60}, {10, 350, 20}, {350, 10, -20}, {-170, 180, 10}, {-170, 170, 20},
                 {180, 0, 180},  {720, 0, 0},   {5, 5, 0},      {1e7f, 0, -80},  {-900000, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(CompareAngels(c.a, c.b), c.d, 1e-3f) << c.a << " - " << c.b;
        EXPECT_NEAR(AngleDifference(c.a, c.b), c.d, 1e-3f) << c.a << " - " << c.b;
    }
    EXPECT_TRUE(std::isnan(CompareAngels(INFINITY, 0))); // ends instead of looping
    // AngleDifference answers 0 and reports these, where CompareAngels passes infinity on as NaN.
    // The value -900000 above is still accepted, so the limit on the negative side lies beyond it.
    const float refused[] = {-2000000.0f, std::nanf(""), INFINITY};
    for (float a : refused) {
        // Without this the report for the previous value could satisfy the check.
        ClearConsole();
        EXPECT_EQ(AngleDifference(a, 0), 0) << a;
        EXPECT_NE(std::strstr(ConsoleLine(0), "CompareAngels: invalid value"), nullptr) << a;
    }
}

TEST(MathTest, ClampSymmetric) {
    // Each row is value, limit, result; a value equal to the limit stays as it is.
    const float cases[][3] = {{5, 2, 2}, {-5, 2, -2}, {1.5f, 2, 1.5f}, {-2, 2, -2}};
    for (const auto& c : cases) {
        float v = c[0];
        ClampSymmetric(&v, c[1]);
        EXPECT_EQ(v, c[2]) << c[0];
    }
}

TEST(MathTest, MatrixProductsAndRigidInverse) {
    // Only rotations and a translation go in, because a rigid inverse does not hold for a matrix
    // with scale. The product is checked from both sides.
    Matrix44 m = Rotation(2, 0.7f) * Rotation(0, -0.3f);
    SetTranslation(m, {10, -20, 5});
    Matrix44 i = Matrix44Identity();
    EXPECT_EQ(m * i, m);
    EXPECT_EQ(i * m, m);
    ExpectNear(RigidInverse(m) * m, i);
    ExpectNear(m * RigidInverse(m), i);

    // Column-major: translation then rotation moves the point as GL would.
    Matrix44 t = i;
    SetTranslation(t, {1, 0, 0});
    Matrix44 tr = t;
    tr *= Rotation(2, float(M_PI / 2)); // translate(1,0,0) * rotateZ(90)
    ExpectNear(TransformPoint(tr, {1, 0, 0}), {1, 1, 0});
    // A vector is a direction, so the translation does not count: (0, 1, 0) instead of the point's
    // (1, 1, 0).
    ExpectNear(TransformVector(tr, {1, 0, 0}), {0, 1, 0});

    ExpectNear(GetTranslation(m), {10, -20, 5});
    AddTranslation(m, {1, 1, 1});
    ExpectNear(GetTranslation(m), {11, -19, 6});
    ExpectNear(GetAxis(Rotation(2, float(M_PI / 2)), 0), {0, 1, 0});
}

TEST(MathTest, MatrixElementwiseAndTransposes) {
    Matrix44 a;
    // Each element holds its own index, so a result shows where it came from: t[1] is 4 because it
    // was taken from a[4].
    for (int k = 0; k < 16; k++) a[k] = float(k);
    Matrix44 t = Transpose(a);
    EXPECT_EQ(t[1], 4.0f);
    EXPECT_EQ(t[12], 3.0f);
    EXPECT_EQ(Transpose(t), a);
    Matrix44 t3 = Transpose3x3(a);
    EXPECT_EQ(t3[1], 4.0f);
    EXPECT_EQ(t3[3], 3.0f);   // outside the 3x3 block: unchanged
    EXPECT_EQ(t3[12], 12.0f); // translation unchanged
    EXPECT_EQ((a + a)[5], 10.0f);
    EXPECT_EQ((a - a * 2.0f)[7], -7.0f);
    EXPECT_EQ((a / 2.0f)[3], 1.5f);
    EXPECT_EQ((-a)[15], -15.0f);
    // The axes fill the first three columns, so the second starts at element 4; the rest is as in
    // the identity.
    Matrix44 f = MatrixFromAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    EXPECT_EQ(f[4], 4.0f);
    EXPECT_EQ(f[15], 1.0f);
    EXPECT_EQ(f[12], 0.0f);
    SetAxis(f, 1, {0, 0, 1});
    ExpectNear(GetAxis(f, 1), {0, 0, 1});
}

TEST(MathTest, QuaternionMatrixLayoutAndRoundTrip) {
    // A quarter turn about z, written out in the element layout the renderer expects.
    float h = std::sqrt(0.5f);
    // The components are x, y, z, w and hold the half angle: sin 45 = cos 45 = h. Element 1 is -1
    // here, while Rotation(2, 90 degrees) has +1 there, so the two layouts need a Transpose
    // between them.
    Matrix44 m = QuaternionToMatrix({0, 0, h, h});
    ExpectNear(m, {{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});

    const struct {
        float yaw, pitch, roll;
    } angles[] = {{0, 0, 0},     {0.5f, 0, 0},       {0, 1.2f, 0},
                  {0, 0, -2.5f}, {3.0f, 0.4f, 1.0f}, {-3.1f, 1.5f, 3.1f}};
    for (const auto& a : angles) {
        Quaternion q = QuaternionFromEuler(a.yaw, a.pitch, a.roll);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, kEps);
        // Yaw about z, then pitch about y, then roll about x: Rz * Ry * Rx; the layout above
        // is the transpose of the column-major rotation.
        Matrix44 want = Transpose(Rotation(2, a.yaw) * Rotation(1, a.pitch) * Rotation(0, a.roll));
        ExpectNear(QuaternionToMatrix(q), want);
        Quaternion back = QuaternionFromMatrix(QuaternionToMatrix(q));
        EXPECT_GE(back.w, 0);
        // q and -q are the same rotation, and QuaternionFromMatrix returns the one with w >= 0.
        // The expected values are flipped to match when q has a negative w.
        float sign = q.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x, q.x * sign, 1e-4f);
        EXPECT_NEAR(back.y, q.y * sign, 1e-4f);
        EXPECT_NEAR(back.z, q.z * sign, 1e-4f);
        EXPECT_NEAR(back.w, q.w * sign, 1e-4f);
    }
}

TEST(MathTest, SlerpTakesTheShortWayAndStaysFiniteForNearlyEqualInputs) {
    Quaternion a = QuaternionFromEuler(0, 0, 0);
    Quaternion b = QuaternionFromEuler(float(M_PI / 2), 0, 0);
    Quaternion mid = Slerp(a, b, 0.5f);
    Quaternion want = QuaternionFromEuler(float(M_PI / 4), 0, 0);
    EXPECT_NEAR(mid.z, want.z, kEps);
    EXPECT_NEAR(mid.w, want.w, kEps);

    Quaternion negB = b * -1.0f; // same rotation: the result must not go the long way round
    // The result must also carry the sign of the first input: want itself, not its negative.
    Quaternion viaNeg = Slerp(a, negB, 0.5f);
    EXPECT_NEAR(viaNeg.z, want.z, kEps);
    EXPECT_NEAR(viaNeg.w, want.w, kEps);

    // The inputs are so close that dividing by the sine of the angle between them would be
    // unstable; the expected result is the plain linear blend, 0.75 and 0.25.
    Quaternion c = QuaternionFromEuler(1e-4f, 0, 0);
    Quaternion lin = Slerp(a, c, 0.25f);
    EXPECT_FLOAT_EQ(lin.z, 0.75f * a.z + 0.25f * c.z);
    EXPECT_FLOAT_EQ(lin.w, 0.75f * a.w + 0.25f * c.w);
    Quaternion same = Slerp(a, a, 0.3f);
    EXPECT_TRUE(std::isfinite(same.w));
    EXPECT_FLOAT_EQ(same.w, 1.0f);
}

TEST(MathTest, BoundingBoxes) {
    // The extents are x -1 to 4, y -2 to 5 and z 0 to 3, so the sides are 5, 7 and 3, and the
    // radius is half the diagonal.
    const Vector3 pts[] = {{1, 2, 3}, {-1, 5, 0}, {4, -2, 1}};
    BoundingBox b = BoundingBoxFromPoints(pts, 3);
    EXPECT_EQ(b.minX, -1);
    EXPECT_EQ(b.maxY, 5);
    EXPECT_EQ(b.maxZ, 3);
    EXPECT_FLOAT_EQ(b.radius, 0.5f * Length(Vector3{5, 7, 3}));
    // Every face moves out by 1, so each side grows by 2, and the radius must follow the new
    // sides.
    GrowBox(b, 1);
    EXPECT_EQ(b.minX, -2);
    EXPECT_FLOAT_EQ(b.radius, 0.5f * Length(Vector3{7, 9, 5}));
    EXPECT_EQ(BoundingBoxFromPoints(pts, 0).radius, 0.0f);

    BoundingBox unit;
    SetBounds(unit, {0, 0, 0}, {2, 2, 2});
    // A point on a face is not inside, although boxes that merely touch do overlap, as checked
    // below.
    const struct {
        Vector3 p;
        bool inside;
    } points[] = {{{1, 1, 1}, true}, {{0, 1, 1}, false}, {{1, 2, 1}, false}, {{1, 1, 2.1f}, false}};
    for (const auto& c : points) EXPECT_EQ(BoxContains(unit, c.p), c.inside);

    BoundingBox other;
    SetBounds(other, {2, 1, 1}, {3, 3, 3});
    EXPECT_TRUE(BoxesOverlap(unit, other)); // touching counts
    SetBounds(other, {1, 1, 2.5f}, {3, 3, 3});
    EXPECT_FALSE(BoxesOverlap(unit, other));

    // Each bit of the octant number picks the upper half on one axis: 1 for x, 2 for y, 4 for z.
    // Octant 5 therefore starts at (1, 0, 1).
    for (int o = 0; o < 8; o++) {
        BoundingBox q = BoxOctant(unit, o);
        EXPECT_EQ(q.minX, o & 1 ? 1 : 0) << o;
        EXPECT_EQ(q.minY, o & 2 ? 1 : 0) << o;
        EXPECT_EQ(q.minZ, o & 4 ? 1 : 0) << o;
        EXPECT_EQ(q.maxX - q.minX, 1) << o;
        EXPECT_FLOAT_EQ(q.radius, std::sqrt(0.75f));
    }
}

TEST(MatrixTest, GeneralInverseOfAModelMatrixAndASingularOne) {
    float m[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1}; // rotate 90 about z, scale 2, move
    double inv[16];
    ASSERT_TRUE(InvertMatrix(m, inv));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            // Element (r, c) of m * inv, with both stored by columns; it must be 1 on the diagonal
            // and 0 elsewhere.
            for (int k = 0; k < 4; ++k) sum += double(m[k * 4 + r]) * inv[c * 4 + k];
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-9);
        }
    float singular[16] = {};
    EXPECT_FALSE(InvertMatrix(singular, inv));
}

} // namespace
