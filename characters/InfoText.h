#pragma once
// The texts of "data\info.txt": its sections, and its lines as the overlay shows them.
#include <cstddef>
#include <string>
#include <vector>

// The section's lines of the text: every block after a line containing the name, up to the
// first line shorter than 3 characters; the lines keep their line breaks.
std::vector<std::string> ReadInfoSection(const char* text, size_t size, const char* name);
// A line as shown: literally, except that a single integer conversion shows the page.
void FormatInfoLine(const char* line, int page, char* out, size_t outSize);
