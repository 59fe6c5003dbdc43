#pragma once
#include "render/View.h"
// The effects placed on the ground with the editor ("data\partsys.lst"): fires, geysers and
// butterfly storms; the editor's operations on the list and the per-frame run.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/List.h"

// Effect types (the editor's row index is the stored value).
constexpr int kPlacedEffectFire = 0;
constexpr int kPlacedEffectGeyser = 1;
constexpr int kPlacedEffectStorm = 2; // "BFStorm": raises a butterfly swarm
constexpr int kPlacedEffectTypes = 3;
// "Fire", "Gazer", "BFStorm"; null outside 0 .. 2.
const char* PlacedEffectTypeName(int type);

// One placed effect, 28 bytes in the file (all fields little-endian).
struct PlacedEffect {
    int32_t x, y; // terrain grid position
    int32_t type; // table above
    float timer;  // emission timer, 0 when loaded
    int32_t mode; // index of the editor's "Mode :" list
    float size;   // element size, 0 .. 100
    float height; // above the ground, -128 .. 128
};
static_assert(sizeof(PlacedEffect) == 28, "the placed-effect record is 28 bytes");
constexpr int kPlacedEffectRecordBytes = 28;
constexpr const char* kPlacedEffectsFile = "data\\partsys.lst";

// The list, in drawing order.
const list<PlacedEffect>& PlacedEffects();

// Reads "data\partsys.lst" and adds every good record with AddPlacedEffect (the list is not
// emptied first). Returns the number added.
int LoadPlacedEffects();
int LoadPlacedEffectsFrom(const char* path);
// The same from bytes in the file form; bad records are skipped with a warning naming `source`.
int AddPlacedEffectsFromBytes(const unsigned char* data, size_t size, const char* source);
// Writes the list (atomically); false, with the program's message box, when it cannot.
bool SavePlacedEffects();
bool SavePlacedEffectsTo(const char* path);

// Removes every effect at (x, y), then appends the new one with its timer at 0.
void AddPlacedEffect(int x, int y, int type, int mode, float size, float height);
// The same for every record in turn, in time linear in the list and the records (the loads).
void AddPlacedEffectsInOrder(const std::vector<PlacedEffect>& records);
void RemovePlacedEffectsAt(int x, int y);
// Every effect with |ex - x| <= r and |ey - y| <= r.
void RemovePlacedEffectsNear(int x, int y, int r);
void RemoveAllPlacedEffects();
// The "Properties" dialog's side of EditPlacedEffect: the first effect at exactly (x, y), or
// null, and storing the dialog's values into it (false when there is none).
PlacedEffect* FindPlacedEffect(int x, int y);
bool SetPlacedEffectProperties(int x, int y, float size, float height, int mode);

// Culling: drawn while the horizontal distance is at most size x 32; a storm drives the swarm
// only while it is below 128.
bool PlacedEffectInRange(const PlacedEffect& e, float viewerX, float viewerY);
constexpr float kStormSwarmDistance = 128.0f;

// What one frame runs at most, whatever the list holds: every swarm set-up scatters thousands of
// butterflies, so storms beyond the first few near the viewer wait (two in view still take turns).
constexpr int kMaxSwarmRunsPerFrame = 2;
constexpr int kMaxParticleEffectsPerFrame = 256;

// The "part" pass: markers in editor mode, culling, fires and geysers, the swarm, within the
// limits above (the first time a limit holds effects back, one log line says so). Returns true.
bool DrawPlacedEffects(const View& view);
void ReleasePlacedEffects();
