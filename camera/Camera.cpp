#include "camera/Camera.h"

Camera g_camera;
bool g_flyMode = false;
unsigned char g_userControl = 1;
unsigned char g_crouch = 0;
