// GenerateTerrain: the island's height grid (with the cave's trench), land-cover texture, map
// preview and empty placement grids.
#include "tools/islandgen/Terrain.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "external/terrain/TerrainFiles.h"
#include "tools/islandgen/DialogPicture.h"
#include "tools/islandgen/TerrainCover.h"
#include "tools/islandgen/TerrainShape.h"

namespace {

// The data folder under outDir: an existing one in any letter case, else a new "data".
std::string DataFolder(const std::string& outDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(outDir, ec)) {
        std::string name = entry.path().filename().string();
        // The length test comes first so the four indexings stay in range. Setting bit 32 turns an
        // upper-case ASCII letter into its lower-case one: 'D' is 68, and 68 | 32 is 100, 'd'.
        if (name.size() == 4 && entry.is_directory(ec) && (name[0] | 32) == 'd' && (name[1] | 32) == 'a' &&
            (name[2] | 32) == 't' && (name[3] | 32) == 'a')
            return entry.path().string();
    }
    fs::path data = fs::path(outDir) / "data";
    // An error here is not reported at once; it shows up when the first file in the folder cannot
    // be written.
    fs::create_directories(data, ec);
    return data.string();
}

HeightGrid ToHeightGrid(const IslandShape& shape) {
    HeightGrid grid;
    grid.size = shape.size;
    grid.raw.resize(shape.height.size());
    for (size_t i = 0; i < shape.height.size(); i++) {
        float raw = shape.height[i] / kIslandHeightScale * kHeightSteps;
        // Clamped before the cast, since a value outside 0 to 65535 would wrap in uint16_t and
        // turn a slight dip below zero into a peak.
        grid.raw[i] = uint16_t(std::lround(std::fmin(std::fmax(raw, 0.0f), 65535.0f)));
    }
    return grid;
}

// The shape as the program will see it: heights rounded to what the file stores.
IslandShape FromHeightGrid(const HeightGrid& grid) {
    // Fills in just the size and heights; IslandGround carries the other fields over.
    IslandShape shape;
    shape.size = grid.size;
    shape.height.resize(grid.raw.size());
    for (size_t i = 0; i < grid.raw.size(); i++)
        shape.height[i] = grid.raw[i] * kIslandHeightScale / kHeightSteps;
    return shape;
}

bool Report(bool ok, const std::string& path) {
    if (!ok) std::fprintf(stderr, "islandgen: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

IslandShape IslandGround(uint32_t seed, IslandShape* uncarved, CaveSite* cave) {
    IslandShape shape = MakeIslandShape(seed, kTerrainSize);
    CaveSite site = FindCaveSite(shape);
    // The copy has to be taken before CarveCave, which changes shape in place. The site is
    // likewise found on the uncarved ground.
    if (uncarved) *uncarved = shape;
    if (cave) *cave = site;
    CarveCave(shape, site);
    // Passing through the grid and back gives callers the heights that the file stores, so what
    // they place on the ground matches it.
    IslandShape stored = FromHeightGrid(ToHeightGrid(shape));
    stored.flow = std::move(shape.flow);
    stored.stream = std::move(shape.stream);
    stored.lavaFlow = std::move(shape.lavaFlow);
    stored.crater = shape.crater;
    stored.craterFloor = shape.craterFloor;
    return stored;
}

bool WriteCoverFiles(const std::string& outDir, const IslandShape& shape, uint32_t seed,
                     const CoverMarks& marks, CoverImage* made) {
    std::string data = DataFolder(outDir);
    std::string cover = data + "/" + kCoverFileName;
    const CoverImage coverImage = MakeCoverImage(shape, seed, marks);
    // Handed over before any file is written, so the caller has the image even when a write fails.
    if (made) *made = coverImage;
    // The first failure ends the run; files already written stay on disk.
    if (!Report(WriteCoverFile(cover.c_str(), coverImage), cover)) return false;

    std::string picture = data + "/dialog.jpg";
    if (!Report(WriteDialogPicture(picture, shape, coverImage), picture)) return false;

    std::string preview = data + "/map_preview.jpg";
    return Report(WriteMapPreview(preview.c_str(), shape, coverImage), preview);
}

bool GenerateTerrain(const std::string& outDir, uint32_t seed) {
    // WriteCoverFiles looks the folder up again and finds the one made here.
    std::string data = DataFolder(outDir);
    IslandShape uncarved;
    IslandShape shape = IslandGround(seed, &uncarved);
    // These heights are already rounded to stored steps, so converting them again gives the same
    // raw values.
    HeightGrid grid = ToHeightGrid(shape);

    std::string heights = data + "/" + kHeightFileName;
    if (!Report(WriteHeightFile(heights.c_str(), grid), heights)) return false;

    if (!WriteCoverFiles(outDir, uncarved, seed, CoverMarks())) return false;

    // The static world fills these later; the terrain starts with no objects and no holes.
    std::string placement = data + "/" + kPlacementFileName;
    return Report(WritePlacementFile(placement.c_str(), PlacementFile()), placement);
}
