// GenerateObjects: models, catalogue and placement of the island's static objects.
#include "tools/islandgen/Objects.h"

#include <cstdio>

#include "external/terrain/TerrainFiles.h"
#include "foundation/ByteOrder.h"
#include "tools/islandgen/CameraPaths.h"
#include "tools/islandgen/IslandFiles.h"
#include "tools/islandgen/ObjectModels.h"
#include "tools/islandgen/ObjectPlacement.h"
#include "tools/islandgen/ObjectSites.h"
#include "tools/islandgen/ObjectTextures.h"
#include "tools/islandgen/Terrain.h"

namespace {

// The walk mode's start (engine.ini's camera_x, camera_y): the path to the cave begins there.
constexpr float kWalkStartX = 492, kWalkStartY = 240;
// Catalogue slots: vegetation fills 1 ... 27, functional objects begin at 28.
constexpr int kVegetationSlots = 27;

// One catalogue line. Its position in the vector plus one is the slot number that placements refer
// to, so entries may only be appended, never reordered or removed.
struct Entry {
    std::string file; // "-unused" for a disabled slot
    float size;
    bool lightmapped;
};

// Scaled variants per vegetation model: consecutive entries of one model at these fractions
// of its natural size (a zero ends the list), with the steepest ground each may stand on and,
// for the leaning palms, the bearing they lean towards.
struct Variants {
    const char* file;
    float scales[2];
    float maxSlope;
    float leanDeg = -1;
};
const Variants kVariants[] = {
    {"data\\models\\palm.qgf", {1.0f, 0.8f}, 0.45f},
    {"data\\models\\palm_lean_a.qgf", {1.0f, 0}, 0.45f, 0},
    {"data\\models\\palm_lean_b.qgf", {1.0f, 0}, 0.45f, 120},
    {"data\\models\\palm_lean_c.qgf", {1.0f, 0}, 0.45f, 240},
    {"data\\models\\treefern.qgf", {1.0f, 0.75f}, 0.55f},
    {"data\\models\\broadleaf.qgf", {1.0f, 0.8f}, 0.45f},
    {"data\\models\\broadleaf_wide.qgf", {1.0f, 0.8f}, 0.4f},
    {"data\\models\\conifer.qgf", {1.0f, 0.75f}, 0.55f},
    {"data\\models\\bush.qgf", {1.0f, 0.75f}, 0.6f},
    {"data\\models\\reeds.qgf", {1.0f, 0}, 0.3f},
    {"data\\models\\rock.qgf", {1.0f, 0.65f}, 2.0f},
};

// An empty encoding means the model was refused, so nothing is written and the caller gets false.
bool WriteModel(const std::string& outDir, const std::string& file, const QgfOutModel& model) {
    std::string bytes = EncodeQgf(model);
    if (bytes.empty()) {
        std::fprintf(stderr, "islandgen: model %s cannot be stored\n", file.c_str());
        return false;
    }
    return WriteIslandFile(outDir, file.c_str(), bytes);
}

// Lines carry no slot number: a reader has to count them, which is why disabled slots still get a
// line.
std::string CatalogueText(const std::vector<Entry>& entries) {
    std::string text =
        "// Static objects: model, size (its largest extent), six unused numbers, lightmap flag.\r\n"
        "// Slots 1-27 vegetation, 28-63 buildings and caves; repeated names are scaled variants.\r\n";
    char line[256];
    for (const Entry& e : entries) {
        std::snprintf(line, sizeof line, "%s %.4f 0 0 0 0 0 0 %d\r\n", e.file.c_str(), e.size,
                      e.lightmapped ? 1 : 0);
        text += line;
    }
    return text;
}

std::string StaticListBytes(const std::vector<PlacedInstance>& placed) {
    std::string out;
    AppendLeU32(out, 6); // the record size
    for (const PlacedInstance& p : placed) {
        AppendLeU16(out, uint16_t(p.x));
        AppendLeU16(out, uint16_t(p.y));
        out.push_back(char(p.type));
        out.push_back(0);
    }
    return out;
}

// Everything the group works out before it writes: the ground, the models and their slots,
// the placement and what it marks on the land cover.
struct Made {
    const char* file;
    QgfOutModel model;
    bool lightmapped;
    FunctionalType FunctionalSlots::*type;
};
struct ObjectWorld {
    IslandShape uncarved, ground;
    CaveSite cave;
    std::vector<VegetationModel> vegetation;
    std::vector<Made> made;
    std::vector<std::string> stretchFiles; // the stream's and the lava flow's stretches
    std::vector<QgfOutModel> stretchModels;
    std::vector<Entry> entries;
    std::vector<SlotRule> rules;
    FunctionalSlots fs;
    std::vector<PlacedInstance> placed;
    CoverMarks marks;
};

ObjectWorld PlanObjects(uint32_t seed) {
    ObjectWorld w;
    w.ground = IslandGround(seed, &w.uncarved, &w.cave);
    w.vegetation = MakeVegetationModels(seed);
    for (const VegetationModel& v : w.vegetation) {
        Bounds3 b = ModelBounds(v.qgf);
        for (const Variants& var : kVariants) {
            if (v.file != var.file) continue;
            for (float k : var.scales) {
                if (k <= 0) break;
                w.entries.push_back({v.file, b.Extent() * k, false});
                w.rules.push_back({int(w.entries.size()), v.kind, var.maxSlope, -b.lo[2] * k, var.leanDeg});
            }
        }
    }
    FunctionalSlots& fs = w.fs;
    fs.caveSite = w.cave;
    fs.lavaSite = FindLavaSite(w.ground);
    fs.streamSite = FindStreamSite(w.ground);
    w.made.push_back({"data\\models\\hut.qgf", MakeHut(seed), true, &FunctionalSlots::hut});
    w.made.push_back({"data\\models\\hut_stilts.qgf", MakeStiltHut(seed), true, &FunctionalSlots::stiltHut});
    w.made.push_back(
        {"data\\models\\cave.qgf", MakeCave(w.uncarved, w.cave, seed), true, &FunctionalSlots::cave});
    w.made.push_back({"data\\models\\station.qgf", MakeStation(seed), true, &FunctionalSlots::station});
    w.made.push_back(
        {"data\\models\\crater_lava.qgf", MakeLava(w.ground, fs.lavaSite), false, &FunctionalSlots::lava});
    w.made.push_back({"data\\models\\torch.qgf", MakeTorch(seed), false, &FunctionalSlots::torch});
    for (Made& m : w.made) {
        Bounds3 b = ModelBounds(m.model);
        w.entries.push_back({m.file, b.Extent(), m.lightmapped});
        (fs.*m.type).slot = int(w.entries.size());
        (fs.*m.type).bounds = b;
    }
    // The stream and the lava flow lie on the ground like the plants: they take the last
    // vegetation slots, so the effects' tests of the buildings' boxes leave their long boxes
    // out (rain falls on the stream, butterflies cross it). The stream comes in three
    // stretches, so that no one of them spans half the south flank.
    std::vector<Entry> functional(w.entries.end() - std::ptrdiff_t(w.made.size()), w.entries.end());
    w.entries.resize(w.entries.size() - w.made.size());
    struct Long {
        const char* file;
        std::vector<SitePiece> pieces;
    };
    Long longs[] = {{"stream", MakeStream(w.ground, fs.streamSite)},
                    {"lava_flow", MakeLavaFlow(w.ground, fs.flowSite)}};
    for (Long& l : longs)
        for (size_t i = 0; i < l.pieces.size(); i++) {
            SitePiece& p = l.pieces[i];
            char file[64];
            if (l.pieces.size() == 1)
                std::snprintf(file, sizeof file, "data\\models\\%s.qgf", l.file);
            else
                std::snprintf(file, sizeof file, "data\\models\\%s%d.qgf", l.file, int(i + 1));
            Bounds3 b = ModelBounds(p.model);
            w.entries.push_back({file, b.Extent(), false});
            w.stretchFiles.push_back(file);
            fs.stretches.push_back({{int(w.entries.size()), b}, p.x, p.y, p.minZ});
            w.stretchModels.push_back(std::move(p.model));
        }
    while (w.entries.size() < size_t(kVegetationSlots)) w.entries.push_back({"-unused", 1.0f, false});
    // The buildings keep their slots from 28 on.
    for (size_t i = 0; i < functional.size(); i++) {
        w.entries.push_back(functional[i]);
        (fs.*w.made[i].type).slot = int(w.entries.size());
    }
    w.placed = PlaceObjects(w.ground, w.rules, fs, FlyThroughRoute(seed, 2.0f), kWalkStartX, kWalkStartY,
                            seed, &w.marks);
    return w;
}

} // namespace

