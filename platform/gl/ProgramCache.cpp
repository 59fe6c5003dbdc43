// The cache of generated programs: one linked program per key, built the first time the key is
// seen and kept; the uniform uploads into it; the compile and link steps and their reports.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/gl/EmulationState.h"

namespace {

GLuint CompileFragment(const std::string& source) {
    return CompileEmulationShader(GL_FRAGMENT_SHADER, source.c_str(), "vendor state program");
}

// Links the fragment shader (0: fixed-function fragment stage) with the vertex stage (null:
// fixed-function vertex stage), the stage's attributes at their fixed locations.
GLuint Link(GLuint fragment, const VertexStageData* stage) {
    GLuint program = epoxy_glCreateProgram();
    if (fragment) epoxy_glAttachShader(program, fragment);
    if (stage) {
        epoxy_glAttachShader(program, stage->shader);
        // Attribute bindings only take effect at the next link, so this loop must stay ahead of
        // epoxy_glLinkProgram. Names go to index plus one: the first attribute gets location 1.
        for (size_t i = 0; i < stage->attributes.size(); ++i)
            epoxy_glBindAttribLocation(program, GLuint(i + 1), stage->attributes[i].c_str());
    }
    epoxy_glLinkProgram(program);
    GLint ok = 0;
    epoxy_glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        epoxy_glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        fprintf(stderr, "Error: vendor state program does not link: %s\n", log);
        epoxy_glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Needs a linked program. Each sampler is set once here, since texN reads unit N for good; the
// other locations are kept for UploadUniforms, with -1 for a name the program does not use.
void FindUniforms(Program& p) {
    GLint previous = 0;
    // epoxy_glUniform1i writes to the current program, so p is made current for the samplers and
    // the previous program is put back at the end.
    epoxy_glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    epoxy_glUseProgram(p.program);
    for (int i = 0; i < kShaderUnits; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "tex%d", i);
        GLint loc = epoxy_glGetUniformLocation(p.program, name);
        if (loc >= 0) epoxy_glUniform1i(loc, i);
        snprintf(name, sizeof(name), "offm%d", i);
        p.offset[i] = epoxy_glGetUniformLocation(p.program, name);
        snprintf(name, sizeof(name), "eye%d", i);
        p.eye[i] = epoxy_glGetUniformLocation(p.program, name);
    }
    p.cc0 = epoxy_glGetUniformLocation(p.program, "cc0");
    p.cc1 = epoxy_glGetUniformLocation(p.program, "cc1");
    epoxy_glUseProgram(GLuint(previous));
}

// A failed compile or link is stored too, with program 0, so the same key is found next time
// instead of being compiled again at each draw. programsBuilt therefore counts attempts, not
// successes.
Program* BuildProgram(const ProgramKey& k, uint64_t hash) {
    auto p = std::make_unique<Program>();
    p->key = k;
    p->hash = hash;
    p->uploadedVersion = ~0u;
    ++Emu().cache.stats.programsBuilt;
    GLuint fragment = 0;
    bool emulatedFragment = k.combiners || k.shaders;
    if (emulatedFragment) {
        Emu().cache.lastSource = GenerateSource(k);
        fragment = CompileFragment(Emu().cache.lastSource);
    }
    // A fragment of 0 means either that no generated stage is wanted, which still links, or that
    // its compile failed, which leaves program at 0.
    if (fragment || !emulatedFragment) p->program = Link(fragment, FindVertexStage(k.vertexStage));
    if (fragment) epoxy_glDeleteShader(fragment); // the program keeps it
    if (p->program) FindUniforms(*p);
    // The list holds unique_ptrs, so the pointer returned below stays valid when the vector grows.
    Emu().cache.programs.push_back(std::move(p));
    Emu().cache.stats.cachedPrograms = unsigned(Emu().cache.programs.size());
    return Emu().cache.programs.back().get();
}

} // namespace

