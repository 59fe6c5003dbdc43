// The generated fragment program standing in for register combiners and texture shaders.
#include "platform/gl/EmulationState.h"
#include "platform/gl/GlEmulation.h"

namespace {
struct ProgramModule {
    GlEmulationStats stats = {};
    std::string lastSource;
};
ProgramModule g_programs;
} // namespace

void PrepareDraw() {
    EmulationState& e = Emu();
    if (e.boundEmulated) {
        epoxy_glUseProgram(e.appProgram);
        e.boundEmulated = 0;
    }
}

GlEmulationStats GlEmulationGetStats() {
    return g_programs.stats;
}
const char* GlEmulationLastShaderSource() {
    return g_programs.lastSource.c_str();
}