std::vector<CoverMaterial> IslandCoverMaterials(uint32_t seed) {
    ObjectWorld w = PlanObjects(seed);
    return ClassifyCover(w.uncarved, seed, w.marks);
}

bool GenerateObjects(const std::string& outDir, uint32_t seed) {
    const ObjectWorld w = PlanObjects(seed);
    bool ok = WriteObjectTextures(outDir, seed);
    for (const VegetationModel& v : w.vegetation) ok = ok && WriteModel(outDir, v.file, v.qgf);
    for (const Made& m : w.made) ok = ok && WriteModel(outDir, m.file, m.model);
    for (size_t i = 0; i < w.stretchFiles.size(); i++)
        ok = ok && WriteModel(outDir, w.stretchFiles[i], w.stretchModels[i]);
    for (int i = 1; i <= 4 && ok; i++) {
        char name[64];
        std::snprintf(name, sizeof name, "data\\models\\grass\\g%d.qgf", i);
        ok = WriteModel(outDir, name, MakeGrassTuft(i, seed));
    }
    if (!ok) return false;

    // The land cover again, now with leaf litter under the groves and the trodden paths.
    CoverImage cover;
    if (!WriteCoverFiles(outDir, w.uncarved, seed, w.marks, &cover)) return false;
    // The cave's lid wears the hillside it lies in.
    const std::string hill = IslandPath(outDir, (std::string("data\\models\\") + kCaveHillTexture).c_str());
    if (hill.empty() || !WriteJpeg(CaveHillTexture(cover, w.uncarved, w.cave, seed), hill)) return false;
    PlacementFile grid;
    for (const PlacedInstance& p : w.placed)
        grid.objects.push_back({uint16_t(p.x), uint16_t(p.y), uint8_t(p.type), p.dz});
    // The cave's cells are holes, so the walk's collision meets the cave floor, not the ground.
    for (int dy = kCaveCarveFrom; dy <= kCaveCarveTo; dy++)
        for (int dx = -kCaveCarveHalf; dx <= kCaveCarveHalf; dx++)
            if (CaveCarves(dx, dy))
                grid.holes.push_back(uint32_t(w.cave.mouthY + dy) * kTerrainSize +
                                     uint32_t(w.cave.mouthX + dx));

    ok = WriteIslandFile(outDir, "data\\static.dat", CatalogueText(w.entries));
    std::string gridPath = IslandPath(outDir, "data\\statobj.grd");
    ok = ok && !gridPath.empty() && WritePlacementFile(gridPath.c_str(), grid);
    return ok && WriteIslandFile(outDir, "data\\static.lst", StaticListBytes(w.placed));
}
