// Procedural creature movements: gaits with feet placed by two-bone inverse kinematics, breathing,
// wing beats, flipper strokes and the head actions, keyed at every frame.
#include "tools/islandgen/CreatureMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Computes a creature's clips frame by frame. AnimateCreature picks the clips by life level and
// calls a pose function with a phase from 0 to 1 for each frame. A pose function collects turns
// and shifts in a new PoseBuilder, then calls Compose to make the bone poses; the walking poses
// afterwards overwrite the leg bones by inverse kinematics. Turns added after Compose have no
// effect. The frames of the clips lie in one run, and the clip list records where each starts and
// stops.
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;
// The program's behaviour moves a creature by speed * 0.01 per frame step and advances its
// animation by animspeed * 1.15 frames per step.
constexpr float kMoveUnit = 0.01f;
constexpr float kAnimRate = 1.15f;

// The product applies b first and then a, so a world rotation is the parent's times the bone's
// own.
Quaternion QuatMul(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// The axis must have unit length, or the result is not a rotation.
Quaternion AxisAngle(const Vector3& axis, float a) {
    const float s = std::sin(a * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(a * 0.5f)};
}
Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}
// Angle of a direction in the creature's y-z plane (turning about +x increases it).
float PlaneAngle(const Vector3& v) {
    // +y is angle 0 and +z a quarter turn, so a leg hanging straight down is at minus a quarter
    // turn.
    return std::atan2(v.z, v.y);
}
Vector3 RotateX(const Vector3& v, float a) {
    return {v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)};
}
// Clamping first lets Hold pass values outside 0 to 1.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// 0 at both ends of an action, 1 while it holds.
float Hold(float p, float in = 0.25f, float out = 0.25f) {
    // Rises over the first quarter and falls over the last: p = 0.1 gives 0.352, 0.5 gives 1 and
    // 0.9 gives 0.352 again. Both ramp lengths must be above 0.
    return Smooth(p / in) * (1 - Smooth((p - (1 - out)) / out));
}

// Turns per bone (pitch about x, roll about y, yaw about z) and shifts, then the legs' IK.
struct PoseBuilder {
    // A reference, so the body must outlive the builder.
    const CreatureBody& body;
    std::vector<Vector3> turn;  // x pitch, y roll, z yaw (radians)
    std::vector<Vector3> shift; // added to the bind offset
    // Turns and offsets relative to the parent; this is what the pose functions return. The two
    // world arrays below are derived from it and go stale when it changes without UpdateWorld.
    SkeletonPose pose;
    std::vector<Quaternion> worldRot;
    std::vector<Vector3> worldPos;

    explicit PoseBuilder(const CreatureBody& b)
        : body(b), turn(b.rig.Bones().size()), shift(b.rig.Bones().size()) {}

    // Turns add up, so several movements can share a bone. A negative index means the body lacks
    // the bone and is ignored, which lets different kinds use the same pose code.
    void Pitch(int bone, float a) {
        if (bone >= 0) turn[size_t(bone)].x += a;
    }
    void Roll(int bone, float a) {
        if (bone >= 0) turn[size_t(bone)].y += a;
    }
    void Yaw(int bone, float a) {
        if (bone >= 0) turn[size_t(bone)].z += a;
    }
    // Spreads a turn over a chain of bones.
    void PitchChain(const std::vector<int>& chain, float a) {
        // Children inherit their parents' turns, so the last bone ends up turned by the full
        // angle: 0.6 over three bones is 0.2 each. An empty chain skips the loop and its division.
        for (int b : chain) Pitch(b, a / float(chain.size()));
    }
    void YawChain(const std::vector<int>& chain, float a) {
        for (int b : chain) Yaw(b, a / float(chain.size()));
    }

