// The placed-effects list: file, editor operations and the per-frame run.
#include "effects/PlacedEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/Butterflies.h"
#include "effects/EffectParticles.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/DistanceFade.h"
#include "render/Frustum.h"
#include "textures/FileBytes.h"

namespace {

// One record per grid cell at most, plus the size field.
constexpr long long kMaxFileBytes = 4 + kPlacedEffectRecordBytes * 1024LL * 1024LL;
// Valid cells are 0 .. 1023 on both axes; the table in AddPlacedEffectsInOrder is indexed on that
// basis.
constexpr int kGridSize = 1024;

struct PlacedEffectsState {
    // Adding keeps at most one effect per cell. The order matters: it is the order in the saved
    // file, and it decides which effects run when a frame's limits are reached.
    list<PlacedEffect> effects;
    // The storm values the swarm was last set up with.
    bool swarmSet = false;
    float swarmX = 0, swarmY = 0, swarmZ = 0, swarmSize = 0;
    GLUquadric* quadric = nullptr;
    bool capLogged = false; // the line about the per-frame limits, once a run
};
PlacedEffectsState s_pe;

// Why a record cannot be used, or null when it is good.
const char* RecordFault(const PlacedEffect& e) {
    // The checks stop at the first fault and return a literal, so the caller has nothing to free.
    // The finite tests are needed because a NaN makes every comparison false and would pass the
    // range checks.
    if (e.type < 0 || e.type >= kPlacedEffectTypes) return "unknown type";
    if (e.x < 0 || e.x >= kGridSize || e.y < 0 || e.y >= kGridSize) return "position off the map";
    if (!std::isfinite(e.size) || e.size < 0 || e.size > 100) return "element size outside 0 .. 100";
    if (!std::isfinite(e.height) || e.height < -128 || e.height > 128) return "height outside -128 .. 128";
    return nullptr;
}

void DrawMarker(float x, float y, float z, float r, float g, float b) {
    // Created on first use and kept for later markers until ReleasePlacedEffects deletes it.
    if (!s_pe.quadric) s_pe.quadric = gluNewQuadric();
    glColor3f(r, g, b);
    glPushMatrix();
    glTranslatef(x, y, z);
    gluSphere(s_pe.quadric, 0.1, 8, 8);
    glPopMatrix();
}

// Two spheres per effect: red at the effect's own height and green on the ground below, so the
// offset between them can be seen. Texturing is off meanwhile and the colour goes back to white,
// or later drawing would be tinted.
void DrawMarkers() {
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < s_pe.effects.Count(); ++i) {
        const PlacedEffect& e = s_pe.effects[i];
        const float g = CTerrainDLL::GetAprZ(float(e.x), float(e.y));
        DrawMarker(float(e.x), float(e.y), g + e.height, 1, 0, 0);
        DrawMarker(float(e.x), float(e.y), g, 0, 1, 0);
    }
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
}

// Sets the swarm up again only when the storm's values change; then draws it.
void RunStorm(const View& view, const PlacedEffect& e) {
    const float z = CTerrainDLL::GetZ(e.x, e.y) + e.height;
    PlacedEffectsState& s = s_pe;
    // Set-up takes the height cut to a whole number, but the comparison uses the exact z, so even
    // a change from 12.2 to 12.7 sets the swarm up again.
    if (!s.swarmSet || s.swarmX != float(e.x) || s.swarmY != float(e.y) || s.swarmZ != z ||
        s.swarmSize != e.size) {
        SetupSwarm(e.x, e.y, int(z), e.size);
        s.swarmSet = true;
        s.swarmX = float(e.x), s.swarmY = float(e.y), s.swarmZ = z, s.swarmSize = e.size;
    }
    UpdateSwarm(view);
    DrawSwarm(view);
}

} // namespace

const char* PlacedEffectTypeName(int type) {
    static const char* const kNames[kPlacedEffectTypes] = {"Fire", "Gazer", "BFStorm"};
    return type >= 0 && type < kPlacedEffectTypes ? kNames[type] : nullptr;
}

const list<PlacedEffect>& PlacedEffects() {
    return s_pe.effects;
}

int AddPlacedEffectsFromBytes(const unsigned char* data, size_t size, const char* source) {
    // The file opens with the record size as a four-byte little-endian number. The length is
    // tested first, so the field is not read from a shorter buffer, and a mismatch leaves the
    // present list untouched.
    if (size < 4 || LeI32(data) != kPlacedEffectRecordBytes) {
        ConsolePrintf("Warning: %s: element size is not %d, nothing loaded", source,
                      kPlacedEffectRecordBytes);
        return 0;
    }
    const size_t records = (size - 4) / kPlacedEffectRecordBytes;
    std::vector<PlacedEffect> incoming;
    incoming.reserve(records);
    for (size_t i = 0; i < records; ++i) {
        const unsigned char* p = data + 4 + i * kPlacedEffectRecordBytes;
        // The stored timer at offset 12 is passed over and the effect starts at 0, though saving
        // does write that field.
        PlacedEffect e{LeI32(p),      LeI32(p + 4),  LeI32(p + 8), 0.0f,
                       LeI32(p + 16), LeF32(p + 20), LeF32(p + 24)};
        if (const char* fault = RecordFault(e)) {
            ConsolePrintf("Warning: %s: effect %d skipped (%s)", source, int(i), fault);
            continue;
        }
        incoming.push_back(e);
    }
    // Records are merged into the present list, not put in its place. Only checked records may be
    // passed, since the merge indexes its grid by position without a test.
    AddPlacedEffectsInOrder(incoming);
    // Counts the accepted records, including several for one cell, so the list may grow by fewer.
    const int added = int(incoming.size());
    if ((size - 4) % kPlacedEffectRecordBytes != 0)
        ConsolePrintf("Warning: %s: the last effect is cut short, skipped", source);
    return added;
}

