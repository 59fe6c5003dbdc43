#pragma once
// Draining of pending OpenGL errors at fixed places of the program.

// Prints every pending error as "glGetError: <error text or ->: <label>" (console and log)
// and returns how many there were; nothing stops.
int DrainGLErrors(const char* label);
