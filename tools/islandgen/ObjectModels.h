#pragma once
// The island's static models, built with the mesh kit: vegetation, rocks, grass tufts and the
// functional objects (huts, the cave, the research station, lava, the waterfall, torches).
// Models are built in world units with the ground at z = 0; parts below 0 reach into the
// ground so that a model standing on a slope shows no gap.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tools/islandgen/MeshKit.h"
#include "tools/islandgen/QgfWriter.h"

// A model under construction: its materials and its geometries (the first is the outer shell
// that a distant viewer sees).
struct ModelMaker {
    QgfOutModel qgf;
    std::deque<KitMesh> parts; // a deque, so references to earlier parts stay valid

    // The material index for a texture of the model folder (one per name).
    int Material(const std::string& texture);
    KitMesh& Part(int index);
    QgfOutModel Finish();
};

struct Bounds3 {
    float lo[3], hi[3];
    float Extent() const; // the largest of the three extents
    float Centre(int axis) const { return 0.5f * (lo[axis] + hi[axis]); }
};
Bounds3 ModelBounds(const QgfOutModel& model);
int ModelTriangles(const QgfOutModel& model);

enum class ModelKind { Palm, TreeFern, BroadLeaf, Conifer, Bush, Reeds, Rock };

struct VegetationModel {
    std::string file; // program path, "data\models\....qgf"
    ModelKind kind;
    QgfOutModel qgf;
};

// The vegetation and rock models, deterministic for the seed.
std::vector<VegetationModel> MakeVegetationModels(uint32_t seed);
// Grass tuft i (1 ... 4), "data\models\grass\g<i>.qgf".
QgfOutModel MakeGrassTuft(int i, uint32_t seed);

// Functional objects of fixed shape. Doors face -y (towards the sun).
QgfOutModel MakeHut(uint32_t seed);      // thatched hut with an interior and two lamps
QgfOutModel MakeStiltHut(uint32_t seed); // hut on posts with a ramp, for the lagoon shore
QgfOutModel MakeStation(uint32_t seed);  // research station: water basin, fan, glass window
QgfOutModel MakeTorch(uint32_t seed);    // a pole with an animated flame

// Walls with openings, shared by the buildings and the cave portal: a wall along x (alongX) or
// along y, centred on `at` across, spanning `from`..`to` along, `z0`..`z1` high.
struct Opening {
    float from, to, z0, z1;
};
void WallWithOpenings(KitMesh& m, bool alongX, float at, float thickness, float from, float to, float z0,
                      float z1, const std::vector<Opening>& openings, int material, float uvPerUnit);
