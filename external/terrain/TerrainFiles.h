#pragma once
// The terrain library's own data files, read and written field by field (little-endian).
// The layouts are described in external/terrain/README.md.
#include <cstdint>
#include <string>
#include <vector>

// Grid points per side of the height grid; world x and y run over 0 ... 1024.
constexpr int kTerrainSize = 1024;
// Stored heights are raw height units times this (a 16-bit fixed-point value).
constexpr int kHeightSteps = 128;
// Largest land-cover texture side accepted.
constexpr int kCoverMaxSide = 4096;
// Catalogue slots a placed object can name (1 ... 63).
constexpr int kMaxStaticType = 63;

struct HeightGrid {
    int size = 0;              // points per side (kTerrainSize)
    std::vector<uint16_t> raw; // size * size, row = y, column = x
};

struct CoverImage {
    int side = 0;             // power of two
    std::vector<uint8_t> rgb; // side * side * 3, row = y (t), column = x (s)
};

struct PlacedObject {
    uint16_t x = 0, y = 0;
    uint8_t type = 0; // 1 ... 63
    float dz = 0;     // lift over the ground set by AddStaticZ
};

struct PlacementFile {
    std::vector<PlacedObject> objects;
    std::vector<uint32_t> holes; // y * kTerrainSize + x
    int liftsHeld = 0;           // lifts read beyond +-kMaxObjectLift (or infinite), held at it
};
// The editor lifts an object at most this far off the ground; the reader holds lifts to it.
constexpr float kMaxObjectLift = 1000.0f;

// Each reader refuses (false) a missing, truncated, oversized or foreign file and leaves the
// output empty; paths go through platform/fs.
bool ReadHeightFile(const char* path, HeightGrid* out);
bool WriteHeightFile(const char* path, const HeightGrid& grid);
bool ReadCoverFile(const char* path, CoverImage* out);
bool WriteCoverFile(const char* path, const CoverImage& image);
bool ReadPlacementFile(const char* path, PlacementFile* out);
// On failure `why` (when given) names the file and the reason.
bool WritePlacementFile(const char* path, const PlacementFile& file, std::string* why = nullptr);

// File names inside the data folder.
constexpr const char* kHeightFileName = "terrain.hgt";
constexpr const char* kCoverFileName = "cover.ctc";
constexpr const char* kCoverFileNameAlt = "cover.ctu";
constexpr const char* kPlacementFileName = "statobj.grd";
