#pragma once
// The texture registry and the general texture loader: every decal texture goes through
// LoadTexture, which prefers the ".cct" cache, merges alpha companions, builds mipmaps, and
// records the result so that one path loads only once.
#include <type_traits>

// Alpha kinds reported by every load.
enum TextureAlphaKind : int {
    kAlphaNone = 0,    // nothing loaded
    kAlphaColour = 1,  // colour only
    kAlphaOpacity = 2, // colour with an "opa" image
    kAlphaAlpha = 3,   // colour with an "alp" image
};

constexpr int kTextureRegistrySize = 256;
constexpr int kTexturePathMax = 255; // longer paths are refused

// Loads `path` into texture name `id` (0: a new name). Returns the id, 0 on failure; the alpha
// kind goes to `kind` when given. A registered path returns its first result again.
unsigned int LoadTexture(const char* path, int* kind, unsigned int id);
unsigned int LoadTexture(const char* path);
unsigned int LoadTexture(const char* path, int* kind);
// A texture name given to a load (0: make a new one). A type of its own, so that the form with
// a path and an id is never mistaken for the form with a place for the kind.
struct TextureId {
    unsigned int name = 0;
};
// Loads into the given texture name and returns the alpha kind instead of the id.
int LoadTexture(const char* path, TextureId id);
// The same with the name as a number: LoadTexture(path, 14), and LoadTexture(path, 0) for a new
// name (a plain 0 would otherwise bind to the kind pointer).
template <class T>
requires std::is_integral_v<T>
int LoadTexture(const char* path, T id) {
    return LoadTexture(path, TextureId{static_cast<unsigned int>(id)});
}

// Form handed to the terrain and animation libraries as their texture loader.
using TextureLoaderFn = unsigned int (*)(const char* path, int* kind);
unsigned int LoadTextureForLibrary(const char* path, int* kind);

// Trilinear filtering, repeat wrap, modulate, on the bound 2D texture.
void SetDefaultTextureParameters();

// Reloads every registered texture into its name; `cycleQuality` first advances the quality
// level (Full, 1/2, 1/4 — the number of top mip levels skipped from caches).
void ReloadTextures(bool cycleQuality);
int GetTextureQuality();

// "TexStat resident/registered", recomputed on the first call and every 101st after.
const char* GetTextureStats();

// Bytes of decal and normal-map texture memory uploaded so far.
int GetTextureMemoryBytes();
void AddTextureMemoryBytes(int bytes);

// Back to the start-of-run state (empty, active, quality Full, counters zero); for tests.
void ResetTextureRegistry();
int GetRegisteredTextureCount();
