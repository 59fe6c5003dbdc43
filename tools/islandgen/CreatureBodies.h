#pragma once
// The five creature kinds of the island, each a skeleton with its skinned mesh and what the
// animation needs to know about its limbs.
#include <string>
#include <vector>

#include "tools/islandgen/CreatureRig.h"

enum CreatureKind { kRex, kBrachiosaur, kFlyer, kSwimmer, kRaptor, kCreatureKindCount };

// A walking leg: hip (thigh bone), knee (shin), ankle (foot), ball of the foot (toe).
struct LegRig {
    int thigh, shin, foot, toe;
    int parent;     // the body bone it hangs from (pitched only, never turned)
    float kneeSign; // -1 the knee points forward (-y), +1 backward
    float phase;    // gait phase offset 0..1
};

// Arms, wings or flippers: a chain of bones from the body outwards.
struct LimbRig {
    std::vector<int> bones;
    float side; // +1 on the creature's left (+x), -1 on its right
    bool front; // hangs from the chest (else the pelvis)
};

struct Gait {
    int frames = 40;     // frames per cycle
    float duty = 0.6f;   // share of the cycle a foot bears weight
    float stride = 1.6f; // distance the body travels per cycle (model units)
    float lift = 0.4f;   // foot height in mid-swing
    float bob = 0.05f;   // pelvis rise and fall
    float crouch = 0;    // pelvis lowered while the gait runs
    // Model units per frame at which the body moves while the feet stand.
    float Speed() const { return stride / float(frames); }
};

struct CreatureBody {
    CreatureKind kind;
    Rig rig;
    SkinnedMesh mesh;
    int lifeLevel = 0; // 0 walks, 1 flies, -1 swims
    int pelvis = -1, chest = -1, head = -1, jaw = -1;
    std::vector<int> spine, neck, tail, eyes, extras; // spine: between pelvis and chest
    std::vector<LegRig> legs;
    std::vector<LimbRig> limbs;
    Gait walk, run;
    float eyeRadius = 0;
};

// What the files are called and what the kind is.
struct CreatureKindInfo {
    const char* stem;      // file names: data\anim\<stem>.qid, .qgf, .qaf, .qal, <stem>.jpg
    const char* soundStem; // data\sound\<soundStem>_pain1.wav and the others
    const char* title;     // for the texts
};
const CreatureKindInfo& KindInfo(CreatureKind kind);

CreatureBody BuildCreatureBody(CreatureKind kind);
