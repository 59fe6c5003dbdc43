// The ground's shading program: the two texture layers and the fog in as few operations per
// pixel as they take, with the fixed function's results.
#include "external/terrain/TerrainProgram.h"

#include <cstdio>

#include "external/terrain/TerrainLocal.h"
#include "platform/gl/Gl.h"

namespace {

// Texture coordinates come from the generation planes (object linear, s and t only) and fog
// from the eye-plane distance, as the fixed function makes them. Only the fog factor moves to
// the vertices: linear fog is linear in the eye depth, so interpolating it and clamping per
// pixel gives what the per-pixel formula gives. ftransform keeps the depth exactly that of the
// fixed-function passes drawn over the ground.
const char* const kVertexSource = R"(#version 120
varying vec4 layers;
varying float fogFactor;
void main() {
    gl_Position = ftransform();
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_ClipVertex = eye;
    layers = vec4(dot(gl_ObjectPlaneS[0], gl_Vertex), dot(gl_ObjectPlaneT[0], gl_Vertex),
                  dot(gl_ObjectPlaneS[1], gl_Vertex), dot(gl_ObjectPlaneT[1], gl_Vertex));
    fogFactor = (gl_Fog.end - abs(eye.z)) * gl_Fog.scale;
}
)";

// The cover is modulated by white (the colour is always 1), so it is the texel itself; the
// detail is added signed and clamped, as the combiner stage does.
const char* const kFragmentSource = R"(
uniform sampler2D cover;
uniform sampler2D detail;
varying vec4 layers;
varying float fogFactor;
void main() {
    vec3 c = texture2D(cover, layers.xy).rgb;
#if DETAIL
    c = clamp(c + texture2D(detail, layers.zw).rgb - 0.5, 0.0, 1.0);
#endif
#if FOG
    c = mix(gl_Fog.color.rgb, c, clamp(fogFactor, 0.0, 1.0));
#endif
    gl_FragColor = vec4(c, 1.0);
}
)";

struct GroundProgramState {
    bool tried = false;
    GLuint program[4] = {}; // by detail + 2 * fog; 0 where it did not build
};
GroundProgramState s_ground;

GLuint Compile(GLenum kind, const char* header, const char* body) {
    GLuint shader = glCreateShader(kind);
    const char* parts[2] = {header, body};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        TerrainPrint("Warning: terrain: ground program not compiled: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Build(bool detail, bool fog) {
    char header[96];
    snprintf(header, sizeof header, "#version 120\n#define DETAIL %d\n#define FOG %d\n", detail ? 1 : 0,
             fog ? 1 : 0);
    GLuint vs = Compile(GL_VERTEX_SHADER, "", kVertexSource);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header, kFragmentSource);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            TerrainPrint("Warning: terrain: %s", "ground program not linked");
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (program) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "cover"), 0);
        glUniform1i(glGetUniformLocation(program, "detail"), 1);
        glUseProgram(0);
    }
    return program;
}

} // namespace

void CreateGroundPrograms() {
    GroundProgramState& s = s_ground;
    if (s.tried) return;
    s.tried = true;
    // Programs need GLSL 1.20; without it the fixed function draws.
    const char* sl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    int major = 0, minor = 0;
    if (!sl || sscanf(sl, "%d.%d", &major, &minor) != 2 || major * 100 + minor < 120) return;
    for (int i = 0; i < 4; i++) s.program[i] = Build(i & 1, i & 2);
}

void ReleaseGroundPrograms() {
    GroundProgramState& s = s_ground;
    for (GLuint& p : s.program) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    s.tried = false;
}

bool BindGroundProgram(bool detail, bool fog) {
    const GLuint p = s_ground.program[(detail ? 1 : 0) + (fog ? 2 : 0)];
    if (!p) return false;
    glUseProgram(p);
    return true;
}

void UnbindGroundProgram() {
    glUseProgram(0);
}
