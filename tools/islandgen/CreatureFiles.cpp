// Writes the creature kinds' files, the rosters and waypoints of every demo mode, and the texts.
#include "tools/islandgen/CreatureFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "tools/islandgen/CameraPaths.h"
#include "tools/islandgen/CreatureHide.h"
#include "tools/islandgen/CreatureMotion.h"
#include "tools/islandgen/CreaturePaths.h"
#include "tools/islandgen/IslandFiles.h"
#include "tools/islandgen/SettingsFiles.h"

namespace {

// Builds every creature kind's data files, then the per-mode rosters, waypoints and the overlay
// text. GenerateCreatures encodes the kinds on parallel threads through MakeKindFiles, joins them,
// and only then writes in kind order, stopping at the first failure. Bodies and animations come
// from the shared table behind Motions, made on first use; CreatureSpeeds measures the same table,
// so its figures agree with the clips that get written. The byte and text builders only return
// strings, which the writing functions pass on to disk.
constexpr int kRosterRecordBytes = 20;

// Indexed by CreatureKind, so the rows must keep the enum's order. An empty hunts or enemy text
// makes PropertyFileText leave that line out.
const KindProperties kProperties[kCreatureKindCount] = {
    {1.0f, 1.0f, 1.0f, 0, "brach.", ""},     // T-Rex
    {1.0f, 1.0f, 0.8f, 0, "", "rex."},       // Brachiosaur
    {1.0f, 1.0f, 0.6f, 1, "", ""},           // flyer
    {1.0f, 1.0f, 0.8f, -1, "", ""},          // swimmer
    {1.0f, 1.2f, 1.4f, 0, "brach.", "rex."}, // raptor: hunts the plant-eater, flees the T-Rex
};

std::string Folder() {
    return "data\\anim\\";
}

// The record size comes first, then the records, with no count: two creatures give 4 + 2 * 20 = 44
// bytes, and an empty level just the 4-byte size.
std::string RosterBytes(const CreatureLevel& level) {
    std::string out;
    AppendLeI32(out, kRosterRecordBytes);
    for (const PlacedCreature& c : level.creatures) {
        const int mode = c.kind == kFlyer || c.kind == kSwimmer ? 2 : 6; // decal / bump
        // This order is the record layout. kRosterRecordBytes is five values of four bytes, so a
        // field added here must raise it too.
        for (int32_t v : {int32_t(c.x), int32_t(c.y), int32_t(c.heading), int32_t(mode), int32_t(c.kind)})
            AppendLeI32(out, v);
    }
    return out;
}

// Same shape as the roster: record size, then the keys in path order. The buffer starts
// uninitialised, so EncodeWaypoint has to fill all of it.
std::string WaypointBytes(const std::vector<Waypoint>& keys) {
    std::string out;
    AppendLeI32(out, kWaypointRecordBytes);
    for (const Waypoint& w : keys) {
        uint8_t rec[kWaypointRecordBytes];
        EncodeWaypoint(w, rec);
        out.append(reinterpret_cast<const char*>(rec), sizeof rec);
    }
    return out;
}

// The files of one kind, made on a thread of its own; written afterwards in kind order.
struct KindFiles {
    // An empty qgf means the model could not be encoded; WriteKind tests for that.
    std::string qgf, qaf, qal;
    CreatureHide hide;
    int triangles = 0;
};

// A kind's body and movements; the same for every seed, so made once per run.
struct KindMotion {
    CreatureBody body;
    CreatureAnimation anim;
};

// The static is initialised once even when several MakeKindFiles threads arrive together: one
// builds the table while the others wait. The reference stays valid for the rest of the run.
const std::vector<KindMotion>& Motions() {
    static const std::vector<KindMotion> motions = [] {
        // Sized before any thread starts, so the elements never move and each worker fills its own
        // slot without a lock.
        std::vector<KindMotion> m(kCreatureKindCount);
        std::vector<std::thread> workers;
        for (int k = 0; k < kCreatureKindCount; k++)
            workers.emplace_back([&m, k] {
                const KindProperties& pr = kProperties[k];
                m[size_t(k)].body = BuildCreatureBody(CreatureKind(k));
                // Needs the finished body from the step before. Speed and scale go in here, so a
                // change in kProperties also reaches the clips.
                m[size_t(k)].anim = AnimateCreature(m[size_t(k)].body, pr.animSpeed, pr.scale);
            });
        // The workers hold a reference to the local m, so all must finish before it is returned.
        for (std::thread& w : workers) w.join();
        return m;
    }();
    return motions;
}

// Runs on a worker thread and writes no files. Only the hide depends on the seed; model and
// animation come from the shared table.
KindFiles MakeKindFiles(CreatureKind kind, uint32_t seed) {
    const CreatureBody& body = Motions()[size_t(kind)].body;
    const CreatureAnimation& anim = Motions()[size_t(kind)].anim;
    KindFiles f;
    // The texture name stored in the model must match the stem + ".jpg" that WriteKind writes.
    f.qgf = EncodeSkinnedQgf(body.rig, body.mesh, std::string(KindInfo(kind).stem) + ".jpg");
    f.qaf = EncodeQaf(body.rig, anim.frames);
    f.qal = AnimListText(anim.clips);
    f.hide = MakeCreatureHide(kind, seed);
    f.triangles = body.mesh.TriangleCount();
    return f;
}

// The model is tested before anything is written, so a kind that fails to encode leaves no new
// files. After that the first failed write skips the rest, but files already written stay.
bool WriteKind(const std::string& outDir, CreatureKind kind, const KindFiles& f) {
    const std::string stem = Folder() + KindInfo(kind).stem;
    if (f.qgf.empty()) {
        ReportWriteFailure(stem + ".qgf", "model could not be encoded");
        return false;
    }
    bool ok = WriteIslandFile(outDir, (stem + ".qid").c_str(), PropertyFileText(kind));
    ok = ok && WriteIslandFile(outDir, (stem + ".qgf").c_str(), f.qgf);
    ok = ok && WriteIslandFile(outDir, (stem + ".qaf").c_str(), f.qaf);
    ok = ok && WriteIslandFile(outDir, (stem + ".qal").c_str(), f.qal);
    ok = ok && WriteJpeg(f.hide.colour, IslandPath(outDir, (stem + ".jpg").c_str()));
    ok = ok && WriteJpeg(f.hide.height, IslandPath(outDir, (stem + "_bump.jpg").c_str()));
    return ok;
}

bool WriteLevels(const std::string& outDir, const std::vector<CreatureLevel>& levels) {
    bool ok = true;
    for (size_t mode = 0; mode < levels.size() && ok; mode++) {
        // Long enough for the waypoint path: 31 fixed characters plus two integers of at most 11
        // each, and the terminator, make 54.
        char path[64];
        std::snprintf(path, sizeof path, "data\\demo%d\\anim.lst", int(mode));
        ok = WriteIslandFile(outDir, path, RosterBytes(levels[mode]));
        for (size_t i = 0; i < levels[mode].creatures.size() && ok; i++) {
            const PlacedCreature& c = levels[mode].creatures[i];
            // Files are numbered by roster index, not by how many were written: if only creatures
            // 0 and 2 have keys, the files are anim_wp_0 and anim_wp_2.
            if (c.keys.empty()) continue;
            std::snprintf(path, sizeof path, "data\\demo%d\\waypoint\\anim_wp_%d.lst", int(mode), int(i));
            ok = WriteIslandFile(outDir, path, WaypointBytes(c.keys));
        }
    }
    return ok;
}

} // namespace

