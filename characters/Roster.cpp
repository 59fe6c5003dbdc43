// The level's roster "anim.lst", the creature records made from it, their waypoint files, and
// the editing operations on both.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "camera/Camera.h"
#include "characters/CreatureKinds.h"
#include "characters/Creatures.h"
#include "characters/ObstacleMap.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"

namespace {

// Keeps the level's roster and the creatures made from it in step: record i, slot i and waypoint
// file i belong together. LoadRoster reads the records and SpawnCreatures rebuilds the slots from
// them; AddCreature and DeleteCreature edit the records and spawn again, so Creature pointers held
// elsewhere go stale. The slots own their creatures, and DeleteSlot is where they are freed. A
// save gathers its files in one FsSaveSet and commits them together.
struct RosterState {
    list<RosterRecord> roster;
    Creature* slots[kMaxCreatures] = {};
    int lastJump = -1;
    int selected = -1;
    bool (*ask)(const char* text) = nullptr;
};
RosterState s_roster;

std::string WaypointFile(int index) {
    char name[64];
    std::snprintf(name, sizeof name, "waypoint\\anim_wp_%d.lst", index);
    return LevelPath(g_run.demoMode, name);
}

void DeleteSlot(int i) {
    delete s_roster.slots[i];
    s_roster.slots[i] = nullptr;
}

void DeleteAllCreatures() {
    for (int i = 0; i < kMaxCreatures; ++i) DeleteSlot(i);
}

// The creature of roster record i, with its kind's first animations and its key points.
Creature* MakeCreature(int i, const RosterRecord& r) {
    Orb_AnimMesh* kind = CreatureKindMesh(r.kind);
    // Returning null leaves the slot empty but the record in place, so later creatures keep their
    // slot numbers and waypoint files.
    if (!kind || !kind->model) {
        LogPrintf("Warning: creature %d skipped: its kind %d is not loaded", i, r.kind);
        return nullptr;
    }
    // The first creature made triggers the build; for later ones the call returns at once.
    if (g_switches.bShowGround) BuildObstacleMapOnce();
    Creature* c = new Creature;
    c->x = c->spawnX = float(r.x);
    c->y = c->spawnY = float(r.y);
    c->z = CTerrainDLL::GetAprZ(c->x, c->y);
    c->heading = float(r.heading);
    c->kind = kind;
    c->renderMode = c->draw.renderMode = r.renderMode;
    c->baseHeight = kind->lifeLevel < 0 ? -8.0f : g_waterLevel + 2.0f;
    // Far beyond the 16 within which the information overlay looks for its focus, so a new
    // creature is not picked before its real distance is known.
    c->draw.distance = 512;
    // This comes before the StartAnimation calls so that it cannot wipe out what they set.
    for (AnimChannel& ch : c->anim.channel) ch.frame = ch.prevFrame = -1.0f;
    switch (kind->lifeLevel) {
    case 0:
        kind->StartAnimation(c->anim, "BreathLoop", 0);
        kind->StartAnimation(c->anim, "Blink", 1);
        break;
    case 1:
        kind->StartAnimation(c->anim, "FlyLoop", 0);
        // Flyers and swimmers get ORB_DECAL whatever the roster says. The record keeps its own
        // mode unless StoreRenderMode copies this one back.
        c->renderMode = c->draw.renderMode = ORB_DECAL;
        break;
    case -1:
        kind->StartAnimation(c->anim, "SwimLoop", 0);
        c->renderMode = c->draw.renderMode = ORB_DECAL;
        break;
    default:
        ConsolePrintf("unknown life level");
    }
    c->home = {c->x, c->y, 0};
    LoadWaypointFile(WaypointFile(i).c_str(), c->waypoints);
    return c;
}

void AddRosterFile(FsSaveSet* set, const char* path) {
    std::vector<uint8_t> bytes(4 + size_t(s_roster.roster.Count()) * kRosterRecordBytes);
    // The header holds the record size, which ParseRoster insists on, and no count: that follows
    // from the file length. Three records make 4 + 3 * 20 = 64 bytes.
    PutLeI32(bytes.data(), kRosterRecordBytes);
    for (int i = 0; i < s_roster.roster.Count(); ++i) {
        const RosterRecord& r = s_roster.roster[i];
        uint8_t* p = bytes.data() + 4 + size_t(i) * kRosterRecordBytes;
        PutLeI32(p, r.x);
        PutLeI32(p + 4, r.y);
        PutLeI32(p + 8, r.heading);
        PutLeI32(p + 12, r.renderMode);
        PutLeI32(p + 16, r.kind);
    }
    if (FILE* f = FsSaveSetOpen(set, path)) fwrite(bytes.data(), 1, bytes.size(), f);
}

// Every creature's keys (the header even without keys), the files of empty slots to go, the
// four camera paths.
void AddWaypointFiles(FsSaveSet* set) {
    FsCreateDirectories(LevelPath(g_run.demoMode, "waypoint").c_str());
    for (int i = 0; i < kMaxCreatures; ++i) {
        // The loop runs over all slots, not just the roster's, so a shortened roster leaves no
        // stale files: going from five creatures to four removes the file of slot 4.
        const Creature* c = i < s_roster.roster.Count() ? s_roster.slots[i] : nullptr;
        if (c && c->kind)
            AddWaypointFile(set, WaypointFile(i).c_str(), c->waypoints);
        else
            FsSaveSetRemove(set, WaypointFile(i).c_str());
    }
    AddCameraPaths(set, g_run.demoMode);
}

// One save of all the files, or none of them; a failure is shown (file and reason) and never
// reported as success.
bool CommitSave(FsSaveSet* set) {
    if (FsSaveSetCommit(set)) return true;
    const std::string why = FsWriteErrorText(set->failed);
    ConsolePrintf("Error: save failed: %s", why.c_str());
    ListSaveFailed(why.c_str());
    return false;
}

} // namespace