int LoadPlacedEffectsFrom(const char* path) {
    // A missing file is normal and gives 0 without a warning, so a result of 0 does not tell the
    // caller whether loading failed.
    if (!FsExists(path)) return 0;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, kMaxFileBytes, &bytes)) {
        ConsolePrintf("Warning: %s cannot be read or is too large, nothing loaded", path);
        return 0;
    }
    return AddPlacedEffectsFromBytes(bytes.data(), bytes.size(), path);
}

int LoadPlacedEffects() {
    return LoadPlacedEffectsFrom(kPlacedEffectsFile);
}

bool SavePlacedEffectsTo(const char* path) {
    const int n = s_pe.effects.Count();
    // The whole file is built in memory before anything is written. An empty list still gives the
    // four-byte size field, which loads again as a valid file with no effects.
    std::vector<unsigned char> bytes(4 + size_t(n) * kPlacedEffectRecordBytes);
    PutLeI32(bytes.data(), kPlacedEffectRecordBytes);
    for (int i = 0; i < n; ++i) {
        const PlacedEffect& e = s_pe.effects[i];
        unsigned char* p = bytes.data() + 4 + size_t(i) * kPlacedEffectRecordBytes;
        PutLeI32(p, e.x);
        PutLeI32(p + 4, e.y);
        PutLeI32(p + 8, e.type);
        PutLeF32(p + 12, e.timer);
        PutLeI32(p + 16, e.mode);
        PutLeF32(p + 20, e.size);
        PutLeF32(p + 24, e.height);
    }
    std::string why;
    if (!FsReplaceFile(path, bytes.data(), bytes.size(), &why)) {
        ListSaveFailed(why.c_str());
        return false;
    }
    return true;
}

bool SavePlacedEffects() {
    return SavePlacedEffectsTo(kPlacedEffectsFile);
}

void AddPlacedEffect(int x, int y, int type, int mode, float size, float height) {
    // Clearing the cell first keeps one effect per cell; it also means that a replaced effect
    // moves to the end of the list and starts with its timer at 0. The values are not checked
    // here.
    RemovePlacedEffectsAt(x, y);
    s_pe.effects.Add(PlacedEffect{x, y, type, 0.0f, mode, size, height});
}

void AddPlacedEffectsInOrder(const std::vector<PlacedEffect>& records) {
    // The same list as AddPlacedEffect for each record in turn, in one pass over a grid of the
    // cells (a large file would otherwise scan the whole list for every record): an effect at a
    // cell the records name goes, and of several records for one cell the last one stays, in the
    // order of the records.
    if (records.empty()) return;
    // Holds, per cell, the index of the last record naming it, or -1 for none. Every record must
    // lie on the grid.
    std::vector<int> lastAt(size_t(kGridSize) * kGridSize, -1);
    auto cell = [](int x, int y) { return size_t(y) * kGridSize + size_t(x); };
    // Later records overwrite earlier ones. With records at (5,5), (7,7) and (5,5) again, the
    // first cell ends up with 2, so record 0 is dropped below and records 1 and 2 follow the
    // surviving effects.
    for (size_t i = 0; i < records.size(); ++i) lastAt[cell(records[i].x, records[i].y)] = int(i);
    list<PlacedEffect> merged;
    for (int i = 0; i < s_pe.effects.Count(); ++i) {
        const PlacedEffect& e = s_pe.effects[i];
        // Effects added one by one may lie off the grid. They have no cell in the table, so this
        // is tested before the lookup and they are kept.
        const bool onGrid = e.x >= 0 && e.x < kGridSize && e.y >= 0 && e.y < kGridSize;
        if (!onGrid || lastAt[cell(e.x, e.y)] < 0) merged.Add(e);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const PlacedEffect& r = records[i];
        if (lastAt[cell(r.x, r.y)] == int(i))
            merged.Add(PlacedEffect{r.x, r.y, r.type, 0.0f, r.mode, r.size, r.height});
    }
    s_pe.effects = std::move(merged);
}

void RemovePlacedEffectsAt(int x, int y) {
    // Runs from the end so that a deletion does not shift the entries still to be visited.
    for (int i = s_pe.effects.Count() - 1; i >= 0; --i)
        if (s_pe.effects[i].x == x && s_pe.effects[i].y == y) s_pe.effects.Delete(i);
}

