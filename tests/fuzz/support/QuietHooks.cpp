// The console, log and file calls of the parsers under fuzzing: no output, no files.
#include <vector>

void ConsolePrintf(const char*, ...) {}
void LogAppendf(const char*, ...) {}
void LogPrintf(const char*, ...) {}
bool ReadWholeFile(const char*, long long, std::vector<unsigned char>*) {
    return false;
}
void ListOutOfMemory(double) {
    __builtin_trap();
}
void ListSaveFailed(const char*) {}
