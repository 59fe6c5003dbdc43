#pragma once
// The one OpenGL header of the program: driver entry points through libepoxy, GLU, and the
// vendor extensions that platform/gl emulates on drivers without them.
#include <epoxy/gl.h>
#include <GL/glu.h>
