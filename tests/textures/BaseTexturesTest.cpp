// The fixed textures of start-up in their names.
#include "TextureFiles.h"
#include "support/TempDir.h"

#include "platform/gl/Gl.h"
#include "textures/BaseTextures.h"
#include "textures/TextureRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Checks which texture names LoadBaseTextures fills, with and without a landscape. Each test
// enters a TempDir first, since WriteTree writes to relative paths, then runs the loader and asks
// GL for the width behind each name. The widths tell the sources apart: 8 for a JPEG, 4 for a
// water animation frame, 0 for a name with no image.
class BaseTexturesTest : public TextureGlTest {
  protected:
    static int Width(unsigned int name) {
        glBindTexture(GL_TEXTURE_2D, name);
        // Binding an unused name creates an empty texture, whose level 0 reports a width of 0. The
        // call also leaves that name bound.
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        return w;
    }
    static void WriteTree() {
        const char* const jpegs[] = {
            "Data/Textures/pricel.jpg",
            "Data/Textures/water.jpg",
            "Data/Textures/clouds.jpg",
            "Data/Textures/sun.jpg",
            "Data/Textures/glow.jpg",
            "Data/Textures/Flares/flare1.jpg",
            "Data/Textures/Flares/flare2.jpg",
            "Data/Textures/Flares/flare3.jpg",
            "Data/Textures/Flares/flare4.jpg",
            "Data/Textures/skyboxpink/5.jpg",
            "Data/Textures/skyboxpink/12.jpg",
            "Data/Textures/skyboxpink/34.jpg",
            "Data/map_preview.jpg",
            "Data/Textures/floor.JPG",
        };
        for (const char* p : jpegs) {
            WriteBytes(p, "");
            ASSERT_TRUE(WriteFlatJpeg(p, 8, 8, {90, 90, 90})) << p;
        }
        std::string frame = "\x01\xDA";
        // The explicit length is needed because the bytes contain zeros, where a plain literal
        // would end.
        frame += std::string("\x00\x01\x00\x01\x00\x04\x00\x04\x00\x01", 10);
        // The header is padded to 512 bytes; the 16 bytes after it are one for each pixel of a 4 x
        // 4 frame.
        frame.resize(512, '\0');
        frame += std::string(16, '\x40');
        char name[64];
        for (int i = 0; i < 32; ++i) {
            snprintf(name, sizeof name, "Data/textures/animation/water/caust%02d.bw", i);
            WriteBytes(name, frame);
        }
    }
};

TEST_F(BaseTexturesTest, WithoutLandscapeOnlyTheAlwaysRows) {
    TempDir dir;
    WriteTree();
    WriteBytes("Data/map.ini", "rain=1\r\n");
    // A value the file cannot supply: still reading 7 afterwards shows that rain=1 was not applied
    // without a landscape.
    int rain = 7;
    EXPECT_TRUE(LoadBaseTextures(false, &rain));
    EXPECT_EQ(rain, 7);
    for (unsigned int name : {15u, 1u, 17u}) EXPECT_EQ(Width(name), 8) << name;
    for (unsigned int name : {3u, 4u, 5u, 11u, 500u}) EXPECT_EQ(Width(name), 0) << name;
}

TEST_F(BaseTexturesTest, LandscapeTable) {
    TempDir dir;
    WriteTree();
    WriteBytes("Data/map.ini", "rain=1\r\n");
    int rain = 0;
    EXPECT_TRUE(LoadBaseTextures(true, &rain));
    EXPECT_EQ(rain, 1);
    for (unsigned int name = 1; name <= 17; ++name) {
        if (name == 2 || name == 14 || name == 16) continue;
        EXPECT_EQ(Width(name), 8) << name;
    }
    // flare1 is registered under 7 already, so name 2 waits for the map preview.
    EXPECT_EQ(Width(2), 0);
    // Asking for the path again returns the name it already has instead of a new one.
    EXPECT_EQ(LoadTexture("Data\\Textures\\Flares\\flare1.jpg"), 7u);
    for (unsigned int name = 500; name < 532; ++name) EXPECT_EQ(Width(name), 4) << name;
}

TEST_F(BaseTexturesTest, MissingRainKeyKeepsTheSetting) {
    TempDir dir;
    WriteTree();
    // No map.ini is written here, so the setting must come through as it went in.
    int rain = 1;
    LoadBaseTextures(true, &rain);
    EXPECT_EQ(rain, 1);
}

} // namespace
