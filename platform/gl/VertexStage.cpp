// Vertex stages of the program's own: compiled once, their uniform values kept here and
// uploaded by the linked programs of ProgramCache.cpp.
#include "platform/gl/VertexStage.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gl/EmulationState.h"

namespace {

// Reads the leading "major.minor" and ignores text after it: "1.20" gives 1 * 100 + 20 = 120 and
// passes, "1.10" gives 110 and fails. A null string counts as no GLSL.
bool DriverHasGlsl() {
    const char* sl = reinterpret_cast<const char*>(epoxy_glGetString(GL_SHADING_LANGUAGE_VERSION));
    int major = 0, minor = 0;
    return sl && sscanf(sl, "%d.%d", &major, &minor) == 2 && major * 100 + minor >= 120;
}

} // namespace

// The pointer belongs to the stage list. It stays valid when other stages are added, because the
// list holds unique_ptrs, and ends with GlDeleteVertexStage.
VertexStageData* FindVertexStage(unsigned id) {
    if (!id) return nullptr;
    for (auto& s : Emu().stages.stages)
        if (s->id == id) return s.get();
    return nullptr;
}

unsigned GlCreateVertexStage(const char* source, const char* const* attributes, int attributeCount) {
    if (!source || attributeCount < 0 || (attributeCount > 0 && !attributes)) return 0;
    if (!DriverHasGlsl()) {
        fprintf(stderr, "Error: vertex stage needs GLSL 1.20\n");
        return 0;
    }
    GLuint shader = CompileEmulationShader(GL_VERTEX_SHADER, source, "vertex stage");
    if (!shader) return 0;
    auto s = std::make_unique<VertexStageData>();
    VertexStageState& state = Emu().stages;
    // Ids count up and are not taken back on deletion, so an id kept from a deleted stage does not
    // find a newer one.
    s->id = state.nextId++;
    s->shader = shader;
    // A null name still takes its place, so that attribute i keeps location i + 1 as
    // GlVertexStageAttribute computes it.
    for (int i = 0; i < attributeCount; ++i) s->attributes.emplace_back(attributes[i] ? attributes[i] : "");
    state.stages.push_back(std::move(s));
    return state.stages.back()->id;
}

void GlDeleteVertexStage(unsigned stage) {
    std::vector<std::unique_ptr<VertexStageData>>& stages = Emu().stages.stages;
    for (size_t i = 0; i < stages.size(); ++i) {
        if (stages[i]->id != stage) continue;
        // The stage is unselected and its programs are dropped while its entry still exists;
        // erasing comes last because it destroys the data and the uniform values.
        if (Emu().stages.current == stage) GlUseVertexStage(0);
        ForgetProgramsOfStage(stage);
        epoxy_glDeleteShader(stages[i]->shader);
        stages.erase(stages.begin() + long(i));
        return;
    }
}

// An unknown id selects 0, the fixed-function stage.
void GlUseVertexStage(unsigned stage) {
    Emu().stages.current = FindVertexStage(stage) ? stage : 0;
}

unsigned GlCurrentVertexStage() {
    return Emu().stages.current;
}

int GlVertexStageUniform(unsigned stage, const char* name, int count) {
    VertexStageData* s = FindVertexStage(stage);
    if (!s || !name || count <= 0 || s->uniforms.size() >= kMaxStageUniforms) return -1;
    // A name asked for again gets its existing slot, and the count given first stays in force.
    for (size_t i = 0; i < s->uniforms.size(); ++i)
        if (s->uniforms[i].name == name) return int(i);
    StageUniform u;
    u.name = name;
    u.count = count;
    u.values.assign(size_t(count) * 4, 0.0f);
    s->uniforms.push_back(std::move(u));
    return int(s->uniforms.size() - 1);
}

void GlSetVertexStageUniform(unsigned stage, int slot, const float* values, int count) {
    VertexStageData* s = FindVertexStage(stage);
    if (!s || slot < 0 || size_t(slot) >= s->uniforms.size() || !values || count <= 0) return;
    StageUniform& u = s->uniforms[size_t(slot)];
    // Extra elements are dropped: with a slot of 4 and a count of 6, 4 vec4s (64 bytes) are
    // copied. The version rises even when the values are the same.
    if (count > u.count) count = u.count;
    std::memcpy(u.values.data(), values, size_t(count) * 4 * sizeof(float));
    u.setCount = count;
    ++u.version;
}
