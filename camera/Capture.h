#pragma once
// Screenshots (F12) and frame capture for making videos.
//
// Both are taken from a copy of the back buffer made just before the frame is presented, since
// reading the front buffer after a swap is not dependable on every driver. The copy therefore
// holds the frame that is about to be shown; a captured frame file holds the frame presented
// one step earlier, exactly as the screen showed it.
#include <cstdint>
#include <string>
#include <vector>

// Set once at start-up: true when "avi.ini" can be opened in the working directory. While it
// is set every frame advances by exactly one nominal step and is written to "AVI\".
extern bool g_frameCapture;
void DetectFrameCapture();
// Seeds the C library's generator: from the clock, or while frames are captured with a fixed
// value, so that every capture draws the same random pictures (the water's distortion noise).
void SeedRandomNumbers();

// The frame driver calls this right before the buffer swap: it copies the back buffer when a
// screenshot is pending or frames are being captured.
void GrabFrameBeforeSwap();
// F12: the next grab is saved as "SShots\Shot_%m%d%H%M%S.jpg" (with a counter suffix when a
// shot of the same second exists).
void TakeScreenshot();
// The last screenshot: its file, whether it was written, and how many were taken so far (so the
// screen can say where one went).
struct ScreenshotResult {
    std::string path;
    bool saved = false;
    int count = 0;
};
const ScreenshotResult& LastScreenshot();
// End of RenderAll while capturing: writes the last grabbed frame as "AVI\frame_%05d.jpg".
void CaptureFrame();

// Pure parts, for tests and tools.
// "AVI\frame_00000.jpg" for 0; numbers grow beyond five digits as needed.
std::string CaptureFileName(int frameNumber);
// "SShots\Shot_MMDDhhmmss.jpg" for a local time.
std::string ScreenshotFileName(const struct tm& local);
// `name` when no file has it yet, otherwise the first free "<stem>_2.jpg", "<stem>_3.jpg", ...
std::string UnusedScreenshotName(const std::string& name, bool (*exists)(const char*));
// Tightly packed bottom-up RGB rows (as GL reads them) to the JPEG writer's form: top-down
// BGR rows, each padded to a multiple of 4 bytes.
void FlipToTopDownBGR(const uint8_t* bottomUpRgb, int width, int height, std::vector<uint8_t>& out);
int PaddedRowBytes(int width);
int CapturedFrameCount();
void ResetCapture();
