#include "textures/TextureCache.h"

#include "app/FrameDriver.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "textures/FileBytes.h"
#include "textures/Jpeg.h"
#include "textures/TextureRegistry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxCacheLevels = 16; // a 16384-texel chain has 15
constexpr size_t kHeaderBytes = 12;

struct CacheState {
    bool lowResRead = false;
    int lowRes = 0; // low_res_textures, read once
};
CacheState g_cache;

int32_t ReadInt32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool WriteInt32(FILE* f, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    return fwrite(b, 1, 4, f) == 4;
}

enum class Record { Ok, End, Damaged };

// One level record at *pos; the file may end cleanly before it (End), but a record that
// claims more than the file holds or more than its size allows is damage.
Record ReadLevel(const unsigned char* data, size_t size, size_t* pos, int internalFormat,
                 CompressedLevel* level) {
    if (size - *pos < 12) return Record::End;
    int w = ReadInt32(data + *pos), h = ReadInt32(data + *pos + 4), n = ReadInt32(data + *pos + 8);
    if (w < 1 || h < 1 || w > kJpegMaxSide || h > kJpegMaxSide || n < 1) return Record::Damaged;
    if (static_cast<size_t>(n) > MaxCompressedLevelSize(internalFormat, w, h)) return Record::Damaged;
    if (static_cast<size_t>(n) > size - *pos - 12) return Record::Damaged;
    level->width = w;
    level->height = h;
    level->size = n;
    level->offset = *pos + 12;
    *pos += 12 + static_cast<size_t>(n);
    return Record::Ok;
}

int LowResSetting() {
    if (!g_cache.lowResRead) {
        g_cache.lowRes = static_cast<int>(GetIniValue("low_res_textures", "engine.ini", 0.0f));
        g_cache.lowResRead = true;
    }
    return g_cache.lowRes;
}

} // namespace

std::string CompressedCacheName(const char* name) {
    if (!name) return std::string();
    size_t len = strlen(name);
    if (len > static_cast<size_t>(kTexturePathMax)) return std::string();
    if (strstr(name, ".cct")) return std::string(name);
    if (len < 4) return std::string();
    return std::string(name, len - 4) + ".cct";
}

bool IsCacheStale(const char* source, const char* cache) {
    FILE* src = FsOpen(source, "rb");
    if (!src) return false;
    fclose(src);
    FILE* c = FsOpen(cache, "rb");
    if (!c) return true;
    fclose(c);
    double sourceTime = 0, cacheTime = 0;
    if (!FsModificationTime(source, &sourceTime) || !FsModificationTime(cache, &cacheTime)) return true;
    return cacheTime < sourceTime;
}

size_t MaxCompressedLevelSize(int internalFormat, int width, int height) {
    if (width < 1 || height < 1) return 0;
    size_t blocks = static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4);
    switch (internalFormat) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
        return blocks * 8;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return blocks * 16;
    default:
        // Any other format the driver chose: no known format needs more than 16 bytes a texel.
        return static_cast<size_t>(width) * static_cast<size_t>(height) * 16;
    }
}

CacheParse ParseCompressedImage(const unsigned char* data, size_t size, int skip, CompressedImage* out) {
    out->levels.clear();
    if (!data || size < 4 || memcmp(data, "cctf", 4) != 0) return CacheParse::NotCache;
    if (size < kHeaderBytes) return CacheParse::Damaged;
    out->kind = ReadInt32(data + 4);
    out->internalFormat = ReadInt32(data + 8);
    size_t pos = kHeaderBytes;

    // Skipping never cuts below the level after the first one of 32 texels or less.
    CompressedLevel level;
    for (int skipped = 0; skipped < skip; ++skipped) {
        Record r = ReadLevel(data, size, &pos, out->internalFormat, &level);
        if (r == Record::Damaged) return CacheParse::Damaged;
        if (r == Record::End || level.width <= 32 || level.height <= 32) break;
    }
    for (;;) {
        Record r = ReadLevel(data, size, &pos, out->internalFormat, &level);
        if (r == Record::Damaged) return CacheParse::Damaged;
        if (r == Record::End) break;
        if (static_cast<int>(out->levels.size()) == kMaxCacheLevels) return CacheParse::Damaged;
        out->levels.push_back(level);
        if (level.width == 1 && level.height == 1) break;
    }
    // A chain with no level would leave the texture without an image.
    return out->levels.empty() ? CacheParse::Damaged : CacheParse::Ok;
}