    // Starts from fresh arrays, so it also discards any legs placed before. Bones must be listed
    // with parents ahead of children, because UpdateWorld reads the parent's finished world
    // values.
    void Compose() {
        const auto& bones = body.rig.Bones();
        pose.assign(bones.size(), BonePose{});
        worldRot.assign(bones.size(), Quaternion{0, 0, 0, 1});
        worldPos.assign(bones.size(), Vector3{});
        for (size_t i = 0; i < bones.size(); i++) {
            const Vector3& t = turn[i];
            // Applies roll first, then pitch, then yaw.
            Quaternion q = QuatMul(AxisAngle({0, 0, 1}, t.z),
                                   QuatMul(AxisAngle({1, 0, 0}, t.x), AxisAngle({0, 1, 0}, t.y)));
            pose[i].rot = q;
            pose[i].pos = bones[i].offset + shift[i];
            UpdateWorld(i);
        }
    }
    // Refreshes this one bone and not its children, so a caller changing a chain must work from
    // the body outwards.
    void UpdateWorld(size_t i) {
        const int p = body.rig.Bones()[i].parent;
        if (p < 0) {
            worldRot[i] = pose[i].rot;
            worldPos[i] = pose[i].pos;
        } else {
            worldRot[i] = QuatMul(worldRot[size_t(p)], pose[i].rot);
            worldPos[i] = worldPos[size_t(p)] + Rotate(worldRot[size_t(p)], pose[i].pos);
        }
    }
    void SetPitch(int bone, float a) {
        // Replaces the whole rotation, dropping any turn Compose gave the bone; its offset is
        // kept.
        pose[size_t(bone)].rot = AxisAngle({1, 0, 0}, a);
        UpdateWorld(size_t(bone));
    }

