#pragma once
// Small image fixtures the texture tests write themselves.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/GlFixture.h"

using Rgb = std::array<uint8_t, 3>;
// Colour of picture pixel (x, y), y counted from the top.
using PixelFn = std::function<Rgb(int x, int y)>;

// Writes a colour JPEG through SaveJPG.
bool WriteTestJpeg(const std::string& path, int w, int h, const PixelFn& pixel);
bool WriteFlatJpeg(const std::string& path, int w, int h, Rgb colour);
// Writes a one-component (greyscale) JPEG directly with the codec.
bool WriteGreyJpeg(const std::string& path, int w, int h, const std::function<uint8_t(int, int)>& value);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Sets the file's modification time to now + offsetSeconds.
void Touch(const std::string& path, double offsetSeconds);

// Little-endian field writers for binary fixtures.
void PutInt32(std::string* out, int32_t v);
void PutInt32BE(std::string* out, int32_t v);
void PutInt16BE(std::string* out, int16_t v);

// Texels of level `level` of the bound 2D texture as RGBA bytes.
std::vector<uint8_t> ReadTexture(int level, int* w, int* h);

// True when one of the console's lines is exactly `line`.
bool ConsoleShows(const std::string& line);

// GL tests of the loaders: a fresh registry and counters, texture compression on (as the
// start-up check finds it on the drivers we run on), developer mode as each test writes it.
class TextureGlTest : public GlFixture {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Writes engine.ini with or without the developer code and makes it count.
    static void DeveloperMode(bool on);
};
