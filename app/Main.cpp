// Process entry; the application object lives in app/Application.cpp.
#include "app/Application.h"

int main(int argc, char** argv) {
    return InitInstance(argc, argv);
}
