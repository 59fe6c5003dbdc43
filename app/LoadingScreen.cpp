// The loading screen shown while the program starts: picture, progress bar and text.
#include "app/LoadingScreen.h"

#include "app/FrameDriver.h"
#include "app/MainWindow.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/RenderState.h"
#include "render/TextDraw.h"
#include "textures/EffectImages.h"

namespace {
// Lasts for the whole run: steps grows by one per drawing and is not capped here, so
// LoadingStepCount can exceed kLoadingFullSteps while the bar stays full.
struct LoadingScreenState {
    double steps = 0.0;
    bool pictureTried = false;
};
LoadingScreenState s_loading;

void DrawPicture() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    // In a 100 by 100 space the quad's corners are percentages, so it covers the window at any
    // size.
    PushScreenProjection(100, 100);
    // The developer sees a plain quad in the current colour instead of the picture.
    const bool textured = !IsDeveloperMode();
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, kLoadingTexture);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, 100);
    glTexCoord2f(1, 1);
    glVertex2f(100, 100);
    glTexCoord2f(1, 0);
    glVertex2f(100, 0);
    glEnd();
    PopScreenProjection();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// At 800 x 600 the bar runs from x 160 to 640 and y 75 to 86. The factor 0.008 is 1 /
// kLoadingFullSteps, so 50 steps fill 0.4 of the 480 and end at x = 352. Changing the constant
// means changing the factor as well.
void DrawProgressBar(int w, int h) {
    const int x0 = w / 5, y0 = h / 8, y1 = y0 + h / 52;
    // Capped so that further drawings don't push the bar through its frame.
    const double steps = s_loading.steps < kLoadingFullSteps ? s_loading.steps : kLoadingFullSteps;
    const float x1 = float(x0 + (w - 2 * x0) * steps * 0.008);
    PushScreenProjection(w, h);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    // The blend from blue to red spans the filled part only, so the moving end is red at every
    // length.
    glBegin(GL_QUADS);
    glColor3f(0, 0, 1);
    glVertex2f(float(x0), float(y0));
    glColor3f(1, 0, 0);
    glVertex2f(x1, float(y0));
    glVertex2f(x1, float(y1));
    glColor3f(0, 0, 1);
    glVertex2f(float(x0), float(y1));
    glEnd();
    // The frame lies just outside the bar and always spans the full width, showing how much is
    // left.
    glBegin(GL_LINE_LOOP);
    glColor3f(1, 0, 0);
    glVertex2f(float(x0 - 1), float(y0 - 1));
    glVertex2f(float(x0 - 1), float(y1));
    glColor3f(0, 0, 1);
    glVertex2f(float(w - x0 + 1), float(y1));
    glVertex2f(float(w - x0 + 1), float(y0 - 1));
    glEnd();
    // The last vertex left blue as the current colour, which would tint what is drawn next.
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    PopScreenProjection();
}
} // namespace

void LoadLoadingPicture() {
    if (s_loading.pictureTried) return;
    // Set before loading, so a picture that fails to load isn't tried again on each refresh.
    s_loading.pictureTried = true;
    if (!IsDeveloperMode()) LoadSquareTexture("data\\textures\\loading.jpg", kLoadingTexture, GL_RGB8);
}

void DrawLoadingScreen() {
    if (RenderingStarted()) return;
    LoadLoadingPicture(); // once, on the first drawing
    DrawPicture();
    // Counted before the bar is drawn, so the very first screen already shows 1/125 of it.
    s_loading.steps += 1.0;
    const int w = g_windowWidth, h = g_windowHeight;
    DrawProgressBar(w, h);
    // Sits 10 units above the bar's top edge and 10 in from its left end, using the same w / 5 and
    // h / 8 + h / 52 as DrawProgressBar.
    DrawScreenText(unsigned(w / 5 + 10), unsigned(h / 8 + h / 52 + 10), 20, "Loading, please wait . . .");
}

void UpdateLoadingScreen(const char* text) {
    // Without a context GL calls are not safe: keep the text, skip the drawing.
    if (!MainWindowHasContext()) {
        LogPrintf("UpdateLoadingScreen hDC error");
        if (text) ConsolePrintf("%s", text);
        return;
    }
    // Read once, so the clear and the swap go together. After rendering has started this call
    // neither wipes nor presents the frame, and just the console text is updated.
    const bool firstFramePending = !RenderingStarted();
    if (firstFramePending) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The text is passed as an argument, never as a format.
    if (text) ConsolePrintf("%s", text);
    ConsolePrintf(nullptr);
    // In developer mode the screen shows the console output on the cleared background, and no step
    // is counted.
    if (!IsDeveloperMode()) DrawLoadingScreen();
    if (firstFramePending) SwapMainWindow();
}

double LoadingStepCount() {
    return s_loading.steps;
}
