#pragma once
// Key points of the timeline: the waypoint record and the four camera-path files.
//
// Creature waypoint files and camera paths share one 80-byte record; the files are list files
// (a 32-bit element size of 80, then the records, ordered by time) in the level directory
// "data\demo%d\" of the demo mode.
#include <cstdint>
#include <string>

#include "foundation/List.h"

struct Waypoint {
    float x, y, z;
    char animation[32]; // NUL-terminated; "goto camera0"/"goto camera1" on camera paths
    float time;         // clock steps of 40 ms
    int32_t lookForward;
    uint8_t reserved0[12];
    float pitch; // degrees
    float roll;  // degrees
    float curve; // the editor's curve value 0..1, minus 0.25
    uint8_t reserved1[4];
};
static_assert(sizeof(Waypoint) == 80, "the waypoint record is 80 bytes on disk");

using WaypointPath = list<Waypoint>;

// The four camera paths: positions and targets of camera 0 and camera 1.
enum CameraPathIndex {
    kCamera0Positions,
    kCamera1Positions,
    kCamera0Targets,
    kCamera1Targets,
    kCameraPathCount
};
extern WaypointPath g_cameraPaths[kCameraPathCount];
WaypointPath& CameraPositionPath(int camera);
WaypointPath& CameraTargetPath(int camera);

// "waypoint\camera.lst", "waypoint\camera1.lst", "waypoint\camera_target.lst",
// "waypoint\camera_target1.lst".
const char* CameraPathFileName(int index);
// "data\demo%d\%s" for the demo mode.
std::string LevelPath(int demoMode, const char* fileName);

// The 80-byte file form of one record, little-endian, field by field.
constexpr int kWaypointRecordBytes = 80;
void EncodeWaypoint(const Waypoint& key, uint8_t out[kWaypointRecordBytes]);
Waypoint DecodeWaypoint(const uint8_t in[kWaypointRecordBytes]);

// Keys farther out than this on any axis are clamped to it (the map is 0 .. 1024).
constexpr float kWaypointCoordinateLimit = 4096.0f;
// A key from a file: false (with a log line) when its place or time is not a number; huge
// coordinates are clamped, bad angles and curves zeroed, a name without its terminator noted.
bool CheckWaypoint(Waypoint& key, const char* path, int index);
// Reads a waypoint list file (element size 80, records until the end or a short record);
// a missing file or a wrong element size gives an empty path. Byte order is little-endian.
bool LoadWaypointFile(const char* path, WaypointPath& out);
// Writes the file atomically; false on failure (with the list's message box naming the file and
// the reason).
bool SaveWaypointFile(const char* path, const WaypointPath& keys);
// The same file as one part of a save of several files.
void AddWaypointFile(FsSaveSet* set, const char* path, const WaypointPath& keys);
// The four camera paths of the level of a demo mode (missing files leave a path empty).
void LoadCameraPaths(int demoMode);
// All four or none: false (with the message box) when one cannot be written.
bool SaveCameraPaths(int demoMode);
void AddCameraPaths(FsSaveSet* set, int demoMode);

// A record with the given place and time, the rest zero (curve default 0.25 - 0.25 = 0).
Waypoint MakeWaypoint(float x, float y, float z, float time, const char* animation);
// Inserts in front of the first key with a later time (after equal times); returns the index.
int InsertWaypoint(WaypointPath& path, const Waypoint& key);
// An index outside the path changes nothing.
void RemoveWaypoint(WaypointPath& path, int index);
