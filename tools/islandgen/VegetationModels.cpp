// Palms, tree ferns, broad-leaf trees, conifers, bushes, reeds, rocks and grass tufts: low-poly
// trunks and limbs with alpha-tested leaf cards, rocks as noisy lathed lumps.
#include <algorithm>
#include <cmath>

#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/ObjectModels.h"

namespace {

constexpr float kPi = 3.14159265f;

Vector3 V(float x, float y, float z) {
    return Vector3{x, y, z};
}

Vector3 Heading(float degrees, float up) {
    float a = degrees * kPi / 180.0f;
    return Normalized(V(std::cos(a), std::sin(a), up));
}

// Frond outline: narrow at the stalk, widest past the middle, pointed tip.
float FrondShape(float t) {
    return std::max(0.06f, std::sin(kPi * std::min(1.0f, 0.15f + 0.9f * t)) * (0.35f + 0.65f * std::sqrt(t)));
}
float LeafShape(float t) {
    return std::sin(kPi * t) + 0.15f;
}

// A curved trunk from below the ground up to `height`, leaning by `lean` at the top towards
// `leanDeg`; returns the top point and its direction.
Vector3 CurvedTrunk(KitMesh& m, int material, float height, float lean, float leanDeg, float r0, float r1,
                    int rings, int sides, float sink) {
    std::vector<Vector3> path;
    std::vector<float> radii;
    float a = leanDeg * kPi / 180.0f;
    for (int i = 0; i <= rings; i++) {
        float t = float(i) / float(rings);
        float off = lean * t * t;
        path.push_back(V(std::cos(a) * off, std::sin(a) * off, -sink + (height + sink) * t));
        // Palms swell at the foot.
        radii.push_back(r1 + (r0 - r1) * (1 - t) + (i == 0 ? r0 * 0.35f : 0));
    }
    Branch(m, path, radii, sides, material, 1.0f, 0.25f);
    return path.back();
}

VegetationModel Palm(const char* file, uint32_t seed, float height, float lean, float leanDeg, int fronds) {
    ModelMaker mk;
    int bark = mk.Material("bark.jpg"), leaf = mk.Material("palmleaf.jpg");
    KitMesh& m = mk.Part(0);
    Rng rng(seed);
    Vector3 top = CurvedTrunk(m, bark, height, lean, leanDeg, 0.30f, 0.19f, 6, 6, 0.8f);
    for (int i = 0; i < fronds; i++) {
        float heading = 360.0f * float(i) / float(fronds) + rng.Range(-12, 12);
        // A few young fronds stand up, the old ones hang.
        float up = (i % 3 == 0) ? rng.Range(0.5f, 0.9f) : rng.Range(-0.05f, 0.35f);
        float len = rng.Range(4.0f, 4.8f);
        LeafCard(m, top, Heading(heading, up), len, 1.9f, rng.Range(0.5f, 0.75f), 0.3f, 4, UvRect{}, leaf,
                 FrondShape);
    }
    // Coconuts under the crown, in the trunk's material (one batch fewer per palm).
    int nut = bark;
    for (int i = 0; i < 3; i++) {
        KitMesh c;
        Lathe(c, {{0, -0.16f}, {0.16f, 0}, {0, 0.16f}}, 4, nut, 1, 1);
        Vector3 at = top + Heading(120.0f * i + 30, 0) * 0.28f - V(0, 0, 0.25f);
        Place(m, c, TurnedFrame(at, 45.0f * i));
    }
    return {file, ModelKind::Palm, mk.Finish()};
}

// Tree-fern frond: long and slender, widest a third of the way out.
float FernShape(float t) {
    return std::max(0.05f, std::sin(kPi * std::min(1.0f, 0.1f + 0.95f * t)) * (1.0f - 0.45f * t));
}

// A tree fern: a thick, shaggy, slightly crooked trunk under a flat umbrella of long arching
// fronds, a skirt of dead fronds hanging round the top of the trunk and young fronds
// unrolling in the middle. From afar it reads as a parasol, not a palm's starburst.
VegetationModel TreeFern(const char* file, uint32_t seed) {
    ModelMaker mk;
    int bark = mk.Material("barkdark.jpg"), leaf = mk.Material("fern.jpg");
    KitMesh& m = mk.Part(0);
    Rng rng(seed);
    const float height = 4.0f;
    std::vector<Vector3> path;
    std::vector<float> radii;
    for (int i = 0; i <= 4; i++) {
        float t = float(i) / 4;
        path.push_back(V(0.25f * std::sin(t * 2.2f), 0.12f * t * t, -0.5f + (height + 0.5f) * t));
        radii.push_back(0.3f - 0.06f * t + (i % 2 ? 0.04f : 0.0f)); // knobbly with old frond bases
    }
    Branch(m, path, radii, 6, bark, 1, 0.35f);
    const Vector3 top = path.back();
    // The umbrella: fronds spreading nearly level, their tips arching down.
    const int fronds = 11;
    for (int i = 0; i < fronds; i++) {
        float heading = 360.0f * float(i) / float(fronds) + rng.Range(-9, 9);
        LeafCard(m, top, Heading(heading, rng.Range(0.12f, 0.32f)), rng.Range(3.0f, 3.6f), 1.05f,
                 rng.Range(0.45f, 0.6f), 0.15f, 3, UvRect{}, leaf, FernShape);
    }
    // The skirt of old fronds hanging down the trunk.
    for (int i = 0; i < 5; i++) {
        float heading = 72.0f * float(i) + rng.Range(-15, 15);
        LeafCard(m, top - V(0, 0, 0.25f), Heading(heading, -2.2f), rng.Range(1.3f, 1.7f), 0.7f, 0.05f, 0.1f,
                 2, UvRect{}, leaf, FernShape);
    }
    // Young fronds standing up in the middle.
    for (int i = 0; i < 3; i++)
        LeafCard(m, top, Heading(120.0f * i + 30, 2.5f), 1.1f, 0.45f, -0.15f, 0.1f, 2, UvRect{}, leaf,
                 FernShape);
    return {file, ModelKind::TreeFern, mk.Finish()};
}

// A crown of leaf cards: crossed pairs tilted outwards around the given centres.
void LeafClusters(KitMesh& m, int material, const std::vector<Vector3>& centres, float size, Rng& rng) {
    float top = -1e9f;
    for (const Vector3& c : centres) top = std::max(top, c.z);
    for (const Vector3& c : centres) {
        float a = rng.Range(0, 180);
        for (int k = 0; k < 2; k++) {
            float h = (a + 90.0f * k) * kPi / 180.0f;
            Vector3 d = V(std::cos(h), std::sin(h), 0) * (0.5f * size);
            Vector3 n = V(-std::sin(h), std::cos(h), 0);
            Vector3 up = Normalized(V(0, 0, 1) + n * rng.Range(-0.35f, 0.35f)) * size;
            Vector3 base = c - up * 0.5f;
            Vector3 fn = Normalized(Cross(d, up));
            int v0 = m.Vertex(base - d, fn, 0, 0), v1 = m.Vertex(base + d, fn, 1, 0);
            int v2 = m.Vertex(base + d + up, fn, 1, 1), v3 = m.Vertex(base - d + up, fn, 0, 1);
            m.Quad(v0, v1, v2, v3, material);
        }
        // A flat card on the upper clusters so the crown reads from above too (lower down it
        // would only show as a line from the side).
        if (c.z < top - size * 0.6f) continue;
        Vector3 n = V(0, 0, 1);
        float s = size * 0.5f;
        int v0 = m.Vertex(c + V(-s, -s, 0.2f), n, 0, 0), v1 = m.Vertex(c + V(s, -s, 0.2f), n, 1, 0);
        int v2 = m.Vertex(c + V(s, s, 0.2f), n, 1, 1), v3 = m.Vertex(c + V(-s, s, 0.2f), n, 0, 1);
        m.Quad(v0, v1, v2, v3, material);
    }
}

VegetationModel BroadLeaf(const char* file, uint32_t seed, float height, float crown, int limbs) {
    ModelMaker mk;
    int bark = mk.Material("barkdark.jpg"), leaf = mk.Material("leaves.jpg");
    KitMesh& m = mk.Part(0);
    Rng rng(seed);
    float fork = height * 0.45f;
    Branch(m, {V(0, 0, -0.6f), V(0, 0, fork * 0.5f), V(0.1f, 0, fork)}, {0.5f, 0.36f, 0.3f}, 6, bark, 1,
           0.3f);
    std::vector<Vector3> centres;
    for (int i = 0; i < limbs; i++) {
        float h = 360.0f * i / limbs + rng.Range(-20, 20);
        Vector3 dir = Heading(h, rng.Range(0.7f, 1.3f));
        Vector3 mid = V(0.1f, 0, fork) + dir * (crown * 0.45f);
        Vector3 end = mid + Heading(h, 1.6f) * (crown * 0.3f);
        Branch(m, {V(0.1f, 0, fork - 0.3f), mid, end}, {0.22f, 0.13f, 0.0f}, 4, bark, 1, 0.3f);
        centres.push_back(end);
    }
    // The crown: clusters spread over a flattened dome round the limbs' ends, so it reads
    // round from every side.
    const Vector3 middle = V(0, 0, height - crown * 0.5f);
    const int shell = 9;
    for (int i = 0; i < shell; i++) {
        float t = (float(i) + 0.5f) / float(shell);
        float z = 1 - 1.4f * t; // from the top down to below the equator
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        float a = float(i) * 2.39996f + rng.Range(-0.2f, 0.2f); // golden angle
        centres.push_back(
            middle + V(std::cos(a) * r * crown * 0.42f, std::sin(a) * r * crown * 0.42f, z * crown * 0.3f));
    }
    // Cards no bigger than the crown needs: every card's pixel is paid for by the rasteriser.
    LeafClusters(m, leaf, centres, crown * 0.48f, rng);
    return {file, ModelKind::BroadLeaf, mk.Finish()};
}

VegetationModel Conifer(const char* file, uint32_t seed, float height) {
    ModelMaker mk;
    int bark = mk.Material("barkdark.jpg"), needles = mk.Material("needles.jpg");
    KitMesh& m = mk.Part(0);
    Rng rng(seed);
    Branch(m, {V(0, 0, -0.6f), V(0, 0, height * 0.6f), V(0, 0, height)}, {0.35f, 0.2f, 0.0f}, 5, bark, 1,
           0.3f);
    const int tiers = 6;
    for (int t = 0; t < tiers; t++) {
        float z = height * (0.18f + 0.74f * t / float(tiers));
        float len = height * 0.4f * (1 - 0.82f * t / float(tiers)) + 0.5f;
        int cards = t < 3 ? 7 : (t < 4 ? 6 : 5);
        for (int i = 0; i < cards; i++) {
            float h = 360.0f * i / cards + t * 23.0f + rng.Range(-10, 10);
            LeafCard(m, V(0, 0, z), Heading(h, 0.1f), len, len * 0.9f, 0.4f, 0.1f, 2, UvRect{}, needles,
                     LeafShape);
        }
    }
    return {file, ModelKind::Conifer, mk.Finish()};
}

VegetationModel Bush(const char* file, uint32_t seed, const char* texture, int clumps) {
    ModelMaker mk;
    int leaf = mk.Material(texture);
    KitMesh& m = mk.Part(0);
    Rng rng(seed);
    std::vector<Vector3> centres;
    for (int i = 0; i < clumps; i++) {
        float a = 2 * kPi * i / clumps + rng.Range(-0.3f, 0.3f);
        float r = i == 0 ? 0.0f : rng.Range(0.45f, 0.8f);
        centres.push_back(V(std::cos(a) * r, std::sin(a) * r, rng.Range(0.55f, 0.95f)));
    }
    LeafClusters(m, leaf, centres, 1.35f, rng);
    // The clumps' lower edge dips into the ground a little.
    return {file, ModelKind::Bush, mk.Finish()};
}

VegetationModel Reeds(const char* file, uint32_t seed) {
    ModelMaker mk;
    int reed = mk.Material("reeds.jpg");
    KitMesh& m = mk.Part(0);
    Rng rng(seed);
    for (int i = 0; i < 4; i++) {
        Vector3 c = V(rng.Range(-0.5f, 0.5f), rng.Range(-0.5f, 0.5f), -0.2f);
        CrossedCards(m, c, 1.3f, rng.Range(1.9f, 2.4f), 2, rng.Range(0, 180), UvRect{}, reed);
    }
    return {file, ModelKind::Reeds, mk.Finish()};
}

// A lumpy rock: a lathed ellipsoid pushed about by noise, flattened and partly buried.
VegetationModel Rock(const char* file, uint32_t seed, float width, float height, int sides, float sharp) {
    ModelMaker mk;
    int stone = mk.Material("stone.jpg");
    KitMesh& m = mk.Part(0);
    // A squat dome: wide near the ground, rounded shoulders, a blunt top.
    std::vector<Ring> profile = {{0, -0.4f},   {0.7f, -0.3f}, {1.0f, 0.05f}, {0.95f, 0.45f},
                                 {0.7f, 0.8f}, {0.3f, 0.98f}, {0, 1.02f}};
    Lathe(m, profile, sides, stone, 2, 0.5f);
    uint32_t s = seed;
    Displace(m, [&](Vector3 p) {
        float n = TileFbm3(p.x * 1.3f + 8, p.y * 1.3f + 8, p.z * 1.3f + 8, 16, 2, 0.5f, s);
        float k = 1 + sharp * n;
        return V(p.x * k * width * 0.5f, p.y * k * width * 0.42f, std::max(-0.4f, p.z) * k * height);
    });
    SmoothNormals(m);
    return {file, ModelKind::Rock, mk.Finish()};
}

} // namespace