bool ReadRosterFile(const char* path, list<RosterRecord>* out) {
    // Cleared before opening, so a missing file gives an empty roster rather than the previous
    // one.
    out->Clear();
    FILE* f = FsOpen(path, "rb");
    if (!f) return false;
    // At most a header and one record more than the roster holds is worth reading.
    std::vector<uint8_t> bytes(4 + size_t(kMaxCreatures + 1) * kRosterRecordBytes);
    // The buffer has room for 65 records, so ParseRoster can notice and log a file that holds more
    // than 64.
    const size_t got = fread(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return ParseRoster(bytes.data(), got, out);
}

Creature* GetCreature(int slot) {
    return slot >= 0 && slot < kMaxCreatures ? s_roster.slots[slot] : nullptr;
}

// The null test in the loop condition matters: without it, a null creature would match the first
// empty slot.
int CreatureSlot(const Creature* creature) {
    for (int i = 0; creature && i < kMaxCreatures; ++i)
        if (s_roster.slots[i] == creature) return i;
    return -1;
}

int RosterCount() {
    return s_roster.roster.Count();
}

const RosterRecord& RosterEntry(int index) {
    // No range check here: the index must be from 0 to RosterCount() - 1.
    return s_roster.roster[index];
}

void SetSelectedCreature(int slot) {
    s_roster.selected = slot;
}

int SelectedCreature() {
    return s_roster.selected;
}

void SetCreatureQuestion(bool (*ask)(const char* text)) {
    s_roster.ask = ask;
}

void LoadRoster() {
    ReadRosterFile(LevelPath(g_run.demoMode, "anim.lst").c_str(), &s_roster.roster);
    LogPrintf("%d monster(s) in level", s_roster.roster.Count());
    SpawnCreatures();
}

// Key points are read back from the waypoint files, so changes to them that have not been saved
// are lost here.
void SpawnCreatures() {
    DeleteAllCreatures();
    for (int i = 0; i < s_roster.roster.Count(); ++i) s_roster.slots[i] = MakeCreature(i, s_roster.roster[i]);
    LoadCameraPaths(g_run.demoMode);
}

// Takes ownership of the creature and deletes the slot's old one, so it must not be passed the
// creature already there. With a slot out of range nothing is taken over.
void PlaceCreature(int slot, Creature* creature) {
    if (slot < 0 || slot >= kMaxCreatures) return;
    DeleteSlot(slot);
    s_roster.slots[slot] = creature;
}

void DropCreaturesWithoutKind() {
    for (int i = 0; i < kMaxCreatures; ++i)
        if (s_roster.slots[i] && !s_roster.slots[i]->kind) DeleteSlot(i);
}

void ReleaseCreatures() {
    DeleteAllCreatures();
    s_roster.roster.Clear();
    s_roster.lastJump = -1;
    s_roster.selected = -1;
}

bool SaveWaypoints() {
    FsSaveSet set;
    AddWaypointFiles(&set);
    return CommitSave(&set);
}

bool SaveRoster() {
    FsCreateDirectories(LevelPath(g_run.demoMode, "").c_str());
    FsSaveSet set;
    // Waypoints and roster go into the same set because they are matched by index; replacing only
    // one of them could give creatures each other's paths.
    AddWaypointFiles(&set);
    AddRosterFile(&set, LevelPath(g_run.demoMode, "anim.lst").c_str());
    if (!CommitSave(&set)) return false;
    ConsolePrintf("Save successful");
    return true;
}

void AddCreature(int x, int y, int heading, int renderMode, int kind) {
    if (kind < 0 || kind >= kMaxCreatureKinds) return;
    if (s_roster.roster.Count() < kMaxCreatures) {
        RosterRecord r{x, y, heading, renderMode, kind};
        s_roster.roster.Add(r);
    }
    // Runs even when the roster is full and nothing was added.
    SpawnCreatures();
}

void DeleteCreature(const Creature* creature) {
    const int slot = CreatureSlot(creature);
    if (slot < 0 || slot >= s_roster.roster.Count()) return;
    const char* question = "Deleting of monster will save all data to disk. Continue?";
    if (s_roster.ask && !s_roster.ask(question)) return;
    s_roster.roster.Delete(slot);
    DeleteSlot(slot);
    // Creatures move down with their records: after slot 2 is deleted, record 3 becomes record 2,
    // and its keys must be saved under that number.
    for (int i = slot; i + 1 < kMaxCreatures; ++i) s_roster.slots[i] = s_roster.slots[i + 1];
    // The last pointer was copied down, so clearing it here keeps one creature from being deleted
    // twice.
    s_roster.slots[kMaxCreatures - 1] = nullptr;
    if (s_roster.selected == slot) s_roster.selected = -1;
    // Must come before the spawn, which reads the waypoint files by their new numbers.
    SaveRoster();
    SpawnCreatures();
}

void StoreRenderMode(const Creature* creature) {
    const int slot = CreatureSlot(creature);
    // Changes the record in memory only; SaveRoster puts it on disk.
    if (slot >= 0 && slot < s_roster.roster.Count()) s_roster.roster[slot].renderMode = creature->renderMode;
}

void JumpToCreature(const char* text, Camera& camera) {
    for (int step = 1; step <= kMaxCreatures; ++step) {
        // Starts after the last hit and wraps round: from 63, step 1 gives 128 % 64 = 0. Step 64
        // comes back to the last hit, so a sole match is found again.
        const int i = (s_roster.lastJump + step + kMaxCreatures) % kMaxCreatures;
        const Creature* c = s_roster.slots[i];
        if (!c || !c->kind || !std::strstr(c->kind->path, text)) continue;
        s_roster.lastJump = i;
        camera.x = c->x;
        // The camera stands 1.2 radii away towards smaller y, and its height is taken from the
        // ground at that spot, not under the creature.
        camera.y = c->y - c->kind->radius * 1.2f;
        camera.z = CTerrainDLL::GetAprZ(camera.x, camera.y) + 2.0f;
        ResetCameraMotion();
        SetAngles(camera, 0, 0);
        return;
    }
}
