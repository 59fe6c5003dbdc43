// The creature kind table: the monster%d keys, the kinds' property files and their meshes.
#include <cstdio>
#include <cstring>
#include <string>

#include "characters/CreatureKinds.h"
#include "characters/Creatures.h"
#include "characters/Waypoints.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"

namespace {

struct KindTable {
    bool pathsRead = false;
    char paths[kMaxCreatureKinds][256] = {};
    Orb_AnimMesh* meshes[kMaxCreatureKinds] = {};
    // The level's roster, read once for the test which kinds it uses.
    bool rosterCached = false;
    bool usedByRoster[kMaxCreatureKinds] = {};
};
KindTable s_kinds;

void ReadKindPaths() {
    if (s_kinds.pathsRead) return;
    s_kinds.pathsRead = true;
    for (int i = 0; i < kMaxCreatureKinds; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "monster%d", i);
        s_kinds.paths[i][0] = 0;
        ReadIniString(s_kinds.paths[i], sizeof s_kinds.paths[i], key, "engine.ini");
    }
}

bool KindUsedByRoster(int kind) {
    if (!s_kinds.rosterCached) {
        s_kinds.rosterCached = true;
        list<RosterRecord> roster;
        if (ReadRosterFile(LevelPath(g_run.demoMode, "anim.lst").c_str(), &roster))
            for (int i = 0; i < roster.Count(); ++i) s_kinds.usedByRoster[roster[i].kind] = true;
    }
    return s_kinds.usedByRoster[kind];
}

// The path with its last three characters replaced (the property file names the others).
std::string Sibling(const char* path, const char* ending) {
    std::string s = path;
    s.resize(s.size() >= 3 ? s.size() - 3 : 0);
    return s + ending;
}

// The first kind whose path contains the text; -1 for none or an empty text.
int KindContaining(const char* text) {
    if (!text[0]) return -1;
    for (int i = 0; i < kMaxCreatureKinds; ++i)
        if (s_kinds.paths[i][0] && std::strstr(s_kinds.paths[i], text)) return i;
    return -1;
}

void AddSounds(char (*slots)[128], const char (*names)[128]) {
    int n = 0;
    for (int k = 0; k < kKindSoundKeys; ++k)
        if (names[k][0]) std::snprintf(slots[n++], 128, "%s", names[k]);
}

} // namespace

bool SkipKindEntry(const char* path) {
    return !path[0] || path[0] == ' ' || path[0] == '-' || (path[0] == '/' && path[1] == '/');
}

KindProperties ReadKindProperties(const char* file) {
    KindProperties p;
    ReadIniFloat(p.scale, "scale", file);
    ReadIniFloat(p.animSpeed, "animspeed", file);
    ReadIniFloat(p.sensitivity, "ai_senc", file);
    float life = float(p.lifeLevel);
    if (ReadIniFloat(life, "lifelevel", file)) p.lifeLevel = int(life);
    ReadIniString(p.hunted, sizeof p.hunted, "hunto", file);
    ReadIniString(p.enemy, sizeof p.enemy, "enemy", file);
    for (int k = 0; k < kKindSoundKeys; ++k) {
        char key[16];
        std::snprintf(key, sizeof key, "sound%d", k);
        ReadIniString(p.sounds[k], sizeof p.sounds[k], key, file);
        std::snprintf(key, sizeof key, "walk%d", k);
        ReadIniString(p.walkSounds[k], sizeof p.walkSounds[k], key, file);
        std::snprintf(key, sizeof key, "aggr%d", k);
        ReadIniString(p.aggressionSounds[k], sizeof p.aggressionSounds[k], key, file);
    }
    return p;
}

const char* CreatureKindPath(int kind) {
    ReadKindPaths();
    return kind >= 0 && kind < kMaxCreatureKinds ? s_kinds.paths[kind] : "";
}

Orb_AnimMesh* CreatureKindMesh(int kind) {
    return kind >= 0 && kind < kMaxCreatureKinds ? s_kinds.meshes[kind] : nullptr;
}

// Loads kind i; false stops the loading of every further kind and of the roster.
static bool LoadKind(int i) {
    const char* path = s_kinds.paths[i];
    ConsolePrintf("Loading %s", path);
    RefreshLoadingScreen(nullptr);
    const KindProperties p = ReadKindProperties(path);
    if (p.scale == 0 || p.animSpeed == 0 || p.sensitivity == 0) {
        ConsolePrintf("  Error in qid file or file not found: %s", path);
        return false;
    }
    Orb_AnimMesh* mesh =
        CreateAnimMesh(Sibling(path, "qgf").c_str(), Sibling(path, "qaf").c_str(),
                       Sibling(path, "qal").c_str(), p.scale, p.animSpeed, p.sensitivity, p.lifeLevel, i);
    s_kinds.meshes[i] = mesh;
    if (!mesh->model) {
        ConsolePrintf("  Error loading file: %s", path);
        return false;
    }
    mesh->huntedKind = KindContaining(p.hunted);
    mesh->enemyKind = KindContaining(p.enemy);
    AddSounds(mesh->sounds, p.sounds);
    AddSounds(mesh->walkSounds, p.walkSounds);
    AddSounds(mesh->aggressionSounds, p.aggressionSounds);
    return true;
}

void LoadCreatureKinds() {
    ReleaseCreatures();
    ReleaseAnimModels();
    // The camera paths belong to the level, not to its creatures (the roster loads them with
    // the creatures): the movie must fly its route with the animals off too, or after a kind
    // that failed to load.
    if (!g_run.animObj) {
        LoadCameraPaths(g_run.demoMode);
        return;
    }
    ReadKindPaths();
    for (int i = 0; i < kMaxCreatureKinds; ++i) {
        const char* path = s_kinds.paths[i];
        if (SkipKindEntry(path)) continue;
        if (g_run.demoMode >= 2 && !std::strstr(path, "rex.")) continue;
        if (!g_run.editorMode && !KindUsedByRoster(i)) {
            ConsolePrintf("Skipped %s", path);
            continue;
        }
        if (!LoadKind(i)) {
            LoadCameraPaths(g_run.demoMode);
            return;
        }
    }
    LoadRoster();
    DropCreaturesWithoutKind();
}

void ReleaseAnimModels() {
    for (Orb_AnimMesh*& m : s_kinds.meshes) {
        DestroyAnimMesh(m);
        m = nullptr;
    }
}

void ForgetCreatureKinds() {
    ReleaseCreatures();
    ReleaseAnimModels();
    s_kinds = KindTable{};
}
