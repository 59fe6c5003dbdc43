// Skeleton chunk reader, and the whole skinned ".qgf" reader, on arbitrary bytes.
#include "external/anim/AnimFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<SkinBone> bones;
    std::vector<int> order;
    int root = -1;
    if (ParseSkeleton(data, size, "fuzz.qgf", nullptr, &bones, &order, &root)) {
        // The order must name every bone once, parents first.
        std::vector<char> seen(bones.size(), 0);
        for (int b : order) {
            int parent = bones[size_t(b)].parent;
            if (parent >= 0 && !seen[size_t(parent)]) __builtin_trap();
            seen[size_t(b)] = 1;
        }
        if (order.size() != bones.size()) __builtin_trap();
    }
    SkinnedModelFile model;
    if (ParseSkinnedQgf(data, size, "fuzz.qgf", nullptr, &model))
        for (const SkinGeometry& g : model.geoms)
            for (uint8_t b : g.boneIndex)
                if (b >= model.bones.size()) __builtin_trap();
    return 0;
}
