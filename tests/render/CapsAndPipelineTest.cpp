// The capability check, the vertex pipeline buffer, the render-state reset and error draining.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/gl/GlEmulation.h"
#include "render/Caps.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

// The log is switched on once per process by a log.ini in the working directory.
class LogOnEnvironment : public ::testing::Environment {
  public:
    // InitLog runs after the file is written, because it is the file's presence in the working
    // directory that switches the log on.
    void SetUp() override {
        TempDir dir;
        dir.Write("log.ini", "");
        InitLog();
    }
};
// The initialiser runs before main, so the environment is registered before the first test starts.
// GoogleTest takes ownership of the object and deletes it.
const auto* const s_logOn = ::testing::AddGlobalTestEnvironment(new LogOnEnvironment);

// Searches every slot for a substring, so a test need not know how many lines were printed after
// the one it wants. A line counts only while it still occupies one of the kConsoleSlots slots.
bool ConsoleHas(const char* text) {
    for (int i = 0; i < kConsoleSlots; ++i) {
        if (strstr(ConsoleLine(i), text)) return true;
    }
    return false;
}

class GlLayerTest : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        ForceConsoleWindow(true);
        ClearConsole();
        // Flags filled by an earlier test would otherwise leak in; several tests below rely on
        // starting with all of them false.
        ResetCapabilitiesForTest();
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT, so the emulation is shown again here rather
        // than at the end of the tests that hide it.
        GlEmulationSetHidden(false);
        // Also called for tests that created no pipeline. Creation leaves client arrays enabled,
        // hence the disabling that follows.
        DestroyVertexPipeline();
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        ForceConsoleWindow(false);
        GlFixture::TearDown();
    }
    TempDir dir_;
};

// --- capability check ---------------------------------------------------------------------
TEST_F(GlLayerTest, HiddenEmulationStopsWithTheGeforceLines) {
    GlEmulationSetHidden(true);
    // The refusal must not depend on the render mode. The reset in the loop keeps the second pass
    // from seeing flags left by the first.
    for (int mode : {0, 1}) {
        ResetCapabilitiesForTest();
        EXPECT_FALSE(CheckCapabilities(mode, false));
        EXPECT_TRUE(ConsoleHas("  GL_NV_fence not found"));
        EXPECT_FALSE(GLCaps.registerCombiners);
    }
    std::string log = dir_.Read("demo.log");
    EXPECT_NE(log.find("Error: This software supposed to be used only with geforce.\r\n"
                       "       Please use latest 7.xx drivers from nvidia web site.\r\n"),
              std::string::npos)
        << log;
    // Hiding covers the entry points as well as the extension names.
    EXPECT_EQ(GlGetProcAddress("glCombinerInputNV"), nullptr);
}