void StoreCompressedImageToDisk(const char* name, int kind) {
    if (!IsDeveloperMode()) return;
    DrainGlErrors("StoreCompressedImageToDisk begin");
    std::string cacheName = CompressedCacheName(name);
    if (cacheName.empty()) return;
    ConsolePrintf("  Storing %s", cacheName.c_str());

    GLint internalFormat = 0, compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &compressed);
    // Only the driver's compressed bytes can be read back; an uncompressed texture has none.
    if (!compressed) return;

    static bool entryPointChecked = false;
    if (!entryPointChecked) {
        if (epoxy_gl_version() < 13 && !epoxy_has_gl_extension("GL_ARB_texture_compression")) {
            ConsolePrintf("glGetCompressedTexImageARB errror");
            exit(0);
        }
        entryPointChecked = true;
    }

    FsAtomicWrite w;
    FILE* f = FsBeginReplace(&w, cacheName.c_str());
    if (!f) return;
    bool ok = fwrite("cctf", 1, 4, f) == 4 && WriteInt32(f, kind) && WriteInt32(f, internalFormat);
    std::vector<unsigned char> buffer;
    for (int level = 0; ok && level < kMaxCacheLevels; ++level) {
        GLint lw = 0, lh = 0, n = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &lw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &lh);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &n);
        if (lw < 1 || lh < 1 || n < 1) break; // an incomplete chain ends here
        if (buffer.size() < static_cast<size_t>(n)) buffer.resize(static_cast<size_t>(n));
        glGetCompressedTexImageARB(GL_TEXTURE_2D, level, buffer.data());
        ok = WriteInt32(f, lw) && WriteInt32(f, lh) && WriteInt32(f, n) &&
             fwrite(buffer.data(), 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
        if (lw == 1 && lh == 1) break;
    }
    if (ok)
        FsCommitReplace(&w);
    else
        FsAbortReplace(&w);
    DrainGlErrors("StoreCompressedImageToDisk end");
}

bool ReadCompressedImageFromDisk(const char* name, int* kind) {
    DrainGlErrors("ReadCompressedImageFromDisk begin");
    std::string cacheName = CompressedCacheName(name);
    if (cacheName.empty()) return false;
    std::vector<unsigned char> file;
    if (!ReadWholeFile(cacheName.c_str(), static_cast<long long>(kCacheMaxFileBytes), &file)) return false;

    CompressedImage image;
    switch (ParseCompressedImage(file.data(), file.size(), LowResSetting() + GetTextureQuality(), &image)) {
    case CacheParse::NotCache:
        return false;
    case CacheParse::Damaged:
        ConsolePrintf("Error: damaged texture cache: %s", cacheName.c_str());
        return false;
    case CacheParse::Ok:
        break;
    }
    if (kind) *kind = image.kind;
    for (size_t i = 0; i < image.levels.size(); ++i) {
        const CompressedLevel& l = image.levels[i];
        glCompressedTexImage2DARB(GL_TEXTURE_2D, static_cast<GLint>(i),
                                  static_cast<GLenum>(image.internalFormat), l.width, l.height, 0, l.size,
                                  file.data() + l.offset);
        AddTextureMemoryBytes(l.size);
    }
    // A truncated chain stays usable: sampling stops at the last level that was stored.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(image.levels.size()) - 1);
    DrainGlErrors("ReadCompressedImageFromDisk end");
    return true;
}
