// Draws: each one first binds the generated program for the current vendor state and vertex
// stage (or the application's own program), then goes to the driver.
#include <cstring>

#include "platform/gl/EmulationState.h"

void PrepareDraw() {
    EmulationState& e = Emu();
    // A list being compiled would record our program calls; its geometry takes the program
    // of the state current when it is called instead.
    if (e.lists.compiling) return;
    bool vendorState = EmuVisible() && (e.combiners.enabled || e.shaders.enabled);
    // The application's own program, when it binds one, has the vertex stage too.
    const VertexStageData* stage = e.cache.appProgram ? nullptr : FindVertexStage(e.stages.current);
    if (!vendorState && !stage) {
        if (e.cache.boundEmulated) {
            epoxy_glUseProgram(e.cache.appProgram);
            e.cache.boundEmulated = 0;
        }
        return;
    }
    ProgramKey& k = e.cache.scratch;
    if (vendorState)
        GatherKey(k);
    else
        memset(&k, 0, sizeof(k));
    k.vertexStage = stage ? stage->id : 0;
    Program* p = FindProgram(k);
    e.cache.last = p;
    if (!p->program) return; // reported once when it failed; fixed function draws instead
    if (e.cache.boundEmulated != p->program) {
        epoxy_glUseProgram(p->program);
        e.cache.boundEmulated = p->program;
    }
    UploadUniforms(*p);
    if (stage) UploadStageUniforms(*p, *stage);
    ++e.cache.stats.programBinds;
}

void GLAPIENTRY amberBegin(GLenum mode) {
    PrepareDraw();
    epoxy_glBegin(mode);
}

void GLAPIENTRY amberDrawArrays(GLenum mode, GLint first, GLsizei count) {
    PrepareDraw();
    epoxy_glDrawArrays(mode, first, count);
}

void GLAPIENTRY amberDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    PrepareDraw();
    epoxy_glDrawElements(mode, count, type, indices);
}

void GLAPIENTRY amberDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                       const void* indices) {
    PrepareDraw();
    epoxy_glDrawRangeElements(mode, start, end, count, type, indices);
}
