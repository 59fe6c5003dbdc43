#pragma once
// The generator group "creatures": for each kind its property file "data\anim\<stem>.qid"
// (named by the monster%d keys of engine.ini), skinned model ".qgf", animation ".qaf", animation
// list ".qal", hide "<stem>.jpg" with its height image "<stem>_bump.jpg"; the rosters and
// waypoint files of demo modes 0 to 4; and "data\info.txt".
#include <cstdint>
#include <string>

#include "tools/islandgen/CreatureBodies.h"
#include "tools/islandgen/CreaturePaths.h"

// The kind's property values.
struct KindProperties {
    float scale, animSpeed, sensitivity;
    int lifeLevel;
    const char* hunts; // text matched against the kinds' paths, empty for none
    const char* enemy;
};
const KindProperties& PropertiesOf(CreatureKind kind);

// Each kind's gait speeds and size, from its generated body and movements (made once a run).
const KindSpeeds& CreatureSpeeds();

// "data\anim\<stem>.qid" (the engine.ini value of monster<kind>).
std::string KindPath(CreatureKind kind);
// The property file's text.
std::string PropertyFileText(CreatureKind kind);
// "data\info.txt".
std::string InfoText();

bool GenerateCreatures(const std::string& outDir, uint32_t seed);
