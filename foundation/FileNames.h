#pragma once
// Names of the files kept beside a data file: its name with another extension.
#include <string>

// The name with its last four characters (the dot and a three-letter extension) replaced by
// `extension`; a shorter name is replaced whole.
inline std::string WithExtension(const char* name, const char* extension) {
    std::string s(name);
    s.resize(s.size() >= 4 ? s.size() - 4 : 0);
    return s + extension;
}
