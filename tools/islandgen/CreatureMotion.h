#pragma once
// A creature kind's movements on one frame line: the body loops (breathing, walking, running,
// flying, swimming) and the actions layered over them (blinking, looking, sniffing, threat
// display, pain), with the ".qal" list that names their frame ranges.
#include <string>
#include <vector>

#include "tools/islandgen/CreatureBodies.h"

struct AnimClip {
    std::string name;
    int start, stop; // frames of the ".qaf"; a loop's stop pose equals its start pose
    float speed;     // movement speed while it plays (the behaviour's units)
};

struct CreatureAnimation {
    std::vector<SkeletonPose> frames; // frame 0 .. last
    std::vector<AnimClip> clips;
};

// `animSpeed` and `scale` are the kind's property values: the walk speeds are worked out from
// them so that a standing foot stays where it is on the ground.
CreatureAnimation AnimateCreature(const CreatureBody& body, float animSpeed, float scale);

// Movement speed (list units) for a body speed in model units per frame.
float ListSpeed(float modelUnitsPerFrame, float animSpeed, float scale);

// "start - stop s speed name" lines.
std::string AnimListText(const std::vector<AnimClip>& clips);
