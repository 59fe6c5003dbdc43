// Figure images of the butterfly swarm, their targets and the figure schedule.
#include "effects/SwarmFigures.h"

#include <cstdio>
#include <cstring>

#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "textures/FileBytes.h"
#include "textures/JpegCodec.h"

// Turns numbered JPEG pictures into target points for the flock. LoadSwarmFigures passes the
// numbers through ReadFigure and keeps the images that pass. StepFigureTimer yields an index into
// such a list, or -1, and AssignFigureTargets scans one image for bright red values and writes the
// flock's tx, ty and tz. Reader and scan share kFigureThreshold, so a loaded figure has at least
// one pixel to give.
const char* FigureFileFormat() {
    return "data\\textures\\bfly\\figure%d.jpg";
}

namespace {

enum class FigureRead { Ok, Missing, WrongSize, Skip };

FigureRead ReadFigure(const char* name, SwarmFigure* out) {
    std::vector<unsigned char> bytes;
    if (!FsExists(name)) return FigureRead::Missing;
    if (!ReadWholeFile(name, kJpegMaxFileBytes, &bytes)) {
        ConsolePrintf("Warning: %s cannot be read, skipped", name);
        return FigureRead::Skip;
    }
    if (JpegIsGreyscale(bytes.data(), bytes.size())) {
        ConsolePrintf("Warning: %s is greyscale, skipped", name);
        return FigureRead::Skip;
    }
    int w = 0, h = 0;
    JpegStatus status = JpegStatus::NotJpeg;
    // Once decoding succeeds, px has to go back through FreeJPG on every path out, the wrong-size
    // one included.
    unsigned char* px = DecodeJpegMemory(bytes.data(), bytes.size(), 3, &w, &h, &status);
    if (!px) {
        ConsolePrintf("Warning: %s is damaged, skipped", name);
        return FigureRead::Skip;
    }
    if (w != kFigureSide || h != kFigureSide) {
        FreeJPG(px);
        ConsolePrintf("Warning: %s is %d x %d, not %d x %d: no further figures", name, w, h, kFigureSide,
                      kFigureSide);
        return FigureRead::WrongSize;
    }
    // Bottom row first, so that row numbers count upwards in the air.
    const size_t rowBytes = size_t(kFigureSide) * 3;
    out->rgb.resize(rowBytes * kFigureSide);
    bool bright = false;
    for (int row = 0; row < kFigureSide; ++row) {
        // Row 0 takes source row 127 and row 127 takes source row 0.
        const unsigned char* src = px + size_t(kFigureSide - 1 - row) * rowBytes;
        memcpy(out->rgb.data() + size_t(row) * rowBytes, src, rowBytes);
        // Tests red alone, as the target scan does, and stops looking at the first hit while the
        // row copying goes on.
        for (int c = 0; c < kFigureSide && !bright; ++c) bright = src[c * 3] >= kFigureThreshold;
    }
    FreeJPG(px);
    if (!bright) {
        ConsolePrintf("Warning: %s has no bright pixels, skipped", name);
        return FigureRead::Skip;
    }
    return FigureRead::Ok;
}

} // namespace

std::vector<SwarmFigure> LoadSwarmFigures(const char* format) {
    std::vector<SwarmFigure> figures;
    char name[256];
    // A skipped number still counts against the limit, so a folder of bad files ends too.
    for (int i = 0; i < kMaxFigures; ++i) {
        snprintf(name, sizeof name, format, i);
        SwarmFigure figure;
        const FigureRead r = ReadFigure(name, &figure);
        if (r == FigureRead::Missing || r == FigureRead::WrongSize) break;
        // Kept figures close up: if figure1 is skipped, figure2 gets index 1.
        if (r == FigureRead::Ok) figures.push_back(std::move(figure));
    }
    return figures;
}

void AssignFigureTargets(ButterflyFlock& f, const SwarmFigure& figure, float cx, float cy, float cz,
                         float size) {
    constexpr int kPixels = kFigureSide * kFigureSide;
    if (figure.rgb.size() < size_t(kPixels) * 3) return;
    const float scale = size / float(kFigureSide);
    int scan = 0; // column * 128 + row
    for (int i = 0; i < f.count; ++i) {
        int tries = 0;
        int column = 0, row = 0;
        // scan lives on from butterfly to butterfly, so the search resumes where the last one
        // ended; 130 means column 1, row 2. tries ends it after one full round of the picture.
        for (; tries < kPixels; ++tries, scan = (scan + 1) % kPixels) {
            column = scan / kFigureSide;
            row = scan % kFigureSide;
            if (figure.rgb[(size_t(row) * kFigureSide + column) * 3] >= kFigureThreshold) break;
        }
        if (tries == kPixels) return; // no bright pixel at all
        // Steps past the pixel just taken, or the next butterfly would get it again. With more
        // butterflies than bright pixels, targets are shared.
        scan = (scan + 1) % kPixels;
        f.tx[i] = cx;
        f.ty[i] = cy + float(column - 64) * scale;
        f.tz[i] = cz + float(row - 64) * scale;
    }
}

int StepFigureTimer(FigureTimer& t, float distance, float dt, int figureCount) {
    // Leaving the range clears the timer, so a returning viewer starts at figure 0.
    if (distance >= kFigureViewDistance || figureCount <= 0) {
        t.figure = -1;
        t.timer = 0;
        return -1;
    }
    // Read before the timer advances, so the first near step shows figure 0.
    t.figure = int(t.timer);
    t.timer += dt * 0.003f;
    // With 3 figures, a timer of 3.0 gives 3 and restarts at 0; this step's advance is dropped.
    if (t.figure >= figureCount) t.figure = 0, t.timer = 0;
    return t.figure;
}