    // Places a leg so that its ball stands at `ball` (model space) with the foot and toe at the
    // given turns from their bind directions.
    void PlaceLeg(const LegRig& leg, Vector3 ball, float footTurn, float toeTurn) {
        const auto& bones = body.rig.Bones();
        const Vector3 hipB = bones[size_t(leg.thigh)].world, kneeB = bones[size_t(leg.shin)].world;
        const Vector3 ankleB = bones[size_t(leg.foot)].world, ballB = bones[size_t(leg.toe)].world;
        // Recovers the angle from a rotation about x alone. A yawed or rolled parent would give a
        // wrong angle, hence the rule in LegRig.
        const float parentPitch =
            2 * std::atan2(worldRot[size_t(leg.parent)].x, worldRot[size_t(leg.parent)].w);
        UpdateWorld(size_t(leg.thigh));
        const Vector3 hip = worldPos[size_t(leg.thigh)];
        // Works backwards from the ball: the bind offset from ankle to ball, turned with the foot,
        // is taken off the target.
        const Vector3 ankle = ball - RotateX(ballB - ankleB, footTurn);
        const float l1 = Length(kneeB - hipB), l2 = Length(ankleB - kneeB);
        Vector3 d = ankle - hip;
        // The leg is solved in the y-z plane, so a sideways difference is ignored.
        d.x = 0;
        // Keeps the triangle of thigh, shin and hip-to-ankle line possible. With two bones of
        // length 1 the distance stays between 0.0001 and 1.9999, so a ball out of reach leaves the
        // leg almost straight and short of its target.
        const float dist = std::clamp(Length(d), std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
        const Vector3 u = Normalized(d);
        Vector3 n{0, -u.z, u.y};
        // Two knee positions fit the triangle and this picks one. For a leg straight down n is +y,
        // and a kneeSign of -1 flips it to -y, forward.
        if (n.y * leg.kneeSign < 0) n = -n;
        // Law of cosines for the angle at the hip. With both bones 1 long and a distance of 1.6 it
        // gives 0.8: the knee lies 0.8 along the line and 0.6 to its side.
        const float cosA = std::clamp((l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist), -1.0f, 1.0f);
        const Vector3 knee = hip + u * (l1 * cosA) + n * (l1 * std::sqrt(1 - cosA * cosA));
        const float a1 = PlaneAngle(knee - hip) - PlaneAngle(kneeB - hipB);
        const float a2 = PlaneAngle(ankle - knee) - PlaneAngle(ankleB - kneeB);
        // The angles so far are turns in model space, so each bone subtracts what it inherits: a
        // thigh at 0.3 under a parent at 0.1 gets 0.2. The order from thigh to toe matters, as
        // each call builds on its parent's refreshed world values.
        SetPitch(leg.thigh, a1 - parentPitch);
        SetPitch(leg.shin, a2 - a1);
        SetPitch(leg.foot, footTurn - a2);
        SetPitch(leg.toe, toeTurn - footTurn);
    }
    void StandLegs() {
        // Holds the balls at their bind positions, so the knees take up whatever the pelvis does.
        for (const LegRig& leg : body.legs) PlaceLeg(leg, body.rig.Bones()[size_t(leg.toe)].world, 0, 0);
    }
};

float Frac(float v) {
    return v - std::floor(v);
}

// The body loop of a gait at phase p.
SkeletonPose GaitPose(const CreatureBody& b, const Gait& g, float p) {
    PoseBuilder pb(b);
    // The pelvis rises and falls twice per cycle. Sines here use whole multiples of the cycle, so
    // phases 0 and 1 give the same pose.
    pb.shift[size_t(b.pelvis)].z = -g.crouch + g.bob * std::cos(2 * kTwoPi * p);
    const float lean = g.crouch > 0 ? 0.06f : 0.0f;
    pb.Pitch(b.pelvis, lean + 0.02f * std::sin(2 * kTwoPi * p));
    for (size_t k = 0; k < b.tail.size(); k++) {
        // Each tail bone lags the one before by 0.8 radians and swings wider, 0.05 at the root and
        // 0.14 at the fourth, so a wave runs to the tip.
        pb.Yaw(b.tail[k], (0.05f + 0.03f * float(k)) * std::sin(kTwoPi * p - 0.8f * float(k)));
        pb.Pitch(b.tail[k], 0.02f * std::sin(2 * kTwoPi * p + 1 + 0.5f * float(k)));
    }
    pb.YawChain(b.neck, 0.06f * std::sin(kTwoPi * p + 0.5f));
    pb.PitchChain(b.neck, -lean - 0.03f * std::sin(2 * kTwoPi * p - 0.6f));
    pb.Pitch(b.head, -0.02f * std::sin(2 * kTwoPi * p - 1.2f));
    // Left and right swing half a cycle apart.
    for (const LimbRig& l : b.limbs)
        if (l.front) pb.Pitch(l.bones[0], 0.25f * std::sin(kTwoPi * p + (l.side > 0 ? 0 : kPi)));
    pb.Compose();
    const float reach = g.stride * g.duty; // how far a standing foot travels under the body
    for (const LegRig& leg : b.legs) {
        const Vector3 home = b.rig.Bones()[size_t(leg.toe)].world;
        const float q = Frac(p + leg.phase);
        Vector3 ball = home;
        float foot = 0, toe = 0;
        if (q < g.duty) {
            // The foot slides back evenly, as fast as the body advances, and so stands still on
            // the ground. With the default gait it bears weight for 24 of 40 frames, in which the
            // body moves 24 * 0.04 = 0.96, equal to reach.
            ball.y += reach * (q / g.duty - 0.5f);
        } else {
            const float s = (q - g.duty) / (1 - g.duty);
            // The swing starts where the stance ended and returns to where it begins. Lift and
            // turns are 0 at both ends, so the foot meets the ground flat.
            ball.y += reach * (0.5f - Smooth(s));
            ball.z += g.lift * std::sin(kPi * s);
            foot = 0.35f * std::sin(kPi * s);
            toe = 0.6f * std::sin(kPi * s);
        }
        pb.PlaceLeg(leg, ball, foot, toe);
    }
    return pb.pose;
}

SkeletonPose BreathPose(const CreatureBody& b, float p) {
    PoseBuilder pb(b);
    const float height = b.rig.Bones()[size_t(b.pelvis)].world.z;
    // The pelvis sinks by up to 1.2 percent of its height at mid-breath and is back at 0 when the
    // loop closes.
    pb.shift[size_t(b.pelvis)].z = -0.006f * height * (1 - std::cos(kTwoPi * p));
    pb.Pitch(b.chest, -0.015f * std::sin(kTwoPi * p));
    for (int s : b.spine) pb.Pitch(s, 0.01f * std::sin(kTwoPi * p));
    for (size_t k = 0; k < b.tail.size(); k++)
        pb.Yaw(b.tail[k], 0.035f * std::sin(kTwoPi * p - 0.7f * float(k)));
    pb.PitchChain(b.neck, 0.03f * std::sin(kTwoPi * p + 0.4f));
    pb.Pitch(b.jaw, 0.03f * (1 - std::cos(kTwoPi * p)));
    pb.Compose();
    // Must follow Compose, since the hips are read from the world positions it computes.
    pb.StandLegs();
    return pb.pose;
}

SkeletonPose FlyPose(const CreatureBody& b, float p) {
    PoseBuilder pb(b);
    const float beat = std::cos(kTwoPi * p);
    pb.shift[size_t(b.pelvis)].z = -0.12f * std::cos(kTwoPi * p - 0.5f);
    for (const LimbRig& l : b.limbs) {
        if (!l.front) {
            pb.Pitch(l.bones[0], 0.15f + 0.05f * std::sin(kTwoPi * p));
            continue;
        }
        // The side factor mirrors the wings so that they beat together. The next two bones lag by
        // 0.6 and 1.2 radians, which makes the tips trail; a front limb therefore needs at least
        // three bones.
        pb.Roll(l.bones[0], -l.side * 0.65f * beat);
        pb.Roll(l.bones[1], -l.side * 0.25f * std::cos(kTwoPi * p - 0.6f));
        pb.Roll(l.bones[2], -l.side * 0.2f * std::cos(kTwoPi * p - 1.2f));
        pb.Yaw(l.bones[2], l.side * 0.08f * std::sin(kTwoPi * p));
    }
    pb.PitchChain(b.neck, 0.05f * std::sin(kTwoPi * p));
    pb.Pitch(b.head, -0.05f * std::sin(kTwoPi * p));
    for (size_t k = 0; k < b.tail.size(); k++) pb.Pitch(b.tail[k], 0.05f * std::sin(kTwoPi * p - 1));
    pb.Compose();
    return pb.pose;
}

SkeletonPose SwimPose(const CreatureBody& b, float p) {
    PoseBuilder pb(b);
    pb.shift[size_t(b.pelvis)].z = 0.05f * std::sin(2 * kTwoPi * p);
    for (const LimbRig& l : b.limbs) {
        // Front and hind flippers stroke half a cycle apart. The roll follows the sine and the yaw
        // the cosine, so a flipper sweeps round a loop instead of going back the way it came.
        const float q = kTwoPi * p + (l.front ? 0 : kPi);
        pb.Roll(l.bones[0], -l.side * 0.45f * std::sin(q));
        pb.Yaw(l.bones[0], l.side * 0.35f * std::cos(q));
        pb.Roll(l.bones[1], -l.side * 0.2f * std::sin(q - 0.6f));
    }
    for (size_t k = 0; k < b.tail.size(); k++) pb.Yaw(b.tail[k], 0.15f * std::sin(kTwoPi * p - float(k)));
    pb.YawChain(b.neck, 0.08f * std::sin(kTwoPi * p + 1));
    pb.Yaw(b.head, -0.05f * std::sin(kTwoPi * p + 1));
    pb.Compose();
    return pb.pose;
}

enum Action { kBlink, kLookLeft, kLookRight, kLookForward, kSniff, kThreat, kPain };

// Head actions: only neck, head, jaw and eyes move, so that over a body loop they change
// nothing else (channel 1 is layered as a change from the bind pose).
SkeletonPose ActionPose(const CreatureBody& b, Action a, float p) {
    PoseBuilder pb(b);
    const float e = Hold(p);
    auto blink = [&](float amount) {
        for (int eye : b.eyes) {
            const float side = b.rig.Bones()[size_t(eye)].world.x > 0 ? 1.0f : -1.0f;
            // A blink draws the eye towards the middle of the head by up to 1.2 radii. The side
            // comes from the bind position, so both eyes move inwards.
            pb.shift[size_t(eye)].x = -side * 1.2f * b.eyeRadius * amount;
        }
    };
    switch (a) {
    case kBlink:
        blink(std::sin(kPi * p));
        break;
    case kLookLeft:
    case kLookRight: {
        const float side = a == kLookLeft ? 1.0f : -1.0f;
        pb.YawChain(b.neck, side * 0.5f * e);
        pb.Yaw(b.head, side * 0.45f * e);
        pb.Pitch(b.head, -0.1f * e);
        break;
    }
    case kLookForward:
        pb.PitchChain(b.neck, -0.15f * e);
        pb.Pitch(b.head, 0.08f * e);
        pb.Yaw(b.head, 0.12f * e * std::sin(kTwoPi * p));
        break;
    case kSniff: {
        pb.PitchChain(b.neck, (b.kind == kBrachiosaur ? 1.1f : 0.45f) * e);
        pb.Pitch(b.head, 0.35f * e);
        const float twitch = std::sin(6 * kTwoPi * p);
        // Squaring keeps the twitch positive, so the jaw opens from its rest position and does not
        // close past it.
        pb.Pitch(b.jaw, 0.06f * e * twitch * twitch);
        break;
    }
    case kThreat: {
        pb.PitchChain(b.neck, -0.3f * e);
        pb.Pitch(b.head, -0.25f * e);
        pb.Pitch(b.jaw, 0.75f * e);
        pb.Yaw(b.head, 0.1f * e * std::sin(3 * kTwoPi * p));
        break;
    }
    case kPain: {
        // Peaks early and dies away: about 0.53 at p = 0.25, 0.5 at the middle and 0.18 at 0.75.
        const float jolt = std::sin(kPi * p) * (1 - p);
        pb.PitchChain(b.neck, -0.35f * jolt);
        pb.Yaw(b.head, 0.35f * jolt);
        pb.Pitch(b.jaw, 0.5f * jolt);
        blink(std::sin(kPi * p));
        break;
    }
    }
    pb.Compose();
    return pb.pose;
}

// The pose function takes the phase from 0 to 1; frames counts the steps between keys, not the
// keys.
struct ClipPlan {
    const char* name;
    int frames;
    bool loop;
    std::function<SkeletonPose(float)> pose;
    float speed;
};

} // namespace

