// ".qal" animation list reader on arbitrary text.
#include "characters/AnimList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    list<AnimRecord> anims;
    ParseAnimList(reinterpret_cast<const char*>(data), size, 400, &anims);
    AnimState state{};
    // The state carries over between records, so later starts meet whatever the earlier ones left
    // in it.
    for (int i = 0; i < anims.Count(); ++i) {
        // The upper bound is the 400 handed to the parser; start may equal stop.
        if (anims[i].start < 0 || anims[i].stop > 400 || anims[i].stop < anims[i].start) __builtin_trap();
        StartAnimationIn(anims, state, anims[i].name, i & 1, "fuzz");
        UpdateAnimationsIn(anims, state, 1.0f, 1.0f);
    }
    return 0;
}
