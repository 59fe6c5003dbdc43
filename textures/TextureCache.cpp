// The ".cct" compressed texture cache on disk: written from the driver, read back into textures.
#include "textures/TextureCache.h"

#include "foundation/ByteOrder.h"
#include "foundation/Fatal.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/GlErrors.h"
#include "textures/FileBytes.h"
#include "textures/Jpeg.h"
#include "textures/TextureRegistry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Saves the driver's compressed mip chain of a texture next to its source image and later uploads
// it again in place of decoding that source. Storing reads the levels back from the bound 2D
// texture, and loading parses the whole file in memory before uploading to the bound 2D texture,
// so the caller must bind the right one first. Both derive the file name the same way. Neither
// compares file times; that check is a separate call for the caller to make beforehand. The only
// state kept between loads is one quality setting.
struct CacheState {
    bool lowResRead = false;
    int lowRes = 0; // low_res_textures, read once
};
CacheState s_cache;

// Bytes go out in little-endian order on any host, as the parser reads them. A short write returns
// false, so calls can be chained with &&.
bool WriteInt32(FILE* f, int32_t v) {
    unsigned char b[4];
    PutLeI32(b, v);
    return fwrite(b, 1, 4, f) == 4;
}

// A cache made on another machine may hold a format this driver cannot take; the source is
// decoded instead of uploading levels that would only raise errors.
bool DriverHasCompressedFormat(int format) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // count stays 0 if the query fails; the bounds also keep a nonsensical answer from sizing the
    // vector.
    if (count <= 0 || count > 1024) return false;
    std::vector<GLint> formats(static_cast<size_t>(count));
    glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    for (GLint f : formats)
        if (f == format) return true;
    return false;
}

// A separate flag records that the setting was read, since 0 is a valid value. A change to
// engine.ini takes effect only at the next start.
int LowResSetting() {
    if (!s_cache.lowResRead) {
        s_cache.lowRes = static_cast<int>(GetIniValue("low_res_textures", "engine.ini", 0.0f));
        s_cache.lowResRead = true;
    }
    return s_cache.lowRes;
}

} // namespace

std::string CompressedCacheName(const char* name) {
    if (!name) return std::string();
    size_t len = strlen(name);
    if (len > static_cast<size_t>(kTexturePathMax)) return std::string();
    if (strstr(name, ".cct")) return std::string(name);
    if (len < 4) return std::string();
    // Replaces the last four characters whatever they are, so "wood.jpg" becomes "wood.cct"; names
    // need a three-letter extension. An empty result means no cache name, and both the store and
    // the load give up on it.
    return std::string(name, len - 4) + ".cct";
}

// A missing source means not stale, so a cache can stand without its image. A missing cache or an
// unreadable time counts as stale, and equal times count as fresh.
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

void StoreCompressedImageToDisk(const char* name, int kind) {
    if (!IsDeveloperMode()) return;
    DrainGLErrors("StoreCompressedImageToDisk begin");
    std::string cacheName = CompressedCacheName(name);
    if (cacheName.empty()) return;
    ConsolePrintf("  Storing %s", cacheName.c_str());

    // Starting from 0 makes a failed query look like an uncompressed texture, which ends the store
    // before a file is opened.
    GLint internalFormat = 0, compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &compressed);
    // Only the driver's compressed bytes can be read back; an uncompressed texture has none.
    if (!compressed) return;

    static bool entryPointChecked = false;
    if (!entryPointChecked) {
        // epoxy reports the version as ten times the major number plus the minor, so 13 is OpenGL
        // 1.3, where compressed textures became core. Older drivers need the extension.
        if (epoxy_gl_version() < 13 && !epoxy_has_gl_extension("GL_ARB_texture_compression")) {
            ConsolePrintf("glGetCompressedTexImageARB errror");
            FatalError(kExitMissingCapability, "glGetCompressedTexImageARB is not available");
        }
        entryPointChecked = true;
    }

    FsAtomicWrite w;
    FILE* f = FsBeginReplace(&w, cacheName.c_str());
    if (!f) return;
    // This order (magic, kind, format) is the 12-byte header ParseCompressedImage expects.
    bool ok = fwrite("cctf", 1, 4, f) == 4 && WriteInt32(f, kind) && WriteInt32(f, internalFormat);
    std::vector<unsigned char> buffer;
    // The bound is the same level limit the parser enforces, and a failed write stops the loop
    // through ok.
    for (int level = 0; ok && level < kMaxCacheLevels; ++level) {
        GLint lw = 0, lh = 0, n = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &lw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &lh);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &n);
        if (lw < 1 || lh < 1 || n < 1) break; // an incomplete chain ends here
        // The driver writes n bytes into the buffer, so it must be that large before the call. It
        // never shrinks, so smaller levels reuse the first allocation.
        if (buffer.size() < static_cast<size_t>(n)) buffer.resize(static_cast<size_t>(n));
        glGetCompressedTexImageARB(GL_TEXTURE_2D, level, buffer.data());
        ok = WriteInt32(f, lw) && WriteInt32(f, lh) && WriteInt32(f, n) &&
             fwrite(buffer.data(), 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
        if (lw == 1 && lh == 1) break;
    }
    // The file takes its final name only if every write succeeded.
    if (ok)
        FsCommitReplace(&w);
    else
        FsAbortReplace(&w);
    DrainGLErrors("StoreCompressedImageToDisk end");
}

// All checks come before *kind is set and before the first upload, so a false return leaves the
// caller's kind and the bound texture's levels untouched and the source can be decoded instead.
bool ReadCompressedImageFromDisk(const char* name, int* kind) {
    DrainGLErrors("ReadCompressedImageFromDisk begin");
    std::string cacheName = CompressedCacheName(name);
    if (cacheName.empty()) return false;
    std::vector<unsigned char> file;
    if (!ReadWholeFile(cacheName.c_str(), static_cast<long long>(kCacheMaxFileBytes), &file)) return false;

    CompressedImage image;
    // The two settings add up to the number of top levels to skip: with 1 and 1, a 1024-texel
    // chain starts at its 256 level.
    switch (ParseCompressedImage(file.data(), file.size(), LowResSetting() + GetTextureQuality(), &image)) {
    case CacheParse::NotCache:
        return false;
    case CacheParse::Damaged:
        ConsolePrintf("Error: damaged texture cache: %s", cacheName.c_str());
        return false;
    case CacheParse::Ok:
        break;
    }
    if (!DriverHasCompressedFormat(image.internalFormat)) {
        ConsolePrintf("Warning: texture cache format not supported by this driver: %s", cacheName.c_str());
        return false;
    }
    if (kind) *kind = image.kind;
    for (size_t i = 0; i < image.levels.size(); ++i) {
        const CompressedLevel& l = image.levels[i];
        // Levels are numbered from the first one kept, so a skipped chain still begins at GL level
        // 0. The pointer reaches into file, which must outlive this loop.
        glCompressedTexImage2DARB(GL_TEXTURE_2D, static_cast<GLint>(i),
                                  static_cast<GLenum>(image.internalFormat), l.width, l.height, 0, l.size,
                                  file.data() + l.offset);
        AddTextureMemoryBytes(l.size);
    }
    // A truncated chain stays usable: sampling stops at the last level that was stored.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(image.levels.size()) - 1);
    DrainGLErrors("ReadCompressedImageFromDisk end");
    return true;
}
