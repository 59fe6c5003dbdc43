// InitTextures: each material of a mesh bound to its texture, with the special material names
// that make animated, scrolling, rotating, environment-mapped and water surfaces.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "textures/FileBytes.h"
#include "textures/TextureRegistry.h"
#include "world/IndexedMesh.h"

namespace {

constexpr const char* kUntexturedTexture = "data\\Textures\\red.jpg";

// Keeps the separator so that a file name can be appended directly: "a\b.jpg" gives "a\". A path
// without a separator gives an empty string, which then means the current directory.
std::string DirectoryOf(const char* path) {
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p;
    return cut ? std::string(path, size_t(cut - path + 1)) : std::string();
}

// Completion flags from the registry's alpha kind; a failed load leaves no texture.
void LoadPlain(MeshMaterial& m, const char* path) {
    int kind = kAlphaNone;
    m.texture = int(LoadTexture(path, &kind));
    if (kind == kAlphaOpacity) m.alphaTested = 1;
    // Flags are only set here, never cleared, so an alphaTested already set on the material
    // survives an opaque texture.
    if (kind == kAlphaAlpha) m.blended = m.alphaTested = 1;
    if (m.alphaTested && m.texture) {
        // Cut-out foliage shows no seams between mip levels: one level per fragment halves the
        // texel reads of the foliage fill.
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    }
}

std::string FramePath(const std::string& prefix, int frame, const char* extension) {
    char number[16];
    snprintf(number, sizeof number, "%d", frame);
    return prefix + number + extension;
}

void LoadAnimated(MeshMaterial& m) {
    const size_t length = strlen(m.texturePath);
    // The path must end in a one-digit frame number and a four-character extension:
    // "fire_anim0.jpg" loses five characters and leaves "fire_anim", to which each frame number is
    // added.
    const std::string prefix(m.texturePath, length >= 5 ? length - 5 : 0);
    int frames = 0;
    // Counting stops at the first gap, so frames 0, 1 and 3 make an animation of two.
    while (frames < kMaxAnimationFrames && (FsExists(FramePath(prefix, frames, ".jpg").c_str()) ||
                                            FsExists(FramePath(prefix, frames, ".cct").c_str())))
        frames++;
    GLuint names[kMaxAnimationFrames] = {};
    if (frames > 0) glGenTextures(frames, names);
    // Only the first name and the frame count are kept, so later frames can be reached only as the
    // first name plus i. OpenGL does not promise consecutive names, hence the check; a gap is
    // logged and loading goes on.
    for (int i = 1; i < frames; ++i)
        if (names[i] != names[0] + GLuint(i)) {
            ConsoleAppendf("InitTextures: glGenTextures error");
            break;
        }
    for (int i = 0; i < frames; ++i) LoadTexture(FramePath(prefix, i, ".jpg").c_str(), nullptr, names[i]);
    m.frameCount = frames;
    m.firstFrameTexture = int(names[0]);
    m.texture = int(names[0]);
    // Default that stays in force when there is no anim_speed.ini next to the frames.
    m.frameRate = 0.1f;

    std::vector<unsigned char> ini;
    const std::string iniPath = DirectoryOf(m.texturePath) + "anim_speed.ini";
    if (ReadWholeFile(iniPath.c_str(), 1 << 20, &ini)) {
        // The file's bytes carry no terminator, and the search takes a C string.
        ini.push_back(0);
        FindAnimationSpeed(reinterpret_cast<const char*>(ini.data()), m.texturePath, &m.frameRate);
    }
}

// The first match wins, so the order matters: "ater_water" must be tested before "water", which it
// contains. "_uvanim" does not contain "_anim" and so gets past the first test. The tests are case
// sensitive and cover the whole path, so a directory name can trigger them too.
void BindMaterial(MeshMaterial& m) {
    const char* path = m.texturePath;
    auto has = [path](const char* part) { return strstr(path, part) != nullptr; };
    auto scrolling = [&m](float u, float v, int16_t kind) {
        m.uSpeed = u, m.vSpeed = v, m.surfaceKind = kind;
    };
    if (has("_anim")) return LoadAnimated(m);
    if (has("_env")) {
        LoadPlain(m, path);
        m.surfaceKind = kSurfaceEnvironmentMap;
    } else if (has("entilator")) {
        LoadPlain(m, path);
        m.rotationSpeed = 64.0f;
        m.surfaceKind = kSurfaceTexCoordAnimation;
    } else if (has("_lava")) {
        LoadPlain(m, path);
        scrolling(0.25f, 0.0f, kSurfaceTexCoordAnimation);
    } else if (has("ater_water")) {
        LoadPlain(m, path);
        scrolling(0.01f, 0.01f, kSurfaceBumpWater);
    } else if (has("Water") || has("water")) {
        LoadPlain(m, path);
        scrolling(0.01f, 0.01f, kSurfaceWater);
    } else if (has("_uvanim")) {
        LoadPlain(m, path);
        scrolling(0.0f, -0.25f, kSurfaceTexCoordAnimation);
    } else if (path[0] == 0 || strcmp(path, "none") == 0) {
        // Shown in plain red so that a model's missing texture is easy to spot; counts as opaque.
        m.texture = int(LoadTexture(kUntexturedTexture));
        m.opaque = 1;
        LogPrintf("Warning: untextured material");
    } else {
        LoadPlain(m, path);
    }
}

} // namespace

void CIndexedMesh::InitTextures() {
    LogPrintf("  Loading textures . . .");
    RefreshLoadingScreen(nullptr);
    if (!hasTexCoords) ConsolePrintf("warning: no tex coordinates");
    // Without faces or texture coordinates no material is touched, not even to receive the red
    // texture.
    if (faces.empty() || !hasTexCoords) return;
    for (int i = 0; i < materialCount; ++i) {
        BindMaterial(materials[i]);
        RefreshLoadingScreen(nullptr);
    }
}
