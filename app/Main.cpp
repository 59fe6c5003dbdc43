// Process entry; the application object lives in app/Application.cpp.
#include "app/Application.h"
#include "camera/Camera.h"

int main(int argc, char** argv) {
    // The main camera exists, with its stored position, before the application starts.
    InitCamera(g_camera, true);
    return InitInstance(argc, argv);
}