const KindProperties& PropertiesOf(CreatureKind kind) {
    return kProperties[kind];
}

// The first call may build all bodies and animations through Motions; later calls return the
// stored result.
const KindSpeeds& CreatureSpeeds() {
    static const KindSpeeds speeds = [] {
        // Zeroed, so a kind without a RunLoop clip keeps a run speed of 0.
        KindSpeeds s{};
        for (int k = 0; k < kCreatureKindCount; k++) {
            for (const AnimClip& c : Motions()[size_t(k)].anim.clips) {
                // The walk slot holds the basic pace of any kind, be it walking, flying or
                // swimming.
                const bool walk = c.name == "WalkLoop" || c.name == "FlyLoop" || c.name == "SwimLoop";
                if (walk) s.walk[k] = c.speed * 0.01f;
                if (c.name == "RunLoop") s.run[k] = c.speed * 0.01f;
            }
            const std::vector<Vector3>& p = Motions()[size_t(k)].body.mesh.positions;
            // Inverted limits, so the first vertex replaces both; the mesh must have at least one.
            Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
            for (const Vector3& v : p) {
                lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            }
            // The longest side of the bounding box, whichever axis it lies on: a 2 by 9 by 4 box
            // at scale 1 gives 9.
            s.length[k] = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * kProperties[k].scale;
        }
        return s;
    }();
    return speeds;
}

// Uses the same folder and stem as WriteKind, so the path names the property file written there.
std::string KindPath(CreatureKind kind) {
    return Folder() + KindInfo(kind).stem + ".qid";
}

