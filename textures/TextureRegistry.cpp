// The texture registry and LoadTexture: JPEG or cache, alpha companions, quality reloads.
#include "textures/TextureRegistry.h"

#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/GlErrors.h"
#include "textures/Jpeg.h"
#include "textures/TextureCache.h"
#include "textures/CutoutMips.h"
#include "textures/TexturesGl.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a path into a GL texture name and remembers the result in one file-level table, so a
// repeated path skips the upload. A request tries the table first, then a fresh cache, then a JPEG
// merged with an alpha companion, and last the plain JPEG; both JPEG routes end by storing a
// cache. Uploading and storing act on the currently bound 2D texture, so binding has to come
// first. Reloading takes the same route with the table switched off, which brings new data into
// the existing names.
struct RegistryEntry {
    char path[kTexturePathMax + 1];
    unsigned int id;
    int kind;
};

struct RegistryState {
    RegistryEntry entries[kTextureRegistrySize] = {};
    int count = 0;
    // Off only while ReloadTextures runs: lookups then miss and registrations are ignored.
    bool active = true;
    int quality = 0;     // top mip levels skipped from caches: 0 Full, 1 half, 2 quarter
    int memoryBytes = 0; // decal and normal-map bytes uploaded
    char stats[64] = "";
    int statsCalls = 100; // the first call computes
};
RegistryState s_registry;

// Linear search by exact spelling, so two spellings of one file are two entries. Null also while
// the table is inactive.
const RegistryEntry* FindEntry(const char* path) {
    if (!s_registry.active) return nullptr;
    for (int i = 0; i < s_registry.count; ++i)
        if (strcmp(s_registry.entries[i].path, path) == 0) return &s_registry.entries[i];
    return nullptr;
}

void Register(const char* path, int kind, unsigned int id) {
    // The editor's generated terrain art textures change while it runs: never cached by path.
    if (!s_registry.active || strstr(path, "arttex")) return;
    // A full table does not fail the load: the texture stays usable, but the next request for this
    // path loads it again.
    if (s_registry.count == kTextureRegistrySize) {
        ConsolePrintf("  Texture registry overflow");
        return;
    }
    RegistryEntry& e = s_registry.entries[s_registry.count++];
    // LoadTexture has already refused paths over kTexturePathMax, so the copy is not cut short.
    snprintf(e.path, sizeof e.path, "%s", path);
    e.id = id;
    e.kind = kind;
}

// The callers pass 3 or 4 bytes times 1.33 for the mip chain, and the total counts a quarter of
// that. A first 256x256 RGBA image adds 65536 * 5.32 * 0.25, about 87162 bytes.
void AddMemory(int width, int height, float bytesPerTexel) {
    s_registry.memoryBytes = static_cast<int>(static_cast<float>(s_registry.memoryBytes) +
                                              static_cast<float>(width * height) * bytesPerTexel * 0.25f);
}

unsigned int BindTarget(unsigned int* id) {
    // A name is generated only for id 0; a reload passes its old name, so holders of that name see
    // the new image.
    if (*id == 0) glGenTextures(1, id);
    glBindTexture(GL_TEXTURE_2D, *id);
    SetDefaultTextureParameters();
    // A reload may follow a shorter chain read from a cache; a full chain is used whole again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    return *id;
}

// Colour plus an alpha companion "<stem of path><suffix>.jpg"; 0 when there is none.
unsigned int MergeAlpha(const char* path, const char* suffix, unsigned int* id) {
    size_t len = strlen(path);
    char alphaName[kTexturePathMax + 8];
    // Replaces the last four characters, so "leaf.jpg" with "_alp" gives "leaf_alp.jpg". The
    // caller must guarantee at least four. The longest result, 251 + 4 + 4 characters and the
    // terminator, fits the buffer.
    snprintf(alphaName, sizeof alphaName, "%.*s%s.jpg", static_cast<int>(len - 4), path, suffix);

    int aw = 0, ah = 0;
    // The companion is tried before the colour image, so a texture without one costs no extra
    // colour decode.
    unsigned char* alpha = loadJPG(alphaName, &aw, &ah);
    if (!alpha) return 0;
    int w = 0, h = 0;
    unsigned char* colour = loadJPG(path, &w, &h);
    if (!colour) {
        FreeJPG(alpha);
        ConsolePrintf("Error loading texture: %s", path);
        return 0;
    }

    std::vector<unsigned char> scaledAlpha;
    const unsigned char* alphaPixels = alpha;
    // The merge below pairs texels by index, so the alpha image must first have the colour image's
    // size.
    if (aw != w || ah != h) {
        ConsolePrintf("  Scaling texture %s to %dx%d . . .", alphaName, w, h);
        scaledAlpha.resize(static_cast<size_t>(w) * h * 3);
        ScaleImagePacked(GL_RGB, aw, ah, alpha, w, h, scaledAlpha.data());
        alphaPixels = scaledAlpha.data();
        ConsoleAppendf(" OK");
    }

    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        memcpy(&rgba[i * 4], colour + i * 3, 3);
        // The companion is decoded as RGB; its first channel serves as the alpha value.
        rgba[i * 4 + 3] = alphaPixels[i * 3];
    }
    FreeJPG(alpha);
    FreeJPG(colour);

    // Bound only once both images are decoded, so a missing companion leaves the name and its
    // contents untouched.
    BindTarget(id);
    BuildCutoutMipmaps(HasTextureCompression() ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : GL_RGBA, w, h,
                       rgba.data());
    AddMemory(w, h, 5.32f);
    return *id;
}

