// The settings check sum: the build's sums, its rules, and which edits keep the file intact.
#include <gtest/gtest.h>

#include "IntegritySums.h"
#include "app/Application.h"
#include "app/IntegritySum.h"
#include "camera/Camera.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"
#include "tests/app/AppTestSupport.h"

namespace {

int Sum(const std::string& s) {
    return IntegritySum(s.data(), s.size());
}

TEST(Integrity, BuildSumsMatchTheShippedFile) {
    std::string shipped = ShippedEngineIni();
    ASSERT_GT(shipped.size(), 100u);
    EXPECT_EQ(Sum(shipped), kIntegritySum1);
    EXPECT_EQ(IntegritySumOtherLineEnds(shipped.data(), shipped.size()), kIntegritySum2);
    TempDir dir;
    dir.Write("engine.ini", shipped);
    bool missing = true;
    EXPECT_TRUE(CheckSettingsIntegrity("engine.ini", &missing));
    EXPECT_FALSE(missing);
}

TEST(Integrity, SumRules) {
    // (signed char + 1) per character: "ab" = 98 + 99.
    EXPECT_EQ(Sum("ab"), 98 + 99);
    // A zero byte ends the text.
    EXPECT_EQ(Sum(std::string("ab\0cd", 5)), 98 + 99);
    // Bytes above 127 count as negative characters.
    EXPECT_EQ(Sum("\xff"), 0);
    // Only 4096 characters count.
    EXPECT_EQ(Sum(std::string(4096, 'a')), Sum(std::string(5000, 'a')));
    EXPECT_NE(Sum(std::string(4095, 'a')), Sum(std::string(4096, 'a')));
    // The dialog's lines are left out whole, also when they push the rest further on.
    EXPECT_EQ(Sum("x=1\r\nm_nRes=3\r\ny=2\r\n"), Sum("x=1\r\ny=2\r\n"));
    EXPECT_EQ(Sum("m_nRes=3\r\ny=2\r\n"), Sum("y=2\r\n"));
    EXPECT_EQ(Sum(std::string(4090, 'a') + "\nm_a=1\nbbbb"), Sum(std::string(4090, 'a') + "\nbbbb"));
    // Other keys that merely contain "m_" still count.
    EXPECT_NE(Sum("xm_a=1\r\n"), Sum(""));
    // Line ends converted by a checkout still match the second sum.
    std::string crlf = "a=1\r\nb=2\r\n", lf = "a=1\nb=2\n";
    EXPECT_EQ(IntegritySumOtherLineEnds(crlf.data(), crlf.size()), Sum(lf));
    EXPECT_EQ(IntegritySumOtherLineEnds(lf.data(), lf.size()), Sum(crlf));
}

// Saving dialog choices must never make the next start fail; any other change must.
struct Edit {
    const char* name;
    void (*apply)();
    bool stillIntact;
};

const Edit kEdits[] = {
    {"dialog value", [] { WriteIniInt(0, "m_skybox", "engine.ini"); }, true},
    {"dialog value longer", [] { WriteIniInt(-1, "m_nRes", "engine.ini"); }, true},
    {"every dialog key",
     [] {
         const char* keys[] = {"m_full_screen", "m_demo_mode", "m_render_mode", "m_editor_mode", "m_z_depth"};
         for (const char* k : keys) WriteIniInt(1, k, "engine.ini");
     },
     true},
    {"dialog key appended", [] { WriteIniInt(7, "m_new_key", "engine.ini"); }, true},
    {"stored camera",
     [] {
         g_camera.x = 123.25f, g_camera.y = 456.5f, g_camera.z = 33.0f, g_camera.yaw = 270.0f,
         g_camera.pitch = -5.0f;
         StoreCamera();
     },
     true},
    {"other setting", [] { WriteIniInt(0, "pip_allow_VAR", "engine.ini"); }, false},
    {"other key appended", [] { WriteIniInt(1, "cheat", "engine.ini"); }, false},
};

class IntegrityEdits : public ::testing::TestWithParam<Edit> {};

TEST_P(IntegrityEdits, OnlyDialogKeysMayChange) {
    TempDir dir;
    dir.Write("engine.ini", ShippedEngineIni());
    GetParam().apply();
    EXPECT_NE(dir.Read("engine.ini"), ShippedEngineIni()) << "the edit changed nothing";
    bool missing = true;
    EXPECT_EQ(CheckSettingsIntegrity("engine.ini", &missing), GetParam().stillIntact);
    EXPECT_FALSE(missing);
}

INSTANTIATE_TEST_SUITE_P(Edits, IntegrityEdits, ::testing::ValuesIn(kEdits), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST(Integrity, MissingFileIsNotAMismatch) {
    TempDir dir;
    bool missing = false;
    EXPECT_FALSE(CheckSettingsIntegrity("engine.ini", &missing));
    EXPECT_TRUE(missing);
}

} // namespace