// renderMode and ini are the inputs; the four booleans are the expected outcome.
struct CapsCase {
    const char* name;
    int renderMode;
    const char* ini; // engine.ini contents
    bool textureShader, vertexProgram, vertexArrayRange, forcingLine;
};
// Mode 1 clears both shader flags but keeps the vertex array range, while pip_allow_VAR=0 clears
// the range alone and prints the forcing line.
const CapsCase kCapsCases[] = {
    {"AdvancedMode", 0, "", true, true, true, false},
    {"BasicModeClearsShaderFlags", 1, "", false, false, true, false},
    {"VarForcedOff", 0, "pip_allow_VAR=0\r\n", true, true, false, true},
};
class CapsTableTest : public GlLayerTest, public ::testing::WithParamInterface<CapsCase> {};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CapsCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const CapsCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(CapsTableTest, FlagsAndLines) {
    const CapsCase& c = GetParam();
    // Must precede the check, whose result depends on the settings in this file.
    dir_.Write("engine.ini", c.ini);
    ASSERT_TRUE(CheckCapabilities(c.renderMode, true));
    EXPECT_EQ(GLCaps.textureShader, c.textureShader);
    EXPECT_EQ(GLCaps.vertexProgram, c.vertexProgram);
    EXPECT_EQ(GLCaps.vertexArrayRange, c.vertexArrayRange);
    EXPECT_TRUE(GLCaps.registerCombiners && GLCaps.fence && GLCaps.multitexture && GLCaps.cubeMap &&
                GLCaps.textureCompression && GLCaps.textureEnvCombine && GLCaps.swapControl);
    EXPECT_EQ(ConsoleHas("Forcing not to use vertex_array_range extension"), c.forcingLine);
    // The extension is found even where its flag ends false.
    EXPECT_TRUE(ConsoleHas("  found GL_NV_texture_shader"));
    EXPECT_TRUE(ConsoleHas("OpenGL version: "));
    EXPECT_EQ(LoadedEntryPoint("glCombinerInputNV"), GlGetProcAddress("glCombinerInputNV"));
    EXPECT_NE(LoadedEntryPoint("glActiveTextureARB"), nullptr);
    // No warning in any row: mode 0 has both shader flags here, and mode 1 does without them.
    EXPECT_EQ(CapabilityWarningText(c.renderMode), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Table, CapsTableTest, ::testing::ValuesIn(kCapsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlLayerTest, LodBiasAnswersBeforeTheCheckAndAgreesWithIt) {
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(HasLodBias(), strstr(ext, "GL_EXT_texture_lod_bias") != nullptr);
    // Asking HasLodBias does not fill the flag; it is still false until CheckCapabilities runs.
    EXPECT_FALSE(GLCaps.textureLodBias);
    ASSERT_TRUE(CheckCapabilities(0, true));
    EXPECT_EQ(HasLodBias(), GLCaps.textureLodBias);
}

TEST_F(GlLayerTest, LoaderMatchesWholeWordsAndListsFailures) {
    // GL_NV_fenc is a prefix of a real name and would pass a plain substring search. One failed
    // word makes the whole call return false, yet GL_NV_fence before it is still loaded.
    EXPECT_FALSE(LoadExtensionEntryPoints("GL_NV_fence GL_NV_fenc GL_NV_register_combiners2 "));
    // Failed words are listed in the order given, each followed by a space.
    EXPECT_EQ(std::string(ExtensionLoadFailures()), "GL_NV_fenc GL_NV_register_combiners2 ");
    EXPECT_EQ(LoadedEntryPoint("glSetFenceNV"), reinterpret_cast<void*>(&amberSetFenceNV));
    EXPECT_EQ(LoadedEntryPoint("glCombinerInputNV"), nullptr);
    // A warning box is due when the advanced mode was chosen without the shader flags.
    EXPECT_NE(CapabilityWarningText(0), nullptr);
    EXPECT_EQ(CapabilityWarningText(1), nullptr);
}

// --- vertex pipeline -----------------------------------------------------------------------
struct AllocCase {
    const char* name;
    const char* ini;
    bool varCapability;
    const char* line;
    bool inRange;
};
// Sizes follow from 52 bytes a vertex: 128000 vertices are 6656000 bytes, or 6.35 MB of 1048576
// bytes, and 2000 vertices are 104000 bytes, printed as 0.10 MB. Values of 0.5 and 2 for
// pip_allow_VAR both lead to AGP memory.
const AllocCase kAllocCases[] = {
    {"VideoMemory", "", true, "Allocating 6.35 MB (128 kv) in Video memory . . . OK", true},
    {"AgpForHalf", "pip_buff_size=2000\r\npip_allow_VAR=0.5\r\n", true,
     "Allocating 0.10 MB (2 kv) in AGP memory . . . OK", true},
    {"AgpForTwo", "pip_buff_size=2000\r\npip_allow_VAR=2\r\n", true, "in AGP memory . . . OK", true},
    {"MainMemoryWithoutRange", "pip_buff_size=2000\r\n", false,
     "Allocating 0.10 MB (2 kv) in main memory . . . OK", false},
};
class PipelineAllocTest : public GlLayerTest, public ::testing::WithParamInterface<AllocCase> {};
void PrintTo(const AllocCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(PipelineAllocTest, AllocatesWhereAsked) {
    const AllocCase& c = GetParam();
    dir_.Write("engine.ini", c.ini);
    // Both the flag and the ini file have to be in place before creation, which chooses the memory
    // from them.
    GLCaps.vertexArrayRange = c.varCapability;
    CreateVertexPipeline();
    ASSERT_NE(g_pipeline, nullptr);
    // On failure the newest console line is shown, as slot 0 holds the latest one.
    EXPECT_TRUE(ConsoleHas(c.line)) << ConsoleLine(0);
    EXPECT_EQ(g_pipeline->InRangeMemory(), c.inRange);
    EXPECT_EQ(g_pipeline->RangeValid(), c.inRange);
    // The 32-byte alignment is required in every kind of memory, main memory included.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_pipeline->Buffer()) % 32, 0u);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
}
INSTANTIATE_TEST_SUITE_P(Table, PipelineAllocTest, ::testing::ValuesIn(kAllocCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PipelineTest : public GlLayerTest {
  protected:
    // Creates a pipeline of the given capacity in vertices, with range memory allowed. p_ merely
    // borrows g_pipeline, which TearDown destroys, so tests must not delete it.
    void Make(int capacity) {
        char ini[64];
        snprintf(ini, sizeof(ini), "pip_buff_size=%d\r\n", capacity);
        dir_.Write("engine.ini", ini);
        GLCaps.vertexArrayRange = true;
        CreateVertexPipeline();
        p_ = g_pipeline;
    }
    Orb_Pipeline* p_ = nullptr;
};

TEST_F(PipelineTest, ReleasedBlocksAreReusedByBestFit) {
    Make(1000);
    void* a = p_->GetPointer(100);
    EXPECT_EQ(a, p_->VertexAt(0));
    // Space is handed out in whole vertices: 100 bytes need two of 52.
    EXPECT_EQ(p_->Used(), 2); // 104 bytes
    ASSERT_TRUE(p_->ReleasePointer(a));
    EXPECT_EQ(p_->GetPointer(100), a);
    ASSERT_TRUE(p_->ReleasePointer(a));
    EXPECT_EQ(p_->GetPointer(80), a);
    void* b = p_->GetPointer(120); // larger than the free block: new vertices
    // The first block spans vertices 0 and 1, so the next new one begins at vertex 2.
    EXPECT_EQ(b, p_->VertexAt(2));

    void* big = p_->GetPointer(200);
    void* mid = p_->GetPointer(150);
    // The bigger block is released first and also lies first in the buffer, so neither release
    // order nor address order would pick mid for 120 bytes. Choosing the smallest sufficient block
    // does, and the second request then has just big left.
    p_->ReleasePointer(big);
    p_->ReleasePointer(mid);
    EXPECT_EQ(p_->GetPointer(120), mid);
    EXPECT_EQ(p_->GetPointer(120), big);
}

TEST_F(PipelineTest, UnknownReleaseAndUndefinedStateChangeNothing) {
    Make(1000);
    int local = 0;
    EXPECT_FALSE(p_->ReleasePointer(&local));
    EXPECT_TRUE(ConsoleHas("Error: Orb_Pipeline::ReleasePointer: pointer not found"));
    // State 0 turns normals on and colours off, the reverse of what creation leaves. The checks
    // below would therefore notice if the undefined state 5 had changed either array.
    p_->SetStates(0);
    p_->SetStates(5);
    EXPECT_TRUE(ConsoleHas("Error: Orb_Pipeline::SetStates: undefined state"));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}

TEST_F(PipelineTest, UpdateRefusesTheLastVertexBoundary) {
    // The arguments of the update are source, count and first vertex. First plus count must stay
    // below the capacity: 7 + 3 = 10 is refused, 6 + 3 = 9 is copied.
    Make(10);
    PipelineVertex src[3] = {};
    src[0].x = 7;
    p_->UpdateAGPBufferEx(src, 3, 7); // 3 + 7 == capacity: refused
    EXPECT_TRUE(ConsoleHas("UpdateAGPBufferEx error: buffer overflow"));
    EXPECT_NE(p_->VertexAt(7)->x, 7.0f);
    p_->UpdateAGPBufferEx(src, 3, 6);
    EXPECT_EQ(p_->VertexAt(6)->x, 7.0f);
    EXPECT_EQ(p_->VertexAt(-1), nullptr);
}

TEST_F(PipelineTest, OverflowGivesOrdinaryMemoryAndDropsTheRange) {
    Make(10);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));
    // The buffer holds 10 x 52 = 520 bytes, so 600 cannot fit. The caller still gets a usable
    // block, but it lies outside the range given to GL, and the range array is switched off.
    char* outside = static_cast<char*>(p_->GetPointer(600));
    ASSERT_NE(outside, nullptr);
    char* begin = reinterpret_cast<char*>(p_->Buffer());
    EXPECT_TRUE(outside < begin || outside >= begin + 10 * 52);
    EXPECT_TRUE(ConsoleHas("Error: pip buffer overflow"));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));
    memset(outside, 1, 600); // really 600 usable bytes
    // A block from ordinary memory is released through the same call as one from the buffer.
    EXPECT_TRUE(p_->ReleasePointer(outside));
}

TEST_F(PipelineTest, BaseAndStatsFollowTheBuffer) {
    Make(100000);
    p_->SetBase(10);
    void* vertex = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vertex);
    EXPECT_EQ(vertex, p_->VertexAt(10));
    // The texture coordinate pointer is kept per client texture unit, so unit 1 is selected for
    // the query and unit 0 restored afterwards.
    glClientActiveTexture(GL_TEXTURE1);
    void* set1 = nullptr;
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &set1);
    glClientActiveTexture(GL_TEXTURE0);
    // Position, normal and set 0 come first in a vertex: eight floats, 32 bytes.
    EXPECT_EQ(set1, reinterpret_cast<char*>(p_->VertexAt(10)) + 32);

    void* block = p_->GetPointer(1048576);
    p_->ReleasePointer(block);
    // The capacity is 100000 x 52 bytes, 4.96 MB, shown as 5.0. Releasing the 1 MB block leaves
    // one figure at 0.0 while the other two keep 1.0.
    EXPECT_STREQ(p_->GetStats(), "VAR: 0.0/1.0 1.0/5.0");
}