Program* FindProgram(const ProgramKey& k) {
    // Draw after draw mostly keeps its state: the last program is compared before any hashing.
    Program* last = Emu().cache.last;
    if (last && memcmp(&last->key, &k, sizeof(k)) == 0) return last;
    const uint64_t hash = HashKey(k);
    for (auto& p : Emu().cache.programs) {
        // The hash only screens candidates; the byte comparison decides, so two keys with the same
        // hash still get separate programs.
        if (p->hash == hash && memcmp(&p->key, &k, sizeof(k)) == 0) return p.get();
    }
    return BuildProgram(k, hash);
}

void UploadUniforms(Program& p) {
    const EmulationState& e = Emu();
    // One version covers the whole set: a change to one constant resends every colour, matrix and
    // eye this program uses.
    if (p.uploadedVersion == e.uniformVersion) return;
    if (p.cc0 >= 0) epoxy_glUniform4fv(p.cc0, 1, e.combiners.constant0);
    if (p.cc1 >= 0) epoxy_glUniform4fv(p.cc1, 1, e.combiners.constant1);
    for (int i = 0; i < kShaderUnits; ++i) {
        if (p.offset[i] >= 0) epoxy_glUniform4fv(p.offset[i], 1, e.shaders.unit[i].offsetMatrix);
        if (p.eye[i] >= 0) epoxy_glUniform3fv(p.eye[i], 1, e.shaders.unit[i].constEye);
    }
    p.uploadedVersion = e.uniformVersion;
}

// The vertex stage's uniforms whose values changed since this program last had them.
void UploadStageUniforms(Program& p, const VertexStageData& stage) {
    for (size_t i = 0; i < stage.uniforms.size(); ++i) {
        const StageUniform& u = stage.uniforms[i];
        // Slots are added in index order, so both vectors stay in step with stage.uniforms, and
        // uniforms the stage gains later are looked up when first met.
        if (i >= p.stageLocation.size()) {
            p.stageLocation.push_back(epoxy_glGetUniformLocation(p.program, u.name.c_str()));
            p.stageVersion.push_back(0);
        }
        if (p.stageVersion[i] == u.version) continue;
        // Only what was set: a bone array is sized for the largest skeleton.
        if (p.stageLocation[i] >= 0 && u.setCount > 0)
            epoxy_glUniform4fv(p.stageLocation[i], u.setCount, u.values.data());
        p.stageVersion[i] = u.version;
    }
}

void ForgetProgramsOfStage(unsigned stage) {
    auto& list = Emu().cache.programs;
    EmulationState& e = Emu();
    // Walks from the back so that an erase moves only entries already visited: with three
    // programs, i is 2, 1, 0.
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i]->key.vertexStage != stage) continue;
        // Failed entries have program 0, as does boundEmulated when nothing is bound, hence the
        // first test. The switch comes before the delete because GL keeps a current program alive
        // until it is replaced.
        if (e.cache.boundEmulated && e.cache.boundEmulated == list[i]->program) {
            epoxy_glUseProgram(e.cache.appProgram);
            e.cache.boundEmulated = 0;
        }
        if (list[i]->program) epoxy_glDeleteProgram(list[i]->program);
        // Must be cleared before the erase frees the entry, or FindProgram would compare against
        // freed memory.
        if (Emu().cache.last == list[i].get()) Emu().cache.last = nullptr;
        list.erase(list.begin() + long(i));
    }
    Emu().cache.stats.cachedPrograms = unsigned(list.size());
}

GlEmulationStats GlEmulationGetStats() {
    return Emu().cache.stats;
}
// The pointer lasts only until the next generated build replaces lastSource. The text is stored
// before it is compiled, so a source that failed can be read here too.
const char* GlEmulationLastShaderSource() {
    return Emu().cache.lastSource.c_str();
}

// The caller owns the returned shader and deletes it; on failure it is already deleted and 0 comes
// back.
GLuint CompileEmulationShader(GLenum type, const char* source, const char* what) {
    GLuint shader = epoxy_glCreateShader(type);
    epoxy_glShaderSource(shader, 1, &source, nullptr);
    epoxy_glCompileShader(shader);
    GLint ok = 0;
    epoxy_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[1024] = {};
    epoxy_glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    fprintf(stderr, "Error: %s does not compile: %s\n", what, log);
    epoxy_glDeleteShader(shader);
    return 0;
}
