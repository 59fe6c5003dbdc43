// The waypoint record in its file form, the waypoint list files and the four camera paths.
#include "characters/Waypoints.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "platform/fs/Fs.h"

// Turns lists of keys into files and back, and holds the camera paths in one shared array. Loading
// decodes each record, checks it and only then adds it to the list; saving encodes each key after
// a size word, either into a file of its own or as one part of a save set that the caller commits.
// Loading keeps the stored order of the keys, while InsertWaypoint places a new key by its time.
WaypointPath g_cameraPaths[kCameraPathCount];

// Every number but 0 means camera 1. The reference is into the shared array, so edits through it
// are what the next camera save writes.
WaypointPath& CameraPositionPath(int camera) {
    return g_cameraPaths[camera == 0 ? kCamera0Positions : kCamera1Positions];
}

WaypointPath& CameraTargetPath(int camera) {
    return g_cameraPaths[camera == 0 ? kCamera0Targets : kCamera1Targets];
}

const char* CameraPathFileName(int index) {
    // The names must stay in the order of CameraPathIndex: both position files first, then both
    // target files.
    static const char* const names[kCameraPathCount] = {"waypoint\\camera.lst", "waypoint\\camera1.lst",
                                                        "waypoint\\camera_target.lst",
                                                        "waypoint\\camera_target1.lst"};
    return index >= 0 && index < kCameraPathCount ? names[index] : "";
}

std::string LevelPath(int demoMode, const char* fileName) {
    char text[512];
    snprintf(text, sizeof text, "data\\demo%d\\%s", demoMode, fileName);
    return text;
}

void EncodeWaypoint(const Waypoint& key, uint8_t out[kWaypointRecordBytes]) {
    // The reserved bytes (52 to 63 and 76 to 79) are written as zero whatever the key holds;
    // DecodeWaypoint drops them too, so they do not survive a load and save.
    memset(out, 0, kWaypointRecordBytes);
    PutLeF32(out + 0, key.x);
    PutLeF32(out + 4, key.y);
    PutLeF32(out + 8, key.z);
    memcpy(out + 12, key.animation, sizeof key.animation);
    out[12 + sizeof key.animation - 1] = 0;
    PutLeF32(out + 44, key.time);
    PutLeI32(out + 48, key.lookForward);
    PutLeF32(out + 64, key.pitch);
    PutLeF32(out + 68, key.roll);
    PutLeF32(out + 72, key.curve);
}

// Mirrors EncodeWaypoint offset by offset; change the two together.
Waypoint DecodeWaypoint(const uint8_t in[kWaypointRecordBytes]) {
    Waypoint key;
    memset(&key, 0, sizeof key);
    key.x = LeF32(in + 0);
    key.y = LeF32(in + 4);
    key.z = LeF32(in + 8);
    memcpy(key.animation, in + 12, sizeof key.animation);
    key.animation[sizeof key.animation - 1] = 0; // a name without its terminator is cut, not overrun
    key.time = LeF32(in + 44);
    key.lookForward = LeI32(in + 48);
    key.pitch = LeF32(in + 64);
    key.roll = LeF32(in + 68);
    key.curve = LeF32(in + 72);
    return key;
}

bool CheckWaypoint(Waypoint& key, const char* path, int index) {
    // Must come before the clamping: a NaN compares false with the limit and would pass through
    // it.
    if (!std::isfinite(key.x) || !std::isfinite(key.y) || !std::isfinite(key.z) || !std::isfinite(key.time)) {
        LogPrintf("Warning: %s: key %d skipped: its place or time is not a number", path, index);
        return false;
    }
    if (std::memchr(key.animation, 0, sizeof key.animation - 1) == nullptr)
        LogPrintf("Warning: %s: key %d: animation name cut to %d characters", path, index,
                  int(sizeof key.animation - 1));
    float* place[3] = {&key.x, &key.y, &key.z};
    for (float* v : place)
        if (std::fabs(*v) > kWaypointCoordinateLimit) {
            const float clamped = *v < 0 ? -kWaypointCoordinateLimit : kWaypointCoordinateLimit;
            LogPrintf("Warning: %s: key %d: coordinate %g clamped to %g", path, index, double(*v),
                      double(clamped));
            *v = clamped;
        }
    // Only NaN and infinity are replaced here; a large finite angle stays as it is.
    float* angles[3] = {&key.pitch, &key.roll, &key.curve};
    for (float* v : angles)
        if (!std::isfinite(*v)) *v = 0;
    return true;
}

