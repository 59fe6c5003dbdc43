// Image and cache files written by the texture tests, and their GL fixture.
#include "TextureFiles.h"

#include "platform/gl/Gl.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "render/Caps.h"
#include "textures/BumpMaps.h"
#include "textures/Jpeg.h"
#include "textures/TextureRegistry.h"

#include <turbojpeg.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

// Supplies the texture tests with picture files and binary fields, reads results back from GL and
// the console, and sets up the state they share. The JPEG writers build pixels in memory from a
// callback; the greyscale one saves through WriteBytes, the colour ones through SaveJPG.
// TextureGlTest resets the registry, counters, console and capabilities around each test, working
// inside the lifetime of GlFixture: the base is set up first and torn down last.
bool WriteTestJpeg(const std::string& path, int w, int h, const PixelFn& pixel) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take 16, while 8 pixels
    // take exactly 24.
    int pitch = (w * 3 + 3) & ~3;
    // The padding keeps the value 0xEE, so it would show up in the picture if a row were read with
    // the wrong pitch.
    std::vector<uint8_t> bgr(static_cast<size_t>(pitch) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = pixel(x, y);
            uint8_t* p = &bgr[static_cast<size_t>(y) * pitch + x * 3];
            // The callback gives red, green, blue, while the buffer holds blue first.
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
        }
    std::error_code ec; // an earlier loadJPG may have made it read-only
    // The error code swallows the failure when the file does not exist yet.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    return SaveJPG(w, h, bgr.data(), path.c_str());
}

bool WriteFlatJpeg(const std::string& path, int w, int h, Rgb colour) {
    return WriteTestJpeg(path, w, h, [&](int, int) { return colour; });
}

bool WriteGreyJpeg(const std::string& path, int w, int h, const std::function<uint8_t(int, int)>& value) {
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grey[static_cast<size_t>(y) * w + x] = value(x, y);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Rows are packed without padding, so the pitch equals w. With a null buffer and no flags the
    // codec allocates the output itself, and tjFree must release it.
    bool ok = tjCompress2(tj, grey.data(), w, w, h, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 100, 0) == 0;
    if (ok) WriteBytes(path, std::string(reinterpret_cast<char*>(jpeg), size));
    tjFree(jpeg);
    tjDestroy(tj);
    return ok;
}

// A missing file gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    // A bare file name has no parent, and there is nothing to create for it.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::error_code ec; // loadJPG leaves its sources read-only
    std::filesystem::permissions(p, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Touch(const std::string& path, double offsetSeconds) {
    // A negative offset lies in the past. The cast turns fractional seconds into the file clock's
    // own ticks.
    auto t = std::filesystem::file_time_type::clock::now() +
             std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                 std::chrono::duration<double>(offsetSeconds));
    // This overload throws if the file does not exist.
    std::filesystem::last_write_time(path, t);
}

void PutInt32(std::string* out, int32_t v) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01. The unsigned cast keeps the shift
    // of negative values well defined.
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}
void PutInt32BE(std::string* out, int32_t v) {
    // Highest byte first: 0x01020304 is written as 01 02 03 04.
    for (int i = 3; i >= 0; --i)
        out->push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}
void PutInt16BE(std::string* out, int16_t v) {
    out->push_back(static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    out->push_back(static_cast<char>(static_cast<uint16_t>(v) & 0xFF));
}

std::vector<uint8_t> ReadTexture(int level, int* w, int* h) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, h);
    std::vector<uint8_t> texels(static_cast<size_t>(*w) * *h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL converts whatever the texture stores to RGBA; a format without alpha reads back as 255.
    // The first row returned is the bottom one.
    if (!texels.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

bool ConsoleShows(const std::string& line) {
    // The whole line must match, including the leading blanks some messages have.
    for (int i = 0; i < kConsoleSlots; ++i)
        if (line == ConsoleLine(i)) return true;
    return false;
}

void TextureGlTest::SetUp() {
    GlFixture::SetUp();
    ForceConsoleWindow(true);
    ClearConsole();
    ResetTextureRegistry();
    ResetHiloMemoryBytes();
    ResetCapabilitiesForTest();
    // Set after the reset, so that the reset cannot undo it.
    GLCaps.textureCompression = true;
}

void TextureGlTest::TearDown() {
    ForgetDeveloperMode();
    ResetTextureRegistry();
    ResetHiloMemoryBytes();
    ResetCapabilitiesForTest();
    ForceConsoleWindow(false);
    GlFixture::TearDown();
}

void TextureGlTest::DeveloperMode(bool on) {
    WriteBytes("engine.ini", on ? "debug_mode=oryx\r\n" : "debug_mode=0\r\n");
    // Drops the remembered answer so that the file just written is consulted.
    ForgetDeveloperMode();
}
