#pragma once
// Whole-file reads for the image and cache readers, which parse from memory so that every
// field is checked against the real file size.
#include <vector>

// Reads the file (through the program's path rules) if it is at most maxBytes long.
bool ReadWholeFile(const char* path, long long maxBytes, std::vector<unsigned char>* out);
