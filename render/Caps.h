#pragma once
// OpenGL capabilities: the capability record, the start-up check and the entry-point loader.

// Thirteen one-byte flags, all false until CheckCapabilities runs; read-only afterwards.
struct GLCapabilities {
    bool multitexture;       // GL_ARB_multitexture (required)
    bool s3tc;               // GL_S3_s3tc (passed to the terrain library)
    bool textureCompression; // GL_ARB_texture_compression (required)
    bool swapControl;        // WGL_EXT_swap_control
    bool vertexArrayRange;   // GL_NV_vertex_array_range (required; off when pip_allow_VAR is 0)
    bool textureEnvCombine;  // GL_EXT_texture_env_combine (required)
    bool textureLodBias;     // GL_EXT_texture_lod_bias
    bool cubeMap;            // GL_EXT_texture_cube_map (required)
    bool registerCombiners;  // GL_NV_register_combiners (required)
    bool fence;              // GL_NV_fence (required)
    bool textureShader;      // GL_NV_texture_shader (advanced rendering mode only)
    bool vertexProgram;      // GL_NV_vertex_program (advanced rendering mode only)
    bool generateMipmap;     // GL_SGIS_generate_mipmap
};
static_assert(sizeof(GLCapabilities) == 13, "thirteen one-byte flags");

extern GLCapabilities GLCaps;

// The whole capability check of start-up, after the context is current and before the window
// is shown: identification lines, the extension lines, the refusal paths (log lines), the
// pip_allow_VAR override, the rendering-mode check, the entry points and vertical sync.
// renderMode is m_render_mode (0 = advanced); vsyncOff is m_vsync_off. False means "stop".
bool CheckCapabilities(int renderMode, bool vsyncOff);

// Sets one flag by a substring search in the extension string and prints
// "  found %s" / "  %s not found". Returns the flag.
bool CheckExtension(const char* name, bool& field);

// Resolves the entry points of every extension of a blank-separated list that the extension
// string holds as a whole word; true when none failed.
bool LoadExtensionEntryPoints(const char* extensionList);
// Extensions of the loader's calls so far that were missing or failed (blank-separated).
const char* ExtensionLoadFailures();
// Address the loader resolved for an entry point name; null when not loaded.
void* LoadedEntryPoint(const char* name);

// Whether the extension string names GL_EXT_texture_lod_bias; tested on first use, so it also
// answers before the start-up check ran.
bool HasLodBias();

// After the window is shown: "Extensions: " and the whole extension string into the log.
void LogExtensionString();

// The warning text for the end of shutdown when the advanced mode was chosen but cannot run;
// null when there is nothing to show. Title: CapabilityWarningTitle.
const char* CapabilityWarningText(int renderMode);
inline constexpr const char* CapabilityWarningTitle = "Amber Reach Error";

// Tests only: all flags false and the loader forgotten.
void ResetCapabilitiesForTest();
