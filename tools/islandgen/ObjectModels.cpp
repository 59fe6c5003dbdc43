// The model builder shared by the object models, and model measures.
#include "tools/islandgen/ObjectModels.h"

#include <algorithm>

// Gathers textures and mesh parts into one model and measures the result: callers get material
// indices from Material, fill the meshes Part returns, then call Finish to convert them.
int ModelMaker::Material(const std::string& texture) {
    for (size_t i = 0; i < qgf.materials.size(); i++)
        if (qgf.materials[i].texture == texture) return int(i);
    qgf.materials.push_back({texture, true, 1.0f});
    return int(qgf.materials.size()) - 1;
}

// Asking for index 3 of an empty maker creates parts 0 to 3.
KitMesh& ModelMaker::Part(int index) {
    if (int(parts.size()) <= index) parts.resize(size_t(index) + 1);
    return parts[size_t(index)];
}

QgfOutModel ModelMaker::Finish() {
    qgf.geometries.clear();
    // Empty parts are skipped, so later geometries move down: with part 1 empty, part 2 becomes
    // geometry 1.
    for (const KitMesh& p : parts)
        if (!p.faces.empty()) qgf.geometries.push_back(p.ToGeometry());
    return qgf;
}

float Bounds3::Extent() const {
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

Bounds3 ModelBounds(const QgfOutModel& model) {
    // Starts inverted so the first vertex sets both corners; a model without vertices stays
    // inverted, with a negative Extent.
    Bounds3 b{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (const QgfOutGeometry& g : model.geometries)
        for (const QgfOutVertex& v : g.vertices) {
            const float p[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; a++) b.lo[a] = std::min(b.lo[a], p[a]), b.hi[a] = std::max(b.hi[a], p[a]);
        }
    return b;
}

int ModelTriangles(const QgfOutModel& model) {
    int n = 0;
    for (const QgfOutGeometry& g : model.geometries) n += int(g.faces.size());
    return n;
}
