#pragma once
// A creature kind's animation list (".qal" text: "start - stop s speed name" per line) and the
// rules that start and advance the animations of a creature's two channels.
#include <cstddef>

#include "external/anim/OrbAnim.h"
#include "foundation/List.h"

// 44 bytes.
struct AnimRecord {
    char name[32];
    int start;
    int stop;
    float speed; // movement speed while this animation plays
};
static_assert(sizeof(AnimRecord) == 44);

// Reads the list text; lines with bad frame ranges are skipped with a console line.
void ParseAnimList(const char* text, size_t length, int frameCount, list<AnimRecord>* out);
// Reads the file; a missing file leaves the list empty with "  Animations list not found: %s".
void LoadAnimList(const char* path, int frameCount, list<AnimRecord>* out);

// Switches a channel to the named animation (see the rules in the .cpp). `meshName` names the
// kind in the console line of a missing animation.
void StartAnimationIn(const list<AnimRecord>& anims, AnimState& state, const char* name, int channel,
                      const char* meshName);
// Both channels one frame step on (dt 1.0 per 1/25 s) at the kind's animation speed.
void UpdateAnimationsIn(const list<AnimRecord>& anims, AnimState& state, float dt, float animSpeed);
