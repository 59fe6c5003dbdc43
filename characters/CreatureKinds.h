#pragma once
// Inside the characters module: the kinds' property files and what the kind table and the
// roster share.
#include "characters/Creatures.h"

constexpr int kKindSoundKeys = 4; // sound0..3, walk0..3, aggr0..3

// A kind's property file (settings-file form); a missing key keeps the value below.
struct KindProperties {
    float scale = 0;       // 0 is an error
    float animSpeed = 1;   // 0 is an error
    float sensitivity = 1; // ai_senc; 0 is an error
    int lifeLevel = 0;     // 0 walks, 1 flies, -1 swims
    char hunted[256] = {}; // hunto
    char enemy[256] = {};
    char sounds[kKindSoundKeys][128] = {};
    char walkSounds[kKindSoundKeys][128] = {};
    char aggressionSounds[kKindSoundKeys][128] = {};
};
KindProperties ReadKindProperties(const char* file);
// An empty entry, or one that begins with a blank, '-' or "//", names no kind.
bool SkipKindEntry(const char* path);

// Reads a roster file (false when it is missing or not of the roster form).
bool ReadRosterFile(const char* path, list<RosterRecord>* out);
// Deletes every creature whose kind did not load.
void DropCreaturesWithoutKind();
// Forgets the kind table, the kind paths and the roster cache (tests read new settings).
void ForgetCreatureKinds();
// Puts a creature into a slot (owned from then on; the slot's old creature is deleted).
void PlaceCreature(int slot, Creature* creature);
