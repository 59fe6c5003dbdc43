// Screenshots and numbered frame capture, both copied from the back buffer before the swap.
#include "camera/Capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "platform/window/Window.h"
#include "textures/Jpeg.h"

bool g_frameCapture = false;

namespace {

struct CaptureState {
    int frameCounter = 0;
    bool screenshotPending = false;
    // The last frame copied from the back buffer, tightly packed bottom-up RGB.
    std::vector<uint8_t> grabbed;
    int grabbedWidth = 0, grabbedHeight = 0;
    std::vector<uint8_t> image; // the flipped copy handed to the JPEG writer
    ScreenshotResult lastShot;
};
CaptureState s_capture;

void ReadColourBuffer(GLenum buffer) {
    const int w = g_windowWidth, h = g_windowHeight;
    if (w <= 0 || h <= 0) return;
    s_capture.grabbed.resize(size_t(w) * size_t(h) * 3);
    GLint oldAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(buffer);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, s_capture.grabbed.data());
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
    s_capture.grabbedWidth = w;
    s_capture.grabbedHeight = h;
}

bool SaveGrabbed(const char* directory, const std::string& path) {
    if (s_capture.grabbedWidth <= 0) return false;
    FlipToTopDownBGR(s_capture.grabbed.data(), s_capture.grabbedWidth, s_capture.grabbedHeight,
                     s_capture.image);
    FsCreateDirectory(directory);
    return SaveJPG(s_capture.grabbedWidth, s_capture.grabbedHeight, s_capture.image.data(), path.c_str());
}

void SaveScreenshot() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    ScreenshotResult& r = s_capture.lastShot;
    r.path = UnusedScreenshotName(ScreenshotFileName(local), FsExists);
    r.saved = SaveGrabbed("SShots", r.path);
    r.count++;
    s_capture.screenshotPending = false;
}

} // namespace

void DetectFrameCapture() {
    FILE* f = FsOpen("avi.ini", "rb");
    g_frameCapture = f != nullptr;
    if (f) fclose(f);
}

void SeedRandomNumbers() {
    constexpr unsigned kCaptureSeed = 1;
    std::srand(g_frameCapture ? kCaptureSeed : static_cast<unsigned>(std::time(nullptr)));
}

void GrabFrameBeforeSwap() {
    if (!g_frameCapture && !s_capture.screenshotPending) return;
    ReadColourBuffer(GL_BACK);
    if (s_capture.screenshotPending) SaveScreenshot();
}

const ScreenshotResult& LastScreenshot() {
    return s_capture.lastShot;
}

void TakeScreenshot() {
    // While capturing, the last grab is the picture on the screen; otherwise the next frame is
    // copied on its way to the screen.
    if (g_frameCapture && s_capture.grabbedWidth > 0)
        SaveScreenshot();
    else
        s_capture.screenshotPending = true;
}

void CaptureFrame() {
    // Nothing grabbed yet: the screen still shows the loading picture, which only the front
    // buffer holds.
    if (s_capture.grabbedWidth <= 0) ReadColourBuffer(GL_FRONT);
    SaveGrabbed("AVI", CaptureFileName(s_capture.frameCounter));
    s_capture.frameCounter++;
    // The frame statistics, which end a benchmark run, are off while capturing; without this a
    // captured benchmark would never end by itself.
    if (g_run.benchCount > 0 && s_capture.frameCounter == g_run.benchCount) WinPostQuitMessage();
}

std::string CaptureFileName(int frameNumber) {
    char name[64];
    snprintf(name, sizeof name, "AVI\\frame_%05d.jpg", frameNumber);
    return name;
}

std::string ScreenshotFileName(const struct tm& local) {
    char name[256];
    if (strftime(name, sizeof name, "SShots\\Shot_%m%d%H%M%S.jpg", &local) == 0) name[0] = 0;
    return name;
}

std::string UnusedScreenshotName(const std::string& name, bool (*exists)(const char*)) {
    if (name.empty() || !exists(name.c_str())) return name;
    // Several shots within one second: "Shot_0307090503_2.jpg", "_3", ... never overwrite.
    const std::string stem = name.substr(0, name.size() - 4), extension = name.substr(name.size() - 4);
    for (int n = 2;; n++) {
        std::string candidate = stem + "_" + std::to_string(n) + extension;
        if (!exists(candidate.c_str())) return candidate;
    }
}

int PaddedRowBytes(int width) {
    return (width * 3 + 3) & ~3;
}

void FlipToTopDownBGR(const uint8_t* src, int width, int height, std::vector<uint8_t>& out) {
    const int stride = PaddedRowBytes(width);
    out.assign(size_t(stride) * size_t(height), 0);
    for (int j = 0; j < height; j++) {
        const uint8_t* in = src + size_t(j) * size_t(width) * 3;
        uint8_t* row = out.data() + size_t(height - 1 - j) * size_t(stride);
        for (int i = 0; i < width; i++) {
            row[i * 3 + 0] = in[i * 3 + 2];
            row[i * 3 + 1] = in[i * 3 + 1];
            row[i * 3 + 2] = in[i * 3 + 0];
        }
    }
}

int CapturedFrameCount() {
    return s_capture.frameCounter;
}

void ResetCapture() {
    s_capture = CaptureState{};
}
