#pragma once
// Shared pieces of the world tests: console checks, file writing, and a GL test base with a fresh
// working directory, texture registry, console and catalogue.
#include <memory>
#include <string>

#include "support/GlFixture.h"
#include "support/TempDir.h"

// True when a console line contains `text`.
bool ConsoleHas(const std::string& text);
void WriteFile(const std::string& path, const std::string& bytes);
// A small flat-colour JPEG.
void WriteJpeg(const std::string& path, unsigned char r, unsigned char g, unsigned char b);

class WorldGlTest : public GlFixture {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TempDir> dir_;
};
