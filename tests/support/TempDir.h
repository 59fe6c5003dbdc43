#pragma once
// A fresh working directory for one test: created empty, made current, removed afterwards.
// Most of the program resolves paths against the working directory, so tests run inside one.
#include <string>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Writes a file (relative to the directory) with exactly these bytes, creating folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;

  private:
    std::string path_;
    std::string previous_;
};
