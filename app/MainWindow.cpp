#include "app/MainWindow.h"

int g_windowWidth = 640;
int g_windowHeight = 480;
unsigned char g_windowActive = 1;

bool MainWindowHasContext() { return false; }
bool MainWindowKnown() { return false; }