// --- render-state reset --------------------------------------------------------------------
struct ResetCase {
    const char* name;
    bool hidden;
    bool unit2Reset;
};
// With four units the third one is reset too; with the driver's own count it is expected to keep
// its state.
const ResetCase kResetCases[] = {{"FourUnits", false, true}, {"DriverUnits", true, false}};
class ResetTest : public GlLayerTest, public ::testing::WithParamInterface<ResetCase> {};
void PrintTo(const ResetCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(ResetTest, ReturnsToTheBaseState) {
    // Must come before the unit count is read, since hiding the emulation changes the answer.
    GlEmulationSetHidden(GetParam().hidden);
    GLint driverUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &driverUnits);
    // A driver that itself reports four units would get the four-unit reset, and the expectation
    // for the hidden row would not hold.
    if (GetParam().hidden && driverUnits == 4) GTEST_SKIP() << "driver has exactly four units";
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // Dirties three units and leaves unit 2 active, so the later check for unit 0 proves that the
    // reset selected it.
    for (int u = 0; u < 3; ++u) {
        SetActiveTextureUnit(u);
        glBindTexture(GL_TEXTURE_2D, tex);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_GEN_S);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    glEnable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_CLIP_PLANE1);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // The driver does not know this enum by itself, so it is used only while the emulation is
    // visible.
    if (!GetParam().hidden) glEnable(GL_REGISTER_COMBINERS_NV);

    ResetRenderState();

    GLint active = 0, depthFunc = 0, mode = 0, bound = 0;
    GLboolean depthMask = GL_FALSE;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    SetActiveTextureUnit(1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), tex); // bindings stay
    SetActiveTextureUnit(2);
    EXPECT_EQ(!glIsEnabled(GL_TEXTURE_2D), GetParam().unit2Reset);
    // Unit 2 is cleaned by hand, because in the hidden run the reset leaves it on and later tests
    // would inherit it.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    SetActiveTextureUnit(0);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_EQ(depthMask, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND) || glIsEnabled(GL_LIGHTING) || glIsEnabled(GL_CLIP_PLANE1));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    if (!GetParam().hidden) {
        EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
    }
    // The hidden run disables an enum the driver does not know.
    while (glGetError() != GL_NO_ERROR) {
    }
    glDeleteTextures(1, &tex);
}
INSTANTIATE_TEST_SUITE_P(Table, ResetTest, ::testing::ValuesIn(kResetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlLayerTest, DrainingPrintsEveryErrorWithItsLabel) {
    // Proves that no error is pending, so the count of 2 below comes from the next two calls
    // alone.
    EXPECT_EQ(DrainGLErrors("Quiet"), 0);
    glEnable(0x7FFF);
    // The two calls raise different errors on purpose: GL may merge repeated errors of one kind
    // into a single flag, which would make the count unreliable.
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 0);
    EXPECT_EQ(DrainGLErrors("Pre SetupBumpShaders"), 2);
    EXPECT_TRUE(ConsoleHas("glGetError: invalid value: Pre SetupBumpShaders"));
    EXPECT_TRUE(ConsoleHas("glGetError: invalid enumerant: Pre SetupBumpShaders"));
}

} // namespace
