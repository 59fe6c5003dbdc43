#pragma once
// Control of the vendor-extension emulation (see Gl.h for what it covers).

// Installs the emulation on the current context: reads the driver's abilities and decides
// whether the emulated names can be shown (GLSL 1.20 or better in a compatibility context).
// Call once right after the context is made current, before anything else touches GL.
void GlEmulationInstall();
// True when the emulated extensions are shown to the program.
bool GlEmulationActive();
// Hides (or shows again) the emulation; AMBER_GL_NO_EMULATION=1 hides it at install time.
void GlEmulationSetHidden(bool hidden);

// Statistics of the generated fragment programs (for benchmarks and tests).
struct GlEmulationStats {
    unsigned programsBuilt;  // compiles + links so far
    unsigned programBinds;   // draws that bound a generated program
    unsigned cachedPrograms; // distinct states held
};
GlEmulationStats GlEmulationGetStats();
// Text of the last generated program's fragment shader (diagnostics); empty when none.
const char* GlEmulationLastShaderSource();