std::vector<VegetationModel> MakeVegetationModels(uint32_t seed) {
    uint32_t s = seed * 747796405u + 2891336453u;
    std::vector<VegetationModel> out;
    out.push_back(Palm("data\\models\\palm.qgf", s + 1, 8.6f, 1.6f, 0, 11));
    // Shore palms lean out over the water: three models a third of a turn apart, chosen by
    // placement.
    const char* leaning[] = {"data\\models\\palm_lean_a.qgf", "data\\models\\palm_lean_b.qgf",
                             "data\\models\\palm_lean_c.qgf"};
    for (int i = 0; i < 3; i++)
        out.push_back(Palm(leaning[i], s + 2 + 20 * uint32_t(i), 7.8f, 3.4f, 120.0f * i, 10));
    out.push_back(TreeFern("data\\models\\treefern.qgf", s + 4));
    out.push_back(BroadLeaf("data\\models\\broadleaf.qgf", s + 5, 9.5f, 5.5f, 4));
    out.push_back(BroadLeaf("data\\models\\broadleaf_wide.qgf", s + 6, 8.0f, 6.5f, 5));
    out.push_back(Conifer("data\\models\\conifer.qgf", s + 7, 11.0f));
    out.push_back(Bush("data\\models\\bush.qgf", s + 8, "bushleaves.jpg", 8));
    out.push_back(Reeds("data\\models\\reeds.qgf", s + 10));
    out.push_back(Rock("data\\models\\rock.qgf", s + 11, 1.8f, 1.1f, 7, 0.5f));
    return out;
}

QgfOutModel MakeGrassTuft(int i, uint32_t seed) {
    ModelMaker mk;
    int grass = mk.Material("grass.jpg");
    KitMesh& m = mk.Part(0);
    Rng rng(seed * 2246822519u + uint32_t(i) * 374761393u);
    // Four to eight crossed cards (8 to 16 triangles) of slightly different proportions.
    float w = 0.8f, h = 0.45f + 0.08f * i;
    CrossedCards(m, V(0, 0, 0), w, h, 4, rng.Range(0, 180), UvRect{}, grass);
    if (i >= 2)
        CrossedCards(m, V(0.12f, -0.08f, 0), w * 0.7f, h * 0.8f, 2, rng.Range(0, 180), UvRect{}, grass);
    if (i >= 4) CrossedCards(m, V(-0.1f, 0.1f, 0), w * 0.6f, h * 0.7f, 2, rng.Range(0, 180), UvRect{}, grass);
    return mk.Finish();
}