unsigned int Fail(int* kind, int value) {
    *kind = value;
    DrainGLErrors("LoadTexture end2");
    return 0;
}

} // namespace

void SetDefaultTextureParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// A null or overlong path gives 0 and kAlphaNone; an unreadable JPEG gives 0 and kAlphaColour.
unsigned int LoadTexture(const char* path, int* kindOut, unsigned int id) {
    int localKind = 0;
    int* kind = kindOut ? kindOut : &localKind;
    DrainGLErrors("LoadTexture begin");
    if (!path) return Fail(kind, kAlphaNone);
    size_t len = strlen(path);
    if (len > static_cast<size_t>(kTexturePathMax)) {
        ConsolePrintf("Error: texture path too long: %.64s...", path);
        return Fail(kind, kAlphaNone);
    }

    if (const RegistryEntry* e = FindEntry(path)) {
        *kind = e->kind;
        return e->id;
    }

    std::string cacheName = CompressedCacheName(path);
    // A path that already names a cache has no separate source to compare with, so the age test is
    // skipped.
    if (!cacheName.empty() && FsExists(cacheName.c_str()) &&
        (strstr(path, ".cct") || !IsCacheStale(path, cacheName.c_str()))) {
        // The cache reader uploads into the bound texture, so the bind comes first. If the read
        // fails, id keeps the name and the JPEG route below reuses it.
        BindTarget(&id);
        if (ReadCompressedImageFromDisk(cacheName.c_str(), kind)) {
            Register(path, *kind, id);
            DrainGLErrors("LoadTexture end1");
            return id;
        }
    }

    ConsolePrintf("  Loading original jpeg: %s", path);
    unsigned int loaded = 0;
    if (len >= 4) {
        // Tried in order and the first hit wins, so an "alp" image takes precedence over an "opa"
        // image.
        static const struct {
            const char* suffix;
            int kind;
        } kCompanions[] = {
            {"alp", kAlphaAlpha}, {"_alp", kAlphaAlpha}, {"opa", kAlphaOpacity}, {"_opa", kAlphaOpacity}};
        for (const auto& c : kCompanions) {
            if ((loaded = MergeAlpha(path, c.suffix, &id)) != 0) {
                *kind = c.kind;
                break;
            }
        }
    }
    if (!loaded) {
        *kind = kAlphaColour;
        int w = 0, h = 0;
        unsigned char* rgb = loadJPG(path, &w, &h);
        if (!rgb) {
            ConsolePrintf("Error loading texture: %s", path);
            return Fail(kind, kAlphaColour);
        }
        BindTarget(&id);
        BuildMipmapsPacked(HasTextureCompression() ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_RGB, w, h, GL_RGB,
                           rgb);
        FreeJPG(rgb);
        AddMemory(w, h, 3.99f);
    }

    Register(path, *kind, id);
    // Must run while the new texture is still bound, because the store reads its levels back from
    // GL.
    StoreCompressedImageToDisk(cacheName.c_str(), *kind);
    DrainGLErrors("LoadTexture end3");
    return id;
}

unsigned int LoadTexture(const char* path) {
    return LoadTexture(path, nullptr, 0u);
}
unsigned int LoadTexture(const char* path, int* kind) {
    return LoadTexture(path, kind, 0u);
}
// For callers that already own the name: they get the alpha kind back, which is kAlphaColour even
// when the JPEG cannot be read.
int LoadTexture(const char* path, TextureId id) {
    int kind = 0;
    LoadTexture(path, &kind, id.name);
    return kind;
}
unsigned int LoadTextureForLibrary(const char* path, int* kind) {
    return LoadTexture(path, kind, 0u);
}

void ReloadTextures(bool cycleQuality) {
    ConsolePrintf("Reloading textures . . .");
    if (cycleQuality) {
        static const char* const kNames[] = {" Full", " 1/2 of full", " 1/4 of full"};
        // Cycles 0, 1, 2, 0. It must change before the loop, since the cache reader picks its
        // first level from it.
        s_registry.quality = (s_registry.quality + 1) % 3;
        ConsoleAppendf("%s", kNames[s_registry.quality]);
    }
    // Without this each load would return its registered result at once. It also keeps count fixed
    // during the loop, as Register adds nothing.
    s_registry.active = false;
    for (int i = 0; i < s_registry.count; ++i) {
        RegistryEntry& e = s_registry.entries[i];
        LoadTexture(e.path, &e.kind, e.id);
    }
    s_registry.active = true;
}

int GetTextureQuality() {
    return s_registry.quality;
}

const char* GetTextureStats() {
    // The counter starts at 100, so call 1 computes and resets it; calls 2 to 101 return the
    // stored text and call 102 computes again.
    if (++s_registry.statsCalls <= 100) return s_registry.stats;
    s_registry.statsCalls = 0;
    int resident = 0;
    for (int i = 0; i < s_registry.count; ++i) {
        GLboolean isResident = GL_FALSE;
        // The return value is the answer here: GL returns true when all queried names are resident
        // and then leaves the array unwritten.
        if (glAreTexturesResident(1, &s_registry.entries[i].id, &isResident)) ++resident;
    }
    snprintf(s_registry.stats, sizeof s_registry.stats, "TexStat %d/%d", resident, s_registry.count);
    return s_registry.stats;
}

int GetTextureMemoryBytes() {
    return s_registry.memoryBytes;
}
void AddTextureMemoryBytes(int bytes) {
    s_registry.memoryBytes += bytes;
}

void ResetTextureRegistry() {
    // Clears the bookkeeping only; the GL texture names are not deleted.
    s_registry = RegistryState();
}
int GetRegisteredTextureCount() {
    return s_registry.count;
}
