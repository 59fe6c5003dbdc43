#pragma once
// The world's creatures: the kind table, the roster of the level with its creature records and
// key points, the editing operations, and the frame's creature pass.
#include <cstdint>

#include "characters/AnimMesh.h"
#include "characters/RosterFile.h"
#include "characters/Waypoints.h"
#include "environment/CubeMaps.h"
#include "foundation/Math.h"

struct Camera;

constexpr int kMaxCreatureKinds = kMaxRosterKinds;
constexpr int kMaxCreatures = kMaxRosterRecords;

// One creature of the level (a roster slot that holds a creature).
struct Creature {
    WaypointPath waypoints; // its key points on the timeline
    float x = 0, y = 0, z = 0;
    float baseHeight = 0; // the steering's reference height: water level + 2, or -8 for swimmers
    float heading = 0, pitch = 0, roll = 0;
    float steering = 0; // -1 .. 1
    float spawnX = 0, spawnY = 0;
    Orb_AnimMesh* kind = nullptr; // not owned
    CreatureDrawState draw;
    CubeMapClient cubeMap; // environment texture for the cube-map render modes
    int renderMode = 0;    // from the roster
    AnimState anim{};
    Vector3 target{0, 0, 0}, threat{0, 0, 0}, home{0, 0, 0};
    float decisionTimer = 0, huntTimer = 0;
    int lastReplayed[2] = {-1, -1};
    char lastKeyAnimation[256] = {};
    int lastKeyIndex = -1;
    int lastTraceMark = -1; // the timeline trace's last 50-step mark
};

// ---- kinds ---------------------------------------------------------------------------------

// Loads every kind of the monster0 .. monster15 keys, then the roster (once, at start-up).
void LoadCreatureKinds();
// The kind table: the property-file path (empty when unset) and the loaded mesh (or null).
const char* CreatureKindPath(int kind);
Orb_AnimMesh* CreatureKindMesh(int kind);
// Releases the animated models of every creature kind.
void ReleaseAnimModels();

// ---- roster and creatures ------------------------------------------------------------------

// Reads "anim.lst" of the level, logs the count, then SpawnCreatures.
void LoadRoster();
// Recreates every creature from the roster and reloads the waypoint and camera path files.
void SpawnCreatures();
// Deletes every creature (and, with ReleaseAnimModels, the kinds) at shutdown.
void ReleaseCreatures();
// Writes the waypoint and camera path files / the roster (with the waypoints) as one save: every
// file is written and flushed before any old one is replaced or removed. False after a failure,
// which is shown with the file and the reason ("Save successful" only after a whole save).
bool SaveWaypoints();
bool SaveRoster();
// Editor operations.
void AddCreature(int x, int y, int heading, int renderMode, int kind);
void DeleteCreature(const Creature* creature);
void StoreRenderMode(const Creature* creature);
// The question DeleteCreature asks (OK: true). Without one installed the answer is OK.
void SetCreatureQuestion(bool (*ask)(const char* text));
// Moves the camera (the application's main camera) next to the next creature whose geometry
// path contains the text.
void JumpToCreature(const char* text, Camera& camera);

// The slot's creature (null when empty or out of range) and the slot of a creature (-1).
Creature* GetCreature(int slot);
int CreatureSlot(const Creature* creature);
// The roster as read or edited.
int RosterCount();
const RosterRecord& RosterEntry(int index);
// The editor's selected creature (none: -1); it gets two red markers.
void SetSelectedCreature(int slot);
int SelectedCreature();

// ---- behaviour and drawing -------------------------------------------------------------------

// The frame's creatures: every creature's behaviour and animation for this frame (the timeline
// clock has been advanced by the frame driver before the view was set up), then the creature
// pass's drawing: the editor's markers on the selected one and every creature in view.
void UpdateCreatures();
void DrawAnimations(const View& view);
// Draws every creature; the reflection passes call it with mainPass false.
void DrawCreatures(const View& view, bool mainPass);
// The first creature whose sphere the ray from `from` towards `to` enters: it flinches and
// flees from the viewer. Null when none.
Creature* HitCreature(float fromX, float fromY, float fromZ, float toX, float toY, float toZ);

// ---- obstacle map --------------------------------------------------------------------------

// Bilinear reading of the obstacle map (0 off the map).
float ObstacleValue(float x, float y);
