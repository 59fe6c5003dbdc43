#pragma once
// The driver's fill rate: how many pixels a second it writes for window-sized quads in the
// states our passes use. On a software rasteriser this is the ceiling of the frame rate for a
// given depth complexity (pixels written per window pixel), so the benchmark can say how close a
// frame is to it.

// The state of the measured quads, from the cheapest to what the scene layers set.
enum class FillState {
    Flat,        // untextured, opaque
    Textured,    // one mipmapped texture, opaque (terrain, sky box)
    Blended,     // one texture, alpha blended (clouds, water layers, grass)
    AlphaTested, // one texture, alpha test (cut-out plants, grass)
    TwoTextures, // two units modulated (terrain with its detail layer, lightmapped objects)
};

// Pixels per second for `quads` quads of width x height drawn into an offscreen target of that
// size in that state (the current framebuffer, viewport, matrices and state come back as they
// were); 0 when no target could be made. Needs a current GL context.
double MeasureFillRate(int width, int height, FillState state, int quads);
const char* FillStateName(FillState state);