bool LoadWaypointFile(const char* path, WaypointPath& out) {
    // Emptied before the open, so a failed load leaves no keys from an earlier one.
    out.count = 0;
    FILE* f = FsOpen(path, "rb");
    if (!f) return false;
    uint8_t head[4];
    bool ok = fread(head, 1, 4, f) == 4 && LeU32(head) == uint32_t(kWaypointRecordBytes);
    if (ok) {
        uint8_t record[kWaypointRecordBytes];
        int firstEarlier = -1; // the first key earlier than the one before it
        // The index counts records in the file, skipped ones included, so the log names the stored
        // position. A partial record at the end is dropped and the load still succeeds.
        for (int index = 0; fread(record, 1, sizeof record, f) == sizeof record; ++index) {
            Waypoint key = DecodeWaypoint(record);
            if (!CheckWaypoint(key, path, index)) continue;
            // Compares with the last key kept, not the last one read. With times 10, 30, 20, 5
            // only index 2 is reported.
            if (firstEarlier < 0 && out.count > 0 && key.time < out[out.count - 1].time) firstEarlier = index;
            out.Add(key);
        }
        // A path runs through its keys in their stored order (a key dragged past its neighbour
        // in the editor stays where it is), so the camera jumps there: say where.
        if (firstEarlier >= 0)
            LogPrintf("Warning: %s: key %d is earlier than the key before it; the path runs through the keys "
                      "in their stored order",
                      path, firstEarlier);
    }
    fclose(f);
    return ok;
}

namespace {
// The file form: the element size, then each key's record. Write errors stay on the stream,
// where the commit finds them.
void WriteWaypointRecords(FILE* f, const WaypointPath& keys) {
    uint8_t head[4];
    PutLeU32(head, kWaypointRecordBytes);
    fwrite(head, 1, 4, f);
    for (int i = 0; i < keys.count; i++) {
        uint8_t record[kWaypointRecordBytes];
        EncodeWaypoint(keys[i], record);
        fwrite(record, 1, sizeof record, f);
    }
}
} // namespace

bool SaveWaypointFile(const char* path, const WaypointPath& keys) {
    FsAtomicWrite w;
    FILE* f = FsBeginReplace(&w, path);
    if (f) WriteWaypointRecords(f, keys);
    // The commit is tried only if the stream opened; either failure ends in the same message.
    if (!f || !FsCommitReplace(&w)) {
        ListSaveFailed(w);
        return false;
    }
    return true;
}

// Reports nothing itself; the caller learns the outcome when it commits the set.
void AddWaypointFile(FsSaveSet* set, const char* path, const WaypointPath& keys) {
    if (FILE* f = FsSaveSetOpen(set, path)) WriteWaypointRecords(f, keys);
}

void LoadCameraPaths(int demoMode) {
    for (int i = 0; i < kCameraPathCount; i++)
        LoadWaypointFile(LevelPath(demoMode, CameraPathFileName(i)).c_str(), g_cameraPaths[i]);
}

void AddCameraPaths(FsSaveSet* set, int demoMode) {
    // The directory has to exist before the parts are opened in it.
    FsCreateDirectories(LevelPath(demoMode, "waypoint").c_str());
    for (int i = 0; i < kCameraPathCount; i++)
        AddWaypointFile(set, LevelPath(demoMode, CameraPathFileName(i)).c_str(), g_cameraPaths[i]);
}

bool SaveCameraPaths(int demoMode) {
    FsSaveSet set;
    AddCameraPaths(&set, demoMode);
    if (FsSaveSetCommit(&set)) return true;
    ListSaveFailed(set.failed);
    return false;
}

Waypoint MakeWaypoint(float x, float y, float z, float time, const char* animation) {
    Waypoint key;
    memset(&key, 0, sizeof key);
    key.x = x, key.y = y, key.z = z;
    key.time = time;
    // A null name becomes an empty one, and a name over 31 characters is cut with its terminator
    // kept.
    snprintf(key.animation, sizeof key.animation, "%s", animation ? animation : "");
    return key;
}

// With times 0, 10, 10, 20 a new key at 10 gets index 3, and the one key behind it moves to 4. The
// key is read again after the shift, so it must not be an element of this path.
int InsertWaypoint(WaypointPath& path, const Waypoint& key) {
    int at = 0;
    while (at < path.count && path[at].time <= key.time) at++;
    // Adding first makes room for the shift and raises the count, hence the count - 1 below.
    path.Add(key);
    // Move the new key from the end to its place.
    memmove(static_cast<void*>(&path.items[at + 1]), &path.items[at],
            sizeof(Waypoint) * size_t(path.count - 1 - at));
    path.items[at] = key;
    return at;
}

void RemoveWaypoint(WaypointPath& path, int index) {
    // No range check is made here; it is left to the list's Delete.
    path.Delete(index);
}