void RemovePlacedEffectsNear(int x, int y, int r) {
    for (int i = s_pe.effects.Count() - 1; i >= 0; --i) {
        const PlacedEffect& e = s_pe.effects[i];
        // A square with its edges included, not a circle: r = 2 around (10, 10) clears 8 .. 12 on
        // both axes. The 64-bit difference cannot overflow for far-apart coordinates, and a
        // negative r removes nothing.
        if (std::abs(int64_t(e.x) - x) <= r && std::abs(int64_t(e.y) - y) <= r) s_pe.effects.Delete(i);
    }
}

void RemoveAllPlacedEffects() {
    s_pe.effects.Clear();
}

// The pointer leads into the list itself, so changes through it take effect at once; do not hold
// it across adding or removing effects.
PlacedEffect* FindPlacedEffect(int x, int y) {
    for (int i = 0; i < s_pe.effects.Count(); ++i)
        if (s_pe.effects[i].x == x && s_pe.effects[i].y == y) return &s_pe.effects[i];
    return nullptr;
}

bool SetPlacedEffectProperties(int x, int y, float size, float height, int mode) {
    // The effect keeps its place in the list, its type and its timer. A running fire or geyser is
    // not restarted, while a changed size or height makes RunStorm set up the swarm again.
    PlacedEffect* e = FindPlacedEffect(x, y);
    if (!e) return false;
    e->size = size;
    e->height = height;
    e->mode = mode;
    return true;
}

static float PlacedEffectRange(const PlacedEffect& e) {
    // An effect of size 2 is seen from up to 64 units away, and one of size 0 only from its very
    // spot.
    return e.size * 32.0f;
}

bool PlacedEffectInRange(const PlacedEffect& e, float viewerX, float viewerY) {
    // Measured on the ground plane, so the viewer's height does not count.
    return std::hypot(float(e.x) - viewerX, float(e.y) - viewerY) <= PlacedEffectRange(e);
}

bool DrawPlacedEffects(const View& view) {
    const View& c = view;
    if (g_run.editorMode) DrawMarkers();
    // Effects outside the view or out of range are passed over before the counting, so they
    // neither use up the limits nor count as held back.
    int swarms = 0, particles = 0, heldBack = 0;
    for (int i = 0; i < s_pe.effects.Count(); ++i) {
        PlacedEffect& e = s_pe.effects[i];
        const float g = CTerrainDLL::GetAprZ(float(e.x), float(e.y));
        const Vector3 base{float(e.x), float(e.y), g + e.height};
        // Fires and geysers reach above their element size; the frustum test uses their bounds.
        const float radius = e.type == kPlacedEffectStorm ? e.size : PlacedParticlesRadius(e.type, e.size);
        if (!SphereInFrustum(view, base.x, base.y, base.z, radius) || !PlacedEffectInRange(e, c.x, c.y))
            continue;
        const float distance = std::hypot(base.x - c.x, base.y - c.y);
        if (e.type == kPlacedEffectStorm) {
            if (distance >= kStormSwarmDistance) continue;
            if (swarms == kMaxSwarmRunsPerFrame) {
                ++heldBack;
                continue;
            }
            ++swarms;
            // The swarm thins out towards the end of its reach like the fires (it appeared and
            // went whole).
            const bool faded =
                FadeOn(FarShare(distance, std::min(PlacedEffectRange(e), kStormSwarmDistance)), false);
            RunStorm(view, e);
            if (faded) FadeOff();
        } else {
            if (particles == kMaxParticleEffectsPerFrame) {
                ++heldBack;
                continue;
            }
            ++particles;
            // Advances only in frames that draw the effect, so the geyser's surges pause while it
            // is out of view.
            e.timer += g_frameClock.timeFactor;
            // Towards the end of its range the fire or geyser thins out through the screen door
            // instead of vanishing (or standing there whole) from one frame to the next.
            const float share = FarShare(distance, PlacedEffectRange(e));
            const bool faded = FadeOn(share, false);
            DrawPlacedParticles(view, e.x, e.y, e.type, base, e.size, e.timer, g_frameClock.timeFactor);
            if (faded) FadeOff();
        }
    }
    // Logged for the first frame that exceeds a limit, then not again until ReleasePlacedEffects
    // clears the flag.
    if (heldBack > 0 && !s_pe.capLogged) {
        s_pe.capLogged = true;
        LogPrintf("Placed effects: %d more in view than a frame runs (%d swarms, %d fires and geysers); "
                  "the first in the list run",
                  heldBack, kMaxSwarmRunsPerFrame, kMaxParticleEffectsPerFrame);
    }
    return true;
}

void ReleasePlacedEffects() {
    s_pe.effects.Clear();
    // Forces a fresh set-up for the next storm even if its values equal the old ones. The quadric
    // pointer is cleared after deletion for a similar reason: DrawMarker creates a new one when it
    // finds null.
    s_pe.swarmSet = false;
    s_pe.capLogged = false;
    if (s_pe.quadric) gluDeleteQuadric(s_pe.quadric);
    s_pe.quadric = nullptr;
    ReleasePlacedParticles();
}
