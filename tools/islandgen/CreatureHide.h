#pragma once
// Hide textures of the creature kinds: scales, a darker back over a pale belly, stripes or
// spots, the eyes; and the grey height image the bump modes make their maps from.
//
// Layout (see CreatureBodies): the left half wraps the body from tail tip (bottom) to snout,
// the right half the limbs and the jaw, the top rows the eyes. Around a tube, u runs from the
// back over one flank to the belly and back up the other flank.
#include <cstdint>

#include "tools/islandgen/CreatureBodies.h"
#include "tools/islandgen/ImageKit.h"

constexpr int kHideSize = 256;

struct CreatureHide {
    Image colour; // RGB
    Image height; // grey, 1 = raised
};

CreatureHide MakeCreatureHide(CreatureKind kind, uint32_t seed);