std::string PropertyFileText(CreatureKind kind) {
    const KindProperties& p = kProperties[kind];
    const char* snd = KindInfo(kind).soundStem;
    char text[1024];
    // The arguments must follow the order of the placeholders. Each optional line takes three
    // strings, key, value and remark with its newline, all empty when unset: the raptor gets both
    // a hunto and an enemy line, the flyer neither. Text beyond 1023 characters would be cut off.
    std::snprintf(text, sizeof text,
                  "// %s: model %s.qgf, animation %s.qaf, movements %s.qal\n"
                  "scale=%.3f size of the model\n"
                  "animspeed=%.3f animation speed\n"
                  "ai_senc=%.3f steering sensitivity\n"
                  "lifelevel=%d 0 walks 1 flies -1 swims\n"
                  "%s%s%s"
                  "%s%s%s"
                  "sound0=%s_pain1.wav pain calls\n"
                  "sound1=%s_pain2.wav\n"
                  "aggr0=%s_threat1.wav threat calls\n"
                  "aggr1=%s_threat2.wav\n"
                  "walk0=%s_step.wav footsteps\n",
                  KindInfo(kind).title, KindInfo(kind).stem, KindInfo(kind).stem, KindInfo(kind).stem,
                  double(p.scale), double(p.animSpeed), double(p.sensitivity), p.lifeLevel,
                  *p.hunts ? "hunto=" : "", p.hunts, *p.hunts ? " kind it hunts\n" : "",
                  *p.enemy ? "enemy=" : "", p.enemy, *p.enemy ? " kind it flees\n" : "", snd, snd, snd, snd,
                  snd);
    return SettingsBanner() + WithCrLf(text);
}

std::string InfoText() {
    // The triangle and bone counts are fixed text, not taken from the meshes, so they need editing
    // by hand when the bodies change.
    return WithCrLf("Amber Reach: texts of the information overlay\n"
                    "\n"
                    "[If Spot over Dinosaur]\n"
                    "Press SPACE to learn about this animal\n"
                    "\n"
                    "[T-Rex]\n"
                    "Tyrannosaurus rex, the tyrant lizard king\n"
                    "Lived 68 to 66 million years ago in western North America\n"
                    "Up to 12 metres long and 4 metres tall at the hips\n"
                    "Its bite was the strongest of any land animal\n"
                    "\n"
                    "[T-Rex Tech Info]\n"
                    "About 1200 triangles on 25 bones, skinned on the fly\n"
                    "Hide: generated scales, stripes and countershading\n"
                    "Bump mapped per pixel from a generated height image\n"
                    "Walk and run cycles keep the standing foot planted\n"
                    "\n"
                    "[Dino Press]\n"
                    "Amber Reach brings the age of the dinosaurs to life\n"
                    "in real time: a whole island, its sea and its sky\n"
                    "with animals that think, steer and call out\n"
                    "\n"
                    "[Brachiosaur]\n"
                    "Brachiosaurus, the arm lizard\n"
                    "Lived 154 to 153 million years ago in North America\n"
                    "Its front legs were longer than its hind legs\n"
                    "It browsed treetops 9 metres above the ground\n"
                    "\n"
                    "[Brachiosaur Tech Info]\n"
                    "About 1200 triangles on 29 bones\n"
                    "Four-legged walk with feet placed by inverse kinematics\n"
                    "The long neck bends over three bones\n"
                    "\n"
                    "[Water-Surface]\n"
                    "The sea reflects the island and the sky\n"
                    "Waves bend the light into caustics on the sea bed\n"
                    "Below the surface the view blurs and turns blue\n"
                    "\n");
}

bool GenerateCreatures(const std::string& outDir, uint32_t seed) {
    // Sized up front, so each thread can store into its own element.
    std::vector<KindFiles> files(kCreatureKindCount);
    {
        std::vector<std::thread> workers;
        for (int k = 0; k < kCreatureKindCount; k++)
            workers.emplace_back(
                [&files, k, seed] { files[size_t(k)] = MakeKindFiles(CreatureKind(k), seed); });
        // The writes below read files, so every worker must be done first.
        for (std::thread& w : workers) w.join();
    }
    bool ok = true;
    for (int k = 0; k < kCreatureKindCount && ok; k++)
        ok = WriteKind(outDir, CreatureKind(k), files[size_t(k)]);
    // The fly-through is planned only if all kinds were written, as && skips the call otherwise.
    ok = ok && WriteLevels(outDir, PlanFlyThrough(seed).levels);
    ok = ok && WriteIslandFile(outDir, "data\\info.txt", InfoText());
    return ok;
}
