// The water and bump setups (texture shaders with combiners or the texture environment) and
// fog under combiners, pixel by pixel against the extensions' equations.
#include <cmath>
#include <string>

#include "platform/gl/GlEmulation.h"
#include "tests/gl/NvReference.h"

namespace {

struct Vec3 {
    float x, y, z;
};
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Base of the setups below. It gathers the textures a test creates and puts the shader, combiner
// and fog state back after each test, so a setup may set what it needs and leave it.
class ShaderSetupTest : public GlFixture {
  protected:
    void TearDown() override {
        // Counting down leaves unit 0 active at the end. The operation, mapping and environment
        // mode are kept per unit, so they are reset in the loop.
        for (int u = 3; u >= 0; --u) {
            glActiveTexture(GL_TEXTURE0 + GLenum(u));
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_UNSIGNED_IDENTITY_NV);
            glDisable(GL_TEXTURE_2D);
        }
        glDisable(GL_TEXTURE_SHADER_NV);
        glDisable(GL_REGISTER_COMBINERS_NV);
        glDisable(GL_FOG);
        RefStage plain;
        // Setups here edit just the first general combiner and the final one, so these two are put
        // back.
        ApplyStage(GL_COMBINER0_NV, plain);
        ApplyFinal(RefFinal{});
        if (!textures_.empty()) glDeleteTextures(GLsizei(textures_.size()), textures_.data());
        GlFixture::TearDown();
    }
    // Hands the name back unchanged so that creating and registering fit in one expression.
    GLuint Keep(GLuint t) {
        textures_.push_back(t);
        return t;
    }
    void Unit(int u) { glActiveTexture(GL_TEXTURE0 + GLenum(u)); }
    // Works on the active unit. A plain 2D lookup with the default argument skips the second call,
    // because unit 0 has no earlier unit to name as its input and GL would refuse it.
    void Op(GLenum op, GLenum previous = GL_TEXTURE0) {
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(op));
        if (previous != GL_TEXTURE0 || op != GL_TEXTURE_2D)
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GLint(previous));
    }
    // Two-channel texture of one texel in an emulated format.
    GLuint TwoChannel(GLenum internal, GLenum format, GLenum type, const void* texel) {
        // MakeTexture2D supplies the binding, filters and wrap modes; its white texel is then
        // replaced by an image in the emulated format.
        GLuint t = Keep(MakeTexture2D(1, 1, kWhite));
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), 1, 1, 0, format, type, texel);
        return t;
    }
    // Quad whose texture coordinates on units 1..3 are constant (per unit).
    void DrawWithCoords(const float (*coords)[4], int units) {
        // Unit 0 runs from 0 to 1 across the window, and positions follow as 2 * c - 1. The other
        // units get the same value at all four corners, so interpolation leaves it constant. units
        // is an exclusive bound: 3 feeds units 1 and 2, and coords[0] goes unread.
        static const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_QUADS);
        for (const auto& c : corners) {
            glMultiTexCoord2f(GL_TEXTURE0, c[0], c[1]);
            for (int u = 1; u < units; ++u)
                glMultiTexCoord4f(GL_TEXTURE0 + GLenum(u), coords[u][0], coords[u][1], coords[u][2],
                                  coords[u][3]);
            // The vertex call comes last because it takes the texture coordinates current at that
            // moment.
            glVertex2f(c[0] * 2 - 1, c[1] * 2 - 1);
        }
        glEnd();
    }
    static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
    std::vector<GLuint> textures_;
};

// A 4x4 reflection image and the lookup used by the offset texture cases.
void ReflectionTexel(int i, int j, uint8_t* out) {
    // Red changes by 60 per column and green by 60 per row, so a lookup one texel off cannot pass
    // the tolerance of 2. The largest value is blue, (3 * 4 + 3) * 15 = 225, and still fits a
    // byte.
    out[0] = uint8_t(i * 60 + 10);
    out[1] = uint8_t(j * 60 + 20);
    out[2] = uint8_t((i * 4 + j) * 15);
    out[3] = 255;
}

struct OffsetCase {
    const char* name;
    // Elements 0 and 2 act on s, 1 and 3 on t: s moves by m0 * ds + m2 * dt and t by m1 * ds + m3
    // * dt.
    float matrix[4];
    bool rippling; // off: plain TEXTURE_2D lookup
};