float ListSpeed(float modelUnitsPerFrame, float animSpeed, float scale) {
    // Scales the stride so that the feet do not slip. The default gait moves 0.04 per frame,
    // giving 0.04 * 1.15 / 0.01 = 4.6 at animation speed and scale 1. The program then moves the
    // creature 0.046 per step while the animation advances 1.15 frames.
    return modelUnitsPerFrame * animSpeed * kAnimRate * scale / kMoveUnit;
}

CreatureAnimation AnimateCreature(const CreatureBody& b, float animSpeed, float scale) {
    std::vector<ClipPlan> plan;
    auto action = [&](const char* name, Action a, int frames) {
        plan.push_back({name, frames, false, [&b, a](float p) { return ActionPose(b, a, p); }, 0});
    };
    if (b.lifeLevel == 0) {
        plan.push_back({"BreathLoop", 60, true, [&b](float p) { return BreathPose(b, p); }, 0});
        action("Blink", kBlink, 8);
        plan.push_back({"WalkLoop", b.walk.frames, true, [&b](float p) { return GaitPose(b, b.walk, p); },
                        ListSpeed(b.walk.Speed(), animSpeed, scale)});
        plan.push_back({"RunLoop", b.run.frames, true, [&b](float p) { return GaitPose(b, b.run, p); },
                        ListSpeed(b.run.Speed(), animSpeed, scale)});
        action("ShowAggr", kThreat, 50);
        action("LookLeft", kLookLeft, 40);
        action("LookRight", kLookRight, 40);
        action("LookForward", kLookForward, 30);
        action("SniffGround", kSniff, 50);
        action("Pain", kPain, 20);
    } else if (b.lifeLevel > 0) {
        // No foot touches the ground, so the flying and swimming speeds are fixed values,
        // independent of animation speed and scale.
        plan.push_back({"FlyLoop", 30, true, [&b](float p) { return FlyPose(b, p); }, 22});
        action("Blink", kBlink, 8);
        action("Pain", kPain, 16);
    } else {
        plan.push_back({"SwimLoop", 50, true, [&b](float p) { return SwimPose(b, p); }, 10});
        action("Blink", kBlink, 8);
        action("Pain", kPain, 16);
    }
    CreatureAnimation anim;
    for (const ClipPlan& c : plan) {
        const int start = int(anim.frames.size());
        // Includes both ends, so a clip of n frames stores n + 1 keys and n must be above 0.
        // BreathLoop takes keys 0 to 60 and Blink 61 to 69.
        for (int f = 0; f <= c.frames; f++) {
            // A loop's last frame is its first, exactly, so it closes without a jump.
            const float p = (c.loop && f == c.frames) ? 0.0f : float(f) / float(c.frames);
            anim.frames.push_back(c.pose(p));
        }
        anim.clips.push_back({c.name, start, start + c.frames, c.speed});
    }
    return anim;
}

std::string AnimListText(const std::vector<AnimClip>& clips) {
    std::string out;
    for (const AnimClip& c : clips) {
        char line[96];
        // A breathing clip prints as "0 - 60 s 0.0000 BreathLoop". A name too long for the buffer
        // would lose its end and the line break with it.
        std::snprintf(line, sizeof line, "%d - %d s %.4f %s\r\n", c.start, c.stop, double(c.speed),
                      c.name.c_str());
        out += line;
    }
    return out;
}
