// The creature kinds' bodies: a spine tube from tail tip to snout, jaw and eyes on the head,
// legs, arms, wings or flippers as tubes on their bone chains, all skinned smoothly.
#include "tools/islandgen/CreatureBodies.h"

#include <cstring>

namespace {

// A station of the body axis (x = 0): position, half width, half height, the bone placed there.
struct AxisSpec {
    float y, z, side, up;
    const char* bone;
    float belly = 0, ridge = 0; // the section's deeper underside and dorsal crest (TubeStation)
};

// One limb on the creature's left; the right one mirrors it. Up to five joints, the last the tip.
struct LimbSpec {
    // Names without a side; BuildLimbPair appends _l or _r.
    const char* names[4];
    int count; // bones (joints = count + 1)
    Vector3 joints[5];
    // Half sizes at each joint, so count + 1 entries are used, like the joints.
    float side[5], up[5];
    Vector3 hint; // where the `side` half-size points (x for legs, y for the chord of a wing)
};

// Texture layout: the body axis uses the left half, limbs and jaw the right half, eyes the top.
constexpr float kBodyV = 0.9f;
constexpr float kTeethV0 = 0.905f, kTeethV1 = 0.925f;
// Starts a little above kBodyV, which leaves a strip between the eyes' part of the texture and the
// rest.
constexpr float kEyeV0 = 0.93f;

int BoneOf(const CreatureBody& b, const char* name) {
    return b.rig.Find(name);
}

void BuildAxis(CreatureBody& b, const std::vector<AxisSpec>& axis, int sides = 10, int steps = 2) {
    int p = 0;
    while (std::strcmp(axis[size_t(p)].bone ? axis[size_t(p)].bone : "", "pelvis") != 0) p++;
    auto at = [&](int i) { return Vector3{0, axis[size_t(i)].y, axis[size_t(i)].z}; };
    b.pelvis = b.rig.AddBone("pelvis", -1, at(p));
    std::vector<int> owner(axis.size(), b.pelvis);
    int last = b.pelvis;
    for (int i = p + 1; i < int(axis.size()); i++) {
        if (axis[size_t(i)].bone) last = b.rig.AddBone(axis[size_t(i)].bone, last, at(i));
        owner[size_t(i)] = last;
    }
    last = b.pelvis;
    std::vector<int> tailBone(axis.size(), -1);
    for (int i = p - 1; i >= 0; i--)
        if (axis[size_t(i)].bone)
            tailBone[size_t(i)] = last = b.rig.AddBone(axis[size_t(i)].bone, last, at(i));
    // A tail segment is carried by the first bone between it and the pelvis.
    for (int i = p - 1; i >= 0; i--) {
        int o = b.pelvis;
        for (int j = i + 1; j <= p; j++)
            if (j < p && tailBone[size_t(j)] >= 0) {
                o = tailBone[size_t(j)];
                break;
            }
        owner[size_t(i)] = o;
    }
    Tube t;
    t.sides = sides;
    t.steps = steps;
    t.u0 = 0, t.u1 = 0.5f, t.v0 = 0, t.v1 = kBodyV;
    for (size_t i = 0; i < axis.size(); i++)
        t.stations.push_back({at(int(i)), axis[i].side, axis[i].up, owner[i], axis[i].belly, axis[i].ridge});
    AddTube(b.mesh, t);
}

// Adds the limb on both sides; returns the bone chains, left first.
std::vector<std::vector<int>> BuildLimbPair(CreatureBody& b, const LimbSpec& spec, const char* parent) {
    std::vector<std::vector<int>> chains;
    const int parentBone = BoneOf(b, parent);
    // The left side is +x; the right one negates x and leaves y, z and the thickness alone.
    for (float side : {1.0f, -1.0f}) {
        std::vector<int> chain;
        Tube t;
        t.rootBone = parentBone;
        t.sideHint = spec.hint;
        t.sides = 8;
        t.steps = 2;
        t.u0 = 0.5f, t.u1 = 1.0f, t.v0 = 0, t.v1 = kBodyV;
        int last = parentBone;
        // There is one joint more than there are bones. The last pass adds no bone and hangs the
        // tip on the previous one: a leg's fifth joint moves with "toe".
        for (int j = 0; j <= spec.count; j++) {
            const Vector3 p{spec.joints[j].x * side, spec.joints[j].y, spec.joints[j].z};
            if (j < spec.count) {
                const std::string name = std::string(spec.names[j]) + (side > 0 ? "_l" : "_r");
                last = b.rig.AddBone(name.c_str(), last, p);
                chain.push_back(last);
            }
            t.stations.push_back({p, spec.side[j], spec.up[j], last});
        }
        AddTube(b.mesh, t);
        chains.push_back(chain);
    }
    return chains;
}

// For limbs that walk: the spec must have four bones, since c[0] to c[3] are read below. kneeSign
// is the y direction in which the middle joint stands out from its neighbours, -1 towards the
// snout. The phases set the legs apart, 0 and 0.5 being opposite.
void AddLegs(CreatureBody& b, const LimbSpec& spec, const char* parent, float kneeSign, float phaseLeft,
             float phaseRight) {
    const auto chains = BuildLimbPair(b, spec, parent);
    const int parentBone = BoneOf(b, parent);
    for (size_t s = 0; s < 2; s++) {
        const auto& c = chains[s];
        b.legs.push_back({c[0], c[1], c[2], c[3], parentBone, kneeSign, s == 0 ? phaseLeft : phaseRight});
    }
}

// Keeps each chain whole, so any number of bones will do, unlike AddLegs. The left chain is stored
// first with sign 1, the right one with -1.
void AddLimbs(CreatureBody& b, const LimbSpec& spec, const char* parent, bool front) {
    const auto chains = BuildLimbPair(b, spec, parent);
    b.limbs.push_back({chains[0], 1.0f, front});
    b.limbs.push_back({chains[1], -1.0f, front});
}

// Lower jaw from its hinge under the head to the chin.
void AddJaw(CreatureBody& b, Vector3 hinge, Vector3 chin, float side, float up) {
    b.jaw = b.rig.AddBone("jaw", b.head, hinge);
    Tube t;
    t.rootBone = b.head;
    t.sides = 10;
    t.steps = 2;
    t.u0 = 0.5f, t.u1 = 1.0f, t.v0 = 0.5f, t.v1 = kBodyV;
    // A broad U under the snout, rounded below.
    const Vector3 mid = hinge + (chin - hinge) * 0.55f;
    t.stations = {{hinge, side, up, b.jaw, 0.3f},
                  {mid, side * 0.85f, up * 0.85f, b.jaw, 0.3f},
                  {chin, side * 0.45f, up * 0.5f, b.jaw, 0.2f}};
    AddTube(b.mesh, t);
}

// Two eyes, each a small ball on a bone of its own (a blink pulls it into the head).
void AddEyes(CreatureBody& b, Vector3 left, float radius) {
    b.eyeRadius = radius;
    // Left first, so eyes[0] is the left eye and eyes[1] the right. Like the jaw, both need b.head
    // to be set.
    for (float side : {1.0f, -1.0f}) {
        const Vector3 c{left.x * side, left.y, left.z};
        const int bone = b.rig.AddBone(side > 0 ? "eye_l" : "eye_r", b.head, c);
        b.eyes.push_back(bone);
        Tube t;
        t.sides = 6;
        t.steps = 1;
        t.u0 = 0.5f, t.u1 = 1.0f, t.v0 = kEyeV0, t.v1 = 1.0f;
        // The ball is a short tube along y: full radius in the middle and a fifth of it at both
        // ends, so the rex's 0.13 narrows to 0.026.
        const Vector3 d{0, radius, 0};
        t.stations = {{c - d, radius * 0.2f, radius * 0.2f, bone},
                      {c, radius, radius, bone},
                      {c + d, radius * 0.2f, radius * 0.2f, bone}};
        AddTube(b.mesh, t);
    }
}

// A row of teeth down each side of the upper jaw, from `back` to `front` (left side; the right
// mirrors it): small cones on the head bone pointing down, in the ivory band of the hide.
void AddTeeth(CreatureBody& b, Vector3 back, Vector3 front, int count, float length) {
    for (float side : {1.0f, -1.0f})
        for (int i = 0; i < count; i++) {
            const float t = (float(i) + 0.5f) / float(count);
            const Vector3 base{(back.x + (front.x - back.x) * t) * side, back.y + (front.y - back.y) * t,
                               back.z + (front.z - back.z) * t};
            // The front teeth are the longest.
            const float l = length * (0.7f + 0.5f * t);
            Tube tooth;
            tooth.rootBone = b.head;
            tooth.sideHint = {0, 1, 0};
            tooth.sides = 3;
            tooth.steps = 1;
            tooth.u0 = 0.5f, tooth.u1 = 1.0f, tooth.v0 = kTeethV0, tooth.v1 = kTeethV1;
            tooth.stations = {{base + Vector3{0, 0, l * 0.3f}, l * 0.28f, l * 0.28f, b.head},
                              {base - Vector3{0, 0, l}, l * 0.03f, l * 0.03f, b.head}};
            AddTube(b.mesh, tooth);
        }
}

// A curved claw on `bone` through base, bend and tip (left side; the right mirrors it), in the
// ivory band of the hide.
void AddClawPair(CreatureBody& b, const char* bone, Vector3 base, Vector3 bend, Vector3 tip, float width) {
    for (float side : {1.0f, -1.0f}) {
        const int owner = BoneOf(b, (std::string(bone) + (side > 0 ? "_l" : "_r")).c_str());
        if (owner < 0) continue;
        auto m = [side](Vector3 p) { return Vector3{p.x * side, p.y, p.z}; };
        Tube claw;
        claw.rootBone = owner;
        claw.sideHint = {1, 0, 0};
        claw.sides = 4;
        claw.steps = 1;
        claw.u0 = 0.5f, claw.u1 = 1.0f, claw.v0 = kTeethV0, claw.v1 = kTeethV1;
        claw.stations = {{m(base), width, width * 1.4f, owner},
                         {m(bend), width * 0.6f, width * 0.9f, owner},
                         {m(tip), width * 0.08f, width * 0.1f, owner}};
        AddTube(b.mesh, claw);
    }
}

// Sorts the axis bones into groups by the start of their names, so "neck" and "neck1" both count
// as neck. Call it after BuildAxis and before the parts that hang from the head. The lists follow
// the order of creation, so the tail runs from its root to its tip.
void CollectAxisBones(CreatureBody& b) {
    for (size_t i = 0; i < b.rig.Bones().size(); i++) {
        const std::string& n = b.rig.Bones()[i].name;
        if (n.rfind("tail", 0) == 0) b.tail.push_back(int(i));
        if (n.rfind("neck", 0) == 0) b.neck.push_back(int(i));
        if (n.rfind("spine", 0) == 0) b.spine.push_back(int(i));
    }
    b.chest = BoneOf(b, "chest");
    b.head = BoneOf(b, "head");
}

// The big-headed biped predator; the small hunter is the same plan, lighter and longer-armed.
CreatureBody Theropod(CreatureKind kind, float k, bool longArms) {
    CreatureBody b;
    b.kind = kind;
    auto s = [k](float v) { return v * k; };
    // Tail tapering from broad hips, a deep chest and belly, a crest along the back, skin
    // folds where the neck leaves the shoulders, a heavy head.
    BuildAxis(b,
              {{s(7.0f), s(3.2f), s(0.08f), s(0.08f), nullptr},
               {s(5.5f), s(3.45f), s(0.28f), s(0.3f), "tail3", 0.1f, 0.2f},
               {s(3.8f), s(3.75f), s(0.5f), s(0.52f), "tail2", 0.15f, 0.15f},
               {s(2.2f), s(3.95f), s(0.76f), s(0.78f), "tail1", 0.2f, 0.12f},
               {s(0.8f), s(4.1f), s(1.08f), s(1.0f), nullptr, 0.25f, 0.1f},
               {0, s(4.2f), s(1.25f), s(1.12f), "pelvis", 0.3f, 0.1f},
               {s(-1.3f), s(4.1f), s(1.35f), s(1.25f), "spine", 0.4f, 0.08f},
               {s(-2.5f), s(4.0f), s(1.18f), s(1.08f), "chest", 0.35f, 0.08f},
               {s(-2.95f), s(4.2f), s(0.8f), s(0.86f), nullptr, 0.25f, 0.05f},
               {s(-3.15f), s(4.35f), s(0.72f), s(0.76f), nullptr, 0.15f, 0.05f},
               {s(-3.35f), s(4.45f), s(0.66f), s(0.7f), "neck", 0.1f, 0.05f},
               {s(-3.9f), s(4.9f), s(0.58f), s(0.62f), nullptr, 0.05f, 0.0f},
               {s(-4.3f), s(5.1f), s(0.72f), s(0.8f), "head", 0.1f, 0.0f},
               {s(-5.1f), s(5.05f), s(0.6f), s(0.58f), nullptr},
               {s(-5.8f), s(4.9f), s(0.4f), s(0.38f), nullptr},
               {s(-6.2f), s(4.85f), s(0.14f), s(0.15f), nullptr}},
              k < 0.5f ? 10 : 14, 2);
    CollectAxisBones(b);
    // The lower jaw hinges inside the skull and closes under the snout.
    AddJaw(b, {0, s(-4.2f), s(4.75f)}, {0, s(-6.05f), s(4.62f)}, s(0.6f), s(0.24f));
    AddEyes(b, {s(0.52f), s(-4.7f), s(5.5f)}, s(0.13f));
    AddTeeth(b, {s(0.5f), s(-4.75f), s(4.58f)}, {s(0.2f), s(-6.0f), s(4.66f)}, 9, s(0.2f));
    const LimbSpec leg{{"thigh", "shin", "foot", "toe"},
                       4,
                       {{s(0.88f), s(0.1f), s(4.0f)},
                        {s(0.9f), s(-0.5f), s(2.3f)},
                        {s(0.9f), s(0.5f), s(0.9f)},
                        {s(0.9f), s(-0.3f), s(0.15f)},
                        {s(0.9f), s(-1.1f), s(0.1f)}},
                       {s(0.62f), s(0.4f), s(0.22f), s(0.24f), s(0.1f)},
                       {s(0.9f), s(0.46f), s(0.22f), s(0.13f), s(0.07f)},
                       {1, 0, 0}};
    AddLegs(b, leg, "pelvis", -1, 0.0f, 0.5f);
    const float reach = longArms ? 1.8f : 1.0f;
    const LimbSpec arm{{"arm", "forearm", "hand"},
                       3,
                       {{s(0.7f), s(-2.7f), s(3.6f)},
                        {s(0.75f), s(-2.9f), s(3.6f - 0.6f * reach)},
                        {s(0.7f), s(-2.9f - 0.45f * reach), s(3.6f - 0.75f * reach)},
                        {s(0.65f), s(-3.0f - 0.6f * reach), s(3.6f - 0.95f * reach)}},
                       {s(0.16f), s(0.12f), s(0.09f), s(0.05f)},
                       {s(0.16f), s(0.12f), s(0.09f), s(0.05f)},
                       {1, 0, 0}};
    AddLimbs(b, arm, "chest", true);
    if (longArms) {
        // The hunter's marks: the sickle claw held up off the ground on each foot, and three
        // hooked claws at each hand.
        AddClawPair(b, "foot", {s(0.9f), s(-0.25f), s(0.3f)}, {s(0.9f), s(-0.75f), s(0.62f)},
                    {s(0.9f), s(-1.1f), s(0.36f)}, s(0.11f));
        const Vector3 hand{s(0.65f), s(-3.0f - 0.6f * reach), s(3.6f - 0.95f * reach)};
        for (float spread : {-0.12f, 0.0f, 0.12f})
            AddClawPair(b, "hand", hand + Vector3{s(spread), s(0.05f), s(0.05f)},
                        hand + Vector3{s(spread), s(-0.25f), s(-0.12f)},
                        hand + Vector3{s(spread * 1.2f), s(-0.3f), s(-0.42f)}, s(0.06f));
    }
    b.walk = {40, 0.6f, 2.4f * k, 0.35f * k, 0.06f * k, 0.0f};
    b.run = {24, 0.38f, 4.6f * k, 0.6f * k, 0.16f * k, 0.25f * k};
    return b;
}

CreatureBody Brachiosaur() {
    CreatureBody b;
    b.kind = kBrachiosaur;
    // A barrel of a body rising to high shoulders, a deep belly, folds at the neck's root.
    BuildAxis(b,
              {{11.0f, 3.4f, 0.08f, 0.08f, nullptr},
               {8.5f, 4.1f, 0.32f, 0.33f, "tail3", 0.1f, 0.1f},
               {5.5f, 5.0f, 0.66f, 0.66f, "tail2", 0.15f, 0.1f},
               {2.8f, 5.8f, 1.15f, 1.1f, "tail1", 0.2f, 0.08f},
               {0, 6.3f, 1.75f, 1.6f, "pelvis", 0.3f, 0.06f},
               {-2.5f, 6.9f, 2.0f, 2.0f, "spine", 0.4f, 0.05f},
               {-4.8f, 7.4f, 1.8f, 1.85f, "chest", 0.35f, 0.05f},
               {-5.7f, 8.1f, 1.15f, 1.2f, nullptr, 0.25f, 0.0f},
               {-6.3f, 8.8f, 0.86f, 0.88f, "neck1", 0.15f, 0.0f},
               {-7.2f, 10.7f, 0.58f, 0.56f, "neck2"},
               {-7.8f, 12.6f, 0.44f, 0.43f, "neck3"},
               {-8.2f, 14.1f, 0.44f, 0.45f, "head"},
               {-8.9f, 14.3f, 0.35f, 0.29f, nullptr},
               {-9.5f, 14.1f, 0.15f, 0.13f, nullptr}},
              14, 2);
    CollectAxisBones(b);
    AddJaw(b, {0, -8.2f, 13.95f}, {0, -9.35f, 13.92f}, 0.32f, 0.12f);
    AddEyes(b, {0.38f, -8.35f, 14.35f}, 0.09f);
    AddTeeth(b, {0.28f, -8.7f, 13.92f}, {0.12f, -9.4f, 13.95f}, 6, 0.08f);
    const LimbSpec hind{{"thigh", "shin", "foot", "toe"},
                        4,
                        {{1.1f, 0.2f, 5.6f},
                         {1.12f, -0.6f, 3.3f},
                         {1.12f, 0.15f, 1.0f},
                         {1.12f, -0.2f, 0.28f},
                         {1.12f, -0.75f, 0.22f}},
                        {0.85f, 0.55f, 0.45f, 0.45f, 0.3f},
                        {0.95f, 0.55f, 0.45f, 0.28f, 0.18f},
                        {1, 0, 0}};
    AddLegs(b, hind, "pelvis", -1, 0.0f, 0.5f);
    const LimbSpec fore{{"upperarm", "forearm", "wrist", "hand"},
                        4,
                        {{1.15f, -4.9f, 6.5f},
                         {1.17f, -4.2f, 3.9f},
                         {1.17f, -4.85f, 1.1f},
                         {1.17f, -5.1f, 0.28f},
                         {1.17f, -5.6f, 0.22f}},
                        {0.8f, 0.55f, 0.45f, 0.45f, 0.3f},
                        {0.9f, 0.55f, 0.45f, 0.28f, 0.18f},
                        {1, 0, 0}};
    AddLegs(b, fore, "chest", 1, 0.25f, 0.75f);
    b.walk = {48, 0.7f, 2.6f, 0.4f, 0.06f, 0.12f};
    b.run = {32, 0.6f, 3.6f, 0.55f, 0.1f, 0.2f};
    return b;
}

CreatureBody Flyer() {
    CreatureBody b;
    b.kind = kFlyer;
    b.lifeLevel = 1;
    BuildAxis(b,
              {{1.0f, 0.0f, 0.03f, 0.03f, nullptr},
               {0.4f, 0.0f, 0.22f, 0.2f, "pelvis"},
               {-0.4f, 0.05f, 0.3f, 0.28f, "chest"},
               {-0.9f, 0.25f, 0.12f, 0.12f, "neck"},
               {-1.25f, 0.38f, 0.15f, 0.2f, "head"},
               {-1.7f, 0.34f, 0.1f, 0.1f, nullptr},
               {-2.3f, 0.3f, 0.03f, 0.03f, nullptr}},
              16, 2);
    CollectAxisBones(b);
    AddJaw(b, {0, -1.3f, 0.22f}, {0, -2.2f, 0.26f}, 0.07f, 0.05f);
    AddEyes(b, {0.12f, -1.32f, 0.46f}, 0.05f);
    // The crest sweeping back from the skull.
    Tube crest;
    crest.rootBone = b.head;
    crest.sideHint = {1, 0, 0};
    crest.sides = 6;
    crest.u0 = 0.5f, crest.u1 = 1.0f, crest.v0 = 0.6f, crest.v1 = kBodyV;
    crest.stations = {{{0, -1.3f, 0.48f}, 0.05f, 0.12f, b.head},
                      {{0, -0.55f, 0.85f}, 0.03f, 0.08f, b.head},
                      {{0, -0.2f, 1.0f}, 0.01f, 0.02f, b.head}};
    AddTube(b.mesh, crest);
    const LimbSpec wing{
        {"shoulder", "elbow", "wrist"},
        3,
        {{0.25f, -0.45f, 0.1f}, {1.3f, -0.35f, 0.12f}, {2.3f, -0.55f, 0.12f}, {4.2f, 0.15f, 0.06f}},
        {0.55f, 0.65f, 0.5f, 0.04f},
        {0.05f, 0.05f, 0.04f, 0.02f},
        {0, 1, 0}};
    AddLimbs(b, wing, "chest", true);
    const LimbSpec leg{{"thigh", "shin"},
                       2,
                       {{0.14f, 0.35f, -0.1f}, {0.16f, 0.75f, -0.22f}, {0.16f, 1.1f, -0.26f}},
                       {0.06f, 0.04f, 0.02f},
                       {0.06f, 0.04f, 0.02f},
                       {1, 0, 0}};
    AddLimbs(b, leg, "pelvis", false);
    return b;
}

CreatureBody Swimmer() {
    CreatureBody b;
    b.kind = kSwimmer;
    b.lifeLevel = -1;
    BuildAxis(b,
              {{4.0f, 0.0f, 0.05f, 0.05f, nullptr},
               {2.6f, 0.0f, 0.35f, 0.3f, "tail1", 0.1f},
               {1.2f, 0.0f, 0.9f, 0.7f, "pelvis", 0.15f},
               {0.0f, 0.05f, 1.1f, 0.85f, "spine", 0.2f},
               {-1.3f, 0.1f, 0.95f, 0.75f, "chest", 0.15f},
               {-2.5f, 0.45f, 0.4f, 0.4f, "neck1"},
               {-3.5f, 1.2f, 0.3f, 0.3f, "neck2"},
               {-4.2f, 2.0f, 0.25f, 0.25f, "neck3"},
               {-4.75f, 2.45f, 0.26f, 0.26f, "head"},
               {-5.25f, 2.45f, 0.18f, 0.16f, nullptr},
               {-5.7f, 2.38f, 0.06f, 0.06f, nullptr}},
              12, 2);
    CollectAxisBones(b);
    AddJaw(b, {0, -4.75f, 2.32f}, {0, -5.62f, 2.3f}, 0.17f, 0.07f);
    AddEyes(b, {0.2f, -4.9f, 2.6f}, 0.06f);
    AddTeeth(b, {0.15f, -5.0f, 2.3f}, {0.05f, -5.65f, 2.33f}, 7, 0.06f);
    const LimbSpec fore{{"flipper", "flipper2"},
                        2,
                        {{0.8f, -1.3f, -0.25f}, {1.9f, -1.0f, -0.4f}, {3.0f, -0.35f, -0.45f}},
                        {0.24f, 0.5f, 0.04f},
                        {0.08f, 0.06f, 0.015f},
                        {0, 1, 0}};
    AddLimbs(b, fore, "chest", true);
    const LimbSpec hind{{"paddle", "paddle2"},
                        2,
                        {{0.7f, 1.2f, -0.25f}, {1.6f, 1.45f, -0.35f}, {2.4f, 2.0f, -0.4f}},
                        {0.2f, 0.42f, 0.035f},
                        {0.07f, 0.05f, 0.015f},
                        {0, 1, 0}};
    AddLimbs(b, hind, "pelvis", false);
    return b;
}

// KindInfo indexes this table by CreatureKind, so the rows must stay in the order of that enum and
// a new kind needs its row at the matching place.
const CreatureKindInfo kKinds[kCreatureKindCount] = {
    {"rex", "trex", "T-Rex"},         {"brach", "brachio", "Brachiosaur"},
    {"ptera", "flyer", "Pteranodon"}, {"plesio", "swimmer", "Plesiosaur"},
    {"raptor", "raptor", "Raptor"},
};

} // namespace

// The kind is used as an index as it stands, so it must be a real one, below kCreatureKindCount.
// The reference points into the constant table and stays valid.
const CreatureKindInfo& KindInfo(CreatureKind kind) {
    return kKinds[kind];
}

// Builds a new body on each call and keeps nothing between calls, so the caller owns the whole
// result.
CreatureBody BuildCreatureBody(CreatureKind kind) {
    switch (kind) {
    case kRex:
        return Theropod(kRex, 1.0f, false);
    case kBrachiosaur:
        return Brachiosaur();
    case kFlyer:
        return Flyer();
    case kSwimmer:
        return Swimmer();
    default:
        // The raptor, and also any value without a case above. Its scale of 0.36 is under the 0.5
        // limit in Theropod, so the body tube gets 8 sides instead of 10.
        return Theropod(kRaptor, 0.36f, true);
    }
}