const OffsetCase kOffsetCases[] = {
    {"ProgramMatrix", {0.01f, 0, 0, 0.01f}, true},
    {"LargeMatrix", {0.25f, 0.125f, -0.1f, 0.3f}, true},
    {"RipplingOff", {0.25f, 0, 0, 0.25f}, false},
};

class WaterReflectionTest : public ShaderSetupTest, public ::testing::WithParamInterface<OffsetCase> {};
void PrintTo(const OffsetCase& c, std::ostream* os) {
    *os << c.name;
}

// Unit 0 holds a single offset pair, unit 1 the image it shifts, and the combiners show unit 1
// unchanged. The expectation repeats the lookup for the centre of each pixel.
TEST_P(WaterReflectionTest, OffsetLookupMatchesEquation) {
    const OffsetCase& c = GetParam();
    // Signed bytes map through 127, so this pair is about +0.504 and -0.504. Opposite signs reveal
    // a swap of ds and dt.
    const int8_t dsdt[2] = {64, -64};
    uint8_t image[4 * 4 * 4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) ReflectionTexel(i, j, &image[(j * 4 + i) * 4]);

    glEnable(GL_TEXTURE_SHADER_NV);
    Unit(0);
    TwoChannel(GL_DSDT_NV, GL_DSDT_NV, GL_BYTE, dsdt);
    Op(GL_TEXTURE_2D);
    Unit(1);
    Keep(MakeTexture2D(4, 4, image));
    Op(c.rippling ? GL_OFFSET_TEXTURE_2D_NV : GL_TEXTURE_2D, GL_TEXTURE0);
    // Also set when rippling is off, where the plain lookup must ignore it.
    glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, c.matrix);
    Unit(2);
    Op(GL_NONE);
    Unit(3);
    Op(GL_NONE);
    Unit(0);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_REGISTER_COMBINERS_NV);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    // With A, B and C at zero the final combiner passes D, the texel of unit 1.
    glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    DrawFullQuad(2);

    float ds = 64 / 127.0f, dt = -64 / 127.0f;
    EXPECT_TRUE(AllPixelsMatch([&](int x, int y) {
        float s = (x + 0.5f) / kWidth, t = (y + 0.5f) / kHeight;
        if (c.rippling) {
            // LargeMatrix moves s by 0.25 * 0.504 + 0.1 * 0.504 = 0.176 and t by 0.125 * 0.504 -
            // 0.3 * 0.504 = -0.088.
            s += c.matrix[0] * ds + c.matrix[2] * dt;
            t += c.matrix[1] * ds + c.matrix[3] * dt;
        }
        // The clamp matches CLAMP_TO_EDGE with nearest filtering: s = 1.126 gives floor(4.5) = 4,
        // which is held at column 3.
        int i = std::clamp(int(std::floor(s * 4)), 0, 3), j = std::clamp(int(std::floor(t * 4)), 0, 3);
        uint8_t texel[4];
        ReflectionTexel(i, j, texel);
        // Alpha: the default general combiner leaves the primary alpha in spare0.
        return Rgba8{texel[0], texel[1], texel[2], 255};
    })) << GlEmulationLastShaderSource();
}
INSTANTIATE_TEST_SUITE_P(Setups, WaterReflectionTest, ::testing::ValuesIn(kOffsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- bump shaders: N.L and N.H lookup, with the texture environment or the decal combiners --
enum class NormalFormat { SignedHilo, Hilo, RgbaIdentity, RgbaExpand };

// The format decides how unit 0's texel becomes a normal. decalCombiners replaces the texture
// environment by a combiner setup over the same lookup.
struct BumpCase {
    const char* name;
    NormalFormat format;
    bool decalCombiners;
};

const BumpCase kBumpCases[] = {
    {"SignedHilo", NormalFormat::SignedHilo, false},
    {"UnsignedHilo", NormalFormat::Hilo, false},
    {"RgbaIdentity", NormalFormat::RgbaIdentity, false},
    {"RgbaExpandNormal", NormalFormat::RgbaExpand, false},
    {"SignedHiloWithDecalCombiners", NormalFormat::SignedHilo, true},
};

class BumpShaderTest : public ShaderSetupTest, public ::testing::WithParamInterface<BumpCase> {};
void PrintTo(const BumpCase& c, std::ostream* os) {
    *os << c.name;
}

// A step of 16 per column in red and per row in green tells neighbouring texels apart. Alpha falls
// from 255 to 255 - 60 - 120 = 75, so it never wraps.
void LookupTexel(int i, int j, uint8_t* out) {
    out[0] = uint8_t(i * 16);
    out[1] = uint8_t(j * 16);
    out[2] = uint8_t((i + j) * 8);
    out[3] = uint8_t(255 - i * 4 - j * 8);
}

// Unit 0 gives the normal, unit 1 its dot product with l, and unit 2 its dot product with h
// followed by a lookup at the pair. The same two products are worked out here to find the expected
// texel.
TEST_P(BumpShaderTest, DotProductLookupMatchesEquation) {
    const BumpCase& c = GetParam();
    // These are the components 0.3 and -0.2 on the signed scale of 32767. The unsigned pair below
    // is 0.3 and 0.2 on the scale of 65535.
    const int16_t signedHilo[2] = {9830, -6554};
    const uint16_t hilo[2] = {19661, 13107};
    const uint8_t rgba[4] = {153, 77, 230, 255};
    Vec3 n{};
    glEnable(GL_TEXTURE_SHADER_NV);
    Unit(0);
    switch (c.format) {
    case NormalFormat::SignedHilo:
        TwoChannel(GL_SIGNED_HILO_NV, GL_HILO_NV, GL_SHORT, signedHilo);
        n = {9830 / 32767.0f, -6554 / 32767.0f, 0};
        // A signed HILO texel stores two components and the third is derived to make a unit
        // vector: sqrt(1 - 0.09 - 0.04) = 0.93. The max keeps rounding from producing the root of
        // a negative number.
        n.z = std::sqrt(std::max(0.0f, 1 - n.x * n.x - n.y * n.y));
        break;
    case NormalFormat::Hilo:
        TwoChannel(GL_HILO_NV, GL_HILO_NV, GL_UNSIGNED_SHORT, hilo);
        // The unsigned form has a fixed third component of 1.
        n = {19661 / 65535.0f, 13107 / 65535.0f, 1};
        break;
    case NormalFormat::RgbaIdentity:
    case NormalFormat::RgbaExpand:
        Keep(MakeTexture2D(1, 1, rgba));
        n = {153 / 255.0f, 77 / 255.0f, 230 / 255.0f};
        // Expanding takes (0.6, 0.30, 0.90) to (0.2, -0.40, 0.80).
        if (c.format == NormalFormat::RgbaExpand) n = {2 * n.x - 1, 2 * n.y - 1, 2 * n.z - 1};
        break;
    }
    GLint dotMapping = c.format == NormalFormat::RgbaExpand ? GL_EXPAND_NORMAL_NV : GL_UNSIGNED_IDENTITY_NV;
    Op(GL_TEXTURE_2D);
    Unit(1);
    // This stage has no lookup of its own; its product becomes the first coordinate of the stage
    // after it.
    Op(GL_DOT_PRODUCT_NV, GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, dotMapping);
    Unit(2);
    uint8_t lookup[16 * 16 * 4];
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) LookupTexel(i, j, &lookup[(j * 16 + i) * 4]);
    Keep(MakeTexture2D(16, 16, lookup));
    Op(GL_DOT_PRODUCT_TEXTURE_2D_NV, GL_TEXTURE0);
    // Set a second time because the mapping belongs to the unit, and both units read the texel of
    // unit 0.
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, dotMapping);
    Unit(3);
    Op(GL_NONE);
    Unit(0);

    // Units 1 and 2 carry l and h of the next line as their coordinates, so the two lines must be
    // changed together.
    const float coords[4][4] = {{}, {0.2f, 0.4f, 0.8f, 1}, {0.1f, -0.3f, 0.5f, 1}, {}};
    Vec3 l{0.2f, 0.4f, 0.8f}, h{0.1f, -0.3f, 0.5f};
    float u = Dot(n, l), v = Dot(n, h);
    uint8_t texel[4];
    // For SignedHilo u is 0.06 - 0.08 + 0.746 = 0.726 and v is 0.03 + 0.06 + 0.466 = 0.556, which
    // selects column 11 and row 8, the texel (176, 128, 152, 147).
    LookupTexel(std::clamp(int(u * 16), 0, 15), std::clamp(int(v * 16), 0, 15), texel);
    Rgba8 want{texel[0], texel[1], texel[2], texel[3]};
    // HILO texels carry no colour, so in those cases the lookup alone is seen. In the RGBA cases a
    // lookup red of 240 becomes 153 * 240 / 255 = 144.
    if (c.format == NormalFormat::RgbaIdentity || c.format == NormalFormat::RgbaExpand) {
        // An RGBA normal map also colours the fragment: unit 0 modulates like any texture.
        for (int k = 0; k < 4; ++k) want[k] = uint8_t(std::lround(rgba[k] * texel[k] / 255.0f));
    }

    Vec4 cc1 = {0.9f, 0.765f, 0.54f, 1};
    if (c.decalCombiners) {
        // Glitter: specular alpha of the lookup times the glitter colour.
        RefStage st;
        // A*B is multiplied by constant colour 0, which is black, so just C*D remains. For the
        // lookup alpha 147, red is 147 / 255 * 0.9 = 0.52, or 132.
        st.rgb[0] = {GL_TEXTURE2, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        st.rgb[1] = {GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        st.rgb[2] = {GL_TEXTURE2, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        st.rgb[3] = {GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        RefFinal f;
        f.v[0] = f.v[1] = f.v[2] = RefInput{};
        f.v[3] = {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        const float cc0[4] = {0, 0, 0, 1};
        glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, cc0);
        glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, cc1.data());
        glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
        ApplyStage(GL_COMBINER0_NV, st);
        ApplyFinal(f);
        glEnable(GL_REGISTER_COMBINERS_NV);
        RefRegisters regs;
        regs[GL_CONSTANT_COLOR0_NV] = {0, 0, 0, 1};
        regs[GL_CONSTANT_COLOR1_NV] = cc1;
        // Must agree with the glColor4f call before the draw: the unedited alpha portion copies
        // this alpha to spare0, which gives an opaque result.
        regs[GL_PRIMARY_COLOR_NV] = {1, 1, 1, 1};
        regs[GL_TEXTURE2] = FromBytes(texel[0], texel[1], texel[2], texel[3]);
        RefStageRun(regs, st);
        // Replaces the texture environment's expectation, since the combiners take over the whole
        // blend.
        want = ToBytes(RefFinalRun(regs, f));
    }
    glColor4f(1, 1, 1, 1);
    DrawWithCoords(coords, 3);
    EXPECT_TRUE(AllPixelsMatch([&](int, int) { return want; })) << GlEmulationLastShaderSource();
}
INSTANTIATE_TEST_SUITE_P(Setups, BumpShaderTest, ::testing::ValuesIn(kBumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- cube-map stages: three dot products with the bumped normal, then a cube-map lookup ------
// Bump water reflects the eye (the q coordinates, or the constant eye) about the normal; the
// texture cube map looks up the transformed normal itself.
struct CubeStageCase {
    const char* name;
    GLenum op;
    // Each row is dotted with the normal to give one component of the transformed normal. Identity
    // rows keep it as it is; the turned rows reorder its axes, which reveals stages taken in the
    // wrong order.
    Vec3 rows[3]; // texture coordinates of units 1..3 (s, t, r)
    // Need not have unit length, since the test normalises it. The plain cube-map cases leave it
    // at zero.
    Vec3 eye;     // q of units 1..3, or the constant eye
};
const CubeStageCase kCubeStageCases[] = {
    {"ReflectEyeAbove", GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 1}},
    {"ReflectEyeLow",
     GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
     {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
     {0.9f, -0.1f, 0.3f}},
    {"ReflectEyeSide",
     GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
     {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
     {-0.2f, 0.95f, 0.1f}},
    {"ConstEyeReflectLow",
     GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV,
     {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
     {0.9f, -0.1f, 0.3f}},
    {"ConstEyeReflectTurned",
     GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV,
     {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
     {-0.2f, 0.95f, 0.1f}},
    {"TextureCubeIdentity", GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}},
    {"TextureCubeTurned", GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {}},
    {"TextureCubeSheared",
     GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV,
     {{4, 0, 0.1f}, {0, -3, 0.2f}, {0, 0, 0.5f}},
     {}},
};
class CubeStageTest : public ShaderSetupTest, public ::testing::WithParamInterface<CubeStageCase> {};
void PrintTo(const CubeStageCase& c, std::ostream* os) {
    *os << c.name;
}

// Indexed in the order of the GL face names: +X, -X, +Y, -Y, +Z, -Z. Any two differ by 250 in some
// channel, so a wrong face cannot pass the tolerance.
const uint8_t kFaceColours[6][3] = {{250, 0, 0},   {0, 250, 0},   {0, 0, 250},
                                    {250, 250, 0}, {0, 250, 250}, {250, 0, 250}};

// The component with the largest magnitude picks the axis and its sign picks the face. Ties go to
// X first, then to Y.
int CubeFace(Vec3 r) {
    float ax = std::fabs(r.x), ay = std::fabs(r.y), az = std::fabs(r.z);
    if (ax >= ay && ax >= az) return r.x > 0 ? 0 : 1;
    if (ay >= az) return r.y > 0 ? 2 : 3;
    return r.z > 0 ? 4 : 5;
}

// Units 1 and 2 supply the first two dot products; unit 3 adds the third and does the lookup. The
// normal is the 0.3, -0.2, 0.93 of the bump cases, and the expected colour is that of the face the
// computed vector points at.
TEST_P(CubeStageTest, LookupMatchesEquation) {
    const CubeStageCase& c = GetParam();
    Vec3 e = c.eye;
    float len = std::sqrt(Dot(e, e));
    // Skips the plain cube-map cases, whose zero eye would mean a division by zero.
    if (len > 0) e = {e.x / len, e.y / len, e.z / len};
    bool constEye = c.op == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV;
    const int16_t signedHilo[2] = {9830, -6554};
    glEnable(GL_TEXTURE_SHADER_NV);
    Unit(0);
    TwoChannel(GL_SIGNED_HILO_NV, GL_HILO_NV, GL_SHORT, signedHilo);
    Op(GL_TEXTURE_2D);
    Unit(1);
    Op(GL_DOT_PRODUCT_NV, GL_TEXTURE0);
    Unit(2);
    Op(GL_DOT_PRODUCT_NV, GL_TEXTURE0);
    Unit(3);
    GLuint cube = 0;
    glGenTextures(1, &cube);
    Keep(cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(f), 0, GL_RGB8, 1, 1, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, kFaceColours[f]);
    // The faces have one level, so a filter without mipmaps is needed here too.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Op(c.op, GL_TEXTURE0);
    const float eyeValues[3] = {e.x, e.y, e.z};
    // Has to come while unit 3 is active, the unit whose stage reads the constant eye.
    if (constEye) glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, eyeValues);
    // The lookup replaces the colour so far, so the white vertex colour and the earlier units
    // leave no trace.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    Unit(0);
    glColor4f(1, 1, 1, 1);
    // With the constant eye the q coordinates point the other way: they must not be used.
    Vec3 q = constEye ? Vec3{-e.x, -e.y, -e.z} : e;
    // The row goes into s, t and r, and q carries one eye component per unit, which is how the
    // reflecting stage receives its eye vector.
    const float coords[4][4] = {{},
                                {c.rows[0].x, c.rows[0].y, c.rows[0].z, q.x},
                                {c.rows[1].x, c.rows[1].y, c.rows[1].z, q.y},
                                {c.rows[2].x, c.rows[2].y, c.rows[2].z, q.z}};
    DrawWithCoords(coords, 4);
    // TearDown does not reset the constant eye, so the test returns it to the extension's initial
    // value itself.
    if (constEye) {
        const float back[3] = {0, 0, -1};
        Unit(3);
        glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, back);
        Unit(0);
    }

    Vec3 n{9830 / 32767.0f, -6554 / 32767.0f, 0};
    n.z = std::sqrt(std::max(0.0f, 1 - n.x * n.x - n.y * n.y));
    Vec3 d{Dot(c.rows[0], n), Dot(c.rows[1], n), Dot(c.rows[2], n)};
    Vec3 r = d;
    if (c.op != GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV) {
        // Dividing by d.d makes the direction right for any length of d. For ReflectEyeAbove, k =
        // 2 * 0.93 and r = (0.56, -0.37, 0.74), which points at the +Z face.
        float k = 2 * Dot(d, e) / Dot(d, d);
        r = {k * d.x - e.x, k * d.y - e.y, k * d.z - e.z};
    }
    const uint8_t* face = kFaceColours[CubeFace(r)];
    Rgba8 want{face[0], face[1], face[2], 255};
    EXPECT_TRUE(AllPixelsMatch([&](int, int) { return want; })) << GlEmulationLastShaderSource();
}
INSTANTIATE_TEST_SUITE_P(Setups, CubeStageTest, ::testing::ValuesIn(kCubeStageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The diffuse stage (unit 2) looks up (dot1, dot2, dot3) with the dot product of the reflection
// stage after it; the reflection (unit 3) reflects about the same normal. Each case shows one of
// the two through the texture environment, the other stage's cube map being white.
struct DiffuseCase {
    const char* name;
    bool showDiffuse;
    // Covers the rule that a diffuse stage needs a reflecting stage on the next unit to lend it
    // the third dot product.
    bool reflectAfter; // off: unit 3 is a plain cube map, so the diffuse stage is inconsistent
};
const DiffuseCase kDiffuseCases[] = {
    {"DiffuseLookup", true, true},
    {"ReflectAfterDiffuse", false, true},
    {"DiffuseWithoutReflectIsNone", true, false},
};
class DiffuseCubeTest : public ShaderSetupTest, public ::testing::WithParamInterface<DiffuseCase> {
  protected:
    // Binds on the active unit, so Unit() has to come first. Uncoloured cube maps are white, and
    // modulating by white changes nothing.
    GLuint Cube(bool coloured) {
        const uint8_t white[3] = {255, 255, 255};
        GLuint cube = 0;
        glGenTextures(1, &cube);
        Keep(cube);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(f), 0, GL_RGB8, 1, 1, 0, GL_RGB,
                         GL_UNSIGNED_BYTE, coloured ? kFaceColours[f] : white);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return cube;
    }
};
void PrintTo(const DiffuseCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows and eye are chosen so that the two lookups hit different faces: the normal becomes
// (-0.93, 0.3, -0.2) and hits -X, the reflection is about (0.87, -0.48, 0.08) and hits +X. Showing
// the wrong one gives green for red.
TEST_P(DiffuseCubeTest, LookupMatchesEquation) {
    const DiffuseCase& c = GetParam();
    const int16_t signedHilo[2] = {9830, -6554};
    Vec3 rows[3] = {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
    Vec3 e{0.9f, -0.1f, 0.3f};
    float len = std::sqrt(Dot(e, e));
    e = {e.x / len, e.y / len, e.z / len};
    glEnable(GL_TEXTURE_SHADER_NV);
    Unit(0);
    TwoChannel(GL_SIGNED_HILO_NV, GL_HILO_NV, GL_SHORT, signedHilo);
    Op(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    Unit(1);
    Op(GL_DOT_PRODUCT_NV, GL_TEXTURE0);
    Unit(2);
    // The stage under test gets the coloured map here, and unit 3 gets the opposite choice.
    Cube(c.showDiffuse);
    Op(GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV, GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    Unit(3);
    Cube(!c.showDiffuse);
    Op(c.reflectAfter ? GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV : GL_TEXTURE_CUBE_MAP, GL_TEXTURE0);
    // When the diffuse stage is shown, unit 3 modulates by white and lets it through. When the
    // reflection is shown, it replaces what unit 2 produced.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.showDiffuse ? GL_MODULATE : GL_REPLACE);
    Unit(0);
    // Grey would be replaced by a working unit 2, so seeing 0.4 * 255 = 102 in the last case means
    // that unit 2 left the colour alone.
    glColor4f(0.4f, 0.4f, 0.4f, 1);
    const float coords[4][4] = {{},
                                {rows[0].x, rows[0].y, rows[0].z, e.x},
                                {rows[1].x, rows[1].y, rows[1].z, e.y},
                                {rows[2].x, rows[2].y, rows[2].z, e.z}};
    DrawWithCoords(coords, 4);

    Vec3 n{9830 / 32767.0f, -6554 / 32767.0f, 0};
    n.z = std::sqrt(std::max(0.0f, 1 - n.x * n.x - n.y * n.y));
    Vec3 d{Dot(rows[0], n), Dot(rows[1], n), Dot(rows[2], n)};
    float k = 2 * Dot(d, e) / Dot(d, d);
    Vec3 r{k * d.x - e.x, k * d.y - e.y, k * d.z - e.z};
    const uint8_t* face = kFaceColours[CubeFace(c.showDiffuse ? d : r)];
    Rgba8 want{face[0], face[1], face[2], 255};
    if (!c.reflectAfter) {
        // Unit 2 acts as NONE and leaves the colour (0.4 grey) to the plain cube map of unit 3,
        // which is white here and modulates: the grey stays.
        want = {102, 102, 102, 255};
    }
    EXPECT_TRUE(AllPixelsMatch([&](int, int) { return want; })) << GlEmulationLastShaderSource();
}
INSTANTIATE_TEST_SUITE_P(Setups, DiffuseCubeTest, ::testing::ValuesIn(kDiffuseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- fog: the initial final combiner applies fog as the fixed pipeline does -----------------
struct FogCase {
    const char* name;
    GLint mode;
};
const FogCase kFogCases[] = {{"Linear", GL_LINEAR}, {"Exp", GL_EXP}, {"Exp2", GL_EXP2}};
class FogUnderCombinersTest : public ShaderSetupTest, public ::testing::WithParamInterface<FogCase> {};
void PrintTo(const FogCase& c, std::ostream* os) {
    *os << c.name;
}

// Draws one quad twice, first by the fixed pipeline and then through the combiners, and compares
// the two images. The expectation is therefore what the driver itself draws, not an equation.
TEST_P(FogUnderCombinersTest, MatchesFixedFunctionFog) {
    const uint8_t texel[4] = {200, 120, 40, 255};
    Unit(0);
    Keep(MakeTexture2D(1, 1, texel));
    glEnable(GL_TEXTURE_2D);
    const float fogColour[4] = {0.2f, 0.4f, 0.9f, 1};
    glEnable(GL_FOG);
    // Start and end matter to linear fog and density to the two exponential modes. Setting them
    // together lets one body serve the three cases.
    glFogi(GL_FOG_MODE, GetParam().mode);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    glFogf(GL_FOG_DENSITY, 1.5f);
    glFogfv(GL_FOG_COLOR, fogColour);
    // The right edge lies deeper than the left, so fog thickens across the window. At an eye
    // distance of 0.95, linear fog leaves (1 - 0.95) / (1 - 0) = 0.05 of the surface colour.
    auto draw = [] {
        glColor4f(0.9f, 0.8f, 0.7f, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(-1, -1, 0);
        glVertex3f(1, -1, -0.95f);
        glVertex3f(1, 1, -0.95f);
        glVertex3f(-1, 1, 0);
        glEnd();
    };
    draw();
    // Must be read before the clear, since the second draw reuses the window.
    std::vector<uint8_t> fixed = ReadPixels(0, 0, kWidth, kHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    // spare0 = texture 0 x primary; the initial final combiner adds the fog.
    RefStage modulate;
    modulate.rgb[0] = {GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    modulate.rgb[1] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    modulate.alpha[0] = {GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    modulate.alpha[1] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    // The final combiner is not set here: the test depends on its initial inputs, which TearDown
    // puts back after other setups.
    ApplyStage(GL_COMBINER0_NV, modulate);
    glEnable(GL_REGISTER_COMBINERS_NV);
    draw();
    // The far side must really be fogged, or the comparison proves nothing.
    EXPECT_GT(std::abs(int(fixed[(kWidth - 1) * 4 + 2]) - int(fixed[2])), 20);
    // The fixed image is indexed as AllPixelsMatch indexes its own, four bytes per pixel in rows
    // of kWidth, so equal coordinates mean the same pixel.
    EXPECT_TRUE(AllPixelsMatch([&](int x, int y) {
        const uint8_t* p = &fixed[size_t(y * kWidth + x) * 4];
        return Rgba8{p[0], p[1], p[2], p[3]};
    })) << GlEmulationLastShaderSource();
}
INSTANTIATE_TEST_SUITE_P(Modes, FogUnderCombinersTest, ::testing::ValuesIn(kFogCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
