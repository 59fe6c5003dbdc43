// Lightmap baking: planar mapping, texel lighting with shadow rays, smoothing, atlas packing and
// vertex colours, face by face or on all cores with the same result.
#include "world/LightmapBaker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "foundation/Log.h"
#include "world/Octree.h"

namespace {
// These are exactly the sizes PlanLightmap can choose, so each planned tile finds an atlas of its
// own size.
constexpr int kTileSizes[kAtlasTileSizes] = {16, 32, 64, 128, 256, 512};

// One light as seen from a triangle: where its rays go and how strong it is.
struct LightRay {
    bool sun;
    Vector3 position; // the sun: its direction vector
    float outer, inner;
    float colour[3]; // blue, green, red (the texel byte order)
};

// The lights that face the triangle, in order; underground triangles skip the sun (the last).
std::vector<LightRay> FacingLights(const StaticTriangle& t, bool underground, const LightmapScene& scene) {
    std::vector<LightRay> out;
    if (!scene.lights) return out;
    // The sun is expected to be the last light in the list. With an empty list the count becomes
    // -1 and the loop does not run.
    const int count = scene.lights->Count() - (underground ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const MeshLight& l = (*scene.lights)[i];
        // A zero outer range marks the sun, as the mesh loader leaves it.
        LightRay r{l.outerRange == 0.0f, {l.x, l.y, l.z}, l.outerRange, l.innerRange, {l.b, l.g, l.r}};
        // The lift applies to lights that have a place in the scene; the sun's vector is a
        // direction and must not be shifted.
        if (!r.sun) r.position.z += scene.lift;
        // One corner is enough: the sign of this product is the same for each point of the
        // triangle's plane. Lights exactly edge-on are dropped too.
        const Vector3 toLight = r.sun ? r.position : r.position - t.Position(0);
        if (Dot(t.normal, toLight) > 0.0f) out.push_back(r);
    }
    return out;
}

// The last occluder found is tried first: neighbouring rays are mostly blocked by the same one.
struct OcclusionCache {
    StaticTriangle* last = nullptr;
};

// The light a point receives from one light: 0 when out of range or in shadow, else the
// intensity I (up to 254).
float Received(const Vector3& point, const StaticTriangle& t, const LightRay& light,
               const LightmapScene& scene, OcclusionCache& cache) {
    // Adding the sun's vector to the point gives parallel rays for the whole triangle.
    const Vector3 end = light.sun ? point + light.position : light.position;
    const Vector3 d = end - point;
    const float length = Length(d);
    // Written as a negated comparison so that a NaN length is rejected along with zero, before the
    // division below.
    if (!(length > 0.0f)) return 0.0f;
    if (!light.sun && !(length < light.outer)) return 0.0f;
    const Vector3 unit = d * (1.0f / length);
    // The ray is shortened by 0.125 at both ends so that surfaces touching the point or the light
    // do not block it. Below a length of 0.25 nothing would be left of it, so such points skip the
    // shadow test.
    if (length >= 0.25f && scene.root) {
        const Segment s = MakeSegment(point + unit * 0.125f, end - unit * 0.125f);
        // Any occluder gives the same answer, so trying the cached one first saves a tree search
        // without changing the result.
        if (cache.last && SegmentHitsTriangle(s, *cache.last)) return 0.0f;
        if (StaticTriangle* hit = scene.root->FindOccluder(s, &t)) {
            cache.last = hit;
            return 0.0f;
        }
    }
    float intensity = Dot(unit, t.normal) * 254.0f;
    if (!light.sun) {
        const float span = light.outer - light.inner;
        // Full strength up to the inner range, then a linear drop to 0 at the outer one. With
        // inner 7.5, outer 15 and length 10 the fall is 1/3, so a head-on 254 becomes about 169.
        // Equal ranges mean no fade.
        const float fall = span > 0.0f ? std::clamp((length - light.inner) / span, 0.0f, 1.0f) : 0.0f;
        intensity *= 1.0f - fall;
    }
    return intensity;
}

// Sums of 255 or more saturate, sums at or below zero leave the value unchanged, and the rest lose
// their fraction: 1 + 100.7 gives 101.
uint8_t Raised(uint8_t value, float amount) {
    const float v = float(value) + amount;
    return v >= 255.0f ? 255 : v <= 0.0f ? value : uint8_t(v);
}

// Filters in place, so each texel sees neighbours that are already smoothed on one side. The
// second pass runs in the opposite direction to balance the drift of the first.
void Smooth(std::vector<uint8_t>& tile, int size) {
    auto at = [&](int i, int j, int c) -> uint8_t& { return tile[(size_t(i) * size + j) * 3 + c]; };
    auto pass = [&](int i, int j) {
        for (int c = 0; c < 3; ++c) {
            const int sum =
                at(i - 1, j, c) + at(i + 1, j, c) + at(i, j - 1, c) + 2 * at(i, j, c) + at(i, j + 1, c);
            // The weights add up to 6: a centre of 90 with four neighbours of 30 gives (120 + 180)
            // / 6 = 50.
            at(i, j, c) = uint8_t(sum / 6);
        }
    };
    // The outermost texels lack a neighbour on some side; they are read but never changed.
    for (int i = 1; i < size - 1; ++i)
        for (int j = 1; j < size - 1; ++j) pass(i, j);
    for (int i = size - 2; i >= 1; --i)
        for (int j = size - 2; j >= 1; --j) pass(i, j);
}

// Compares exactly, and leaves out the corner fractions: the two halves of a rectangle have
// different corners but can share one tile.
bool SamePlan(const LightmapPlan& x, const LightmapPlan& y) {
    auto same = [](const Vector3& p, const Vector3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    return x.size == y.size && same(x.origin, y.origin) && same(x.edgeA, y.edgeA) && same(x.edgeB, y.edgeB);
}

// The size is passed separately because the tile may have shrunk after the plan was made. A corner
// with fraction 1 lands at (row + size) / kAtlasSize.
void MapCorners(StaticTriangle& t, const LightmapPlan& plan, int row, int column, int size) {
    const float scale = float(size) / float(kAtlasSize);
    for (int c = 0; c < 3; ++c) {
        t.corner[c].lu = float(row) / float(kAtlasSize) + scale * plan.a[c];
        t.corner[c].lv = float(column) / float(kAtlasSize) + scale * plan.b[c];
    }
}

// Puts a finished tile into the atlas of its size and maps the triangle onto it; false when the
// atlas ids ran out (the triangle then stays without a tile).
bool PlaceTile(StaticTriangle& t, const LightmapPlan& plan, const std::vector<uint8_t>& tile,
               LightmapAtlasSet& atlases, LightmapSharing& share) {
    LightmapAtlas& atlas = atlases.ForSize(plan.size);
    if (atlas.id >= kMaxLightmapIds) return false;
    const int size = plan.size;
    // `column` selects the atlas line and `row` the place along it, while the tile is stored with
    // i as the outer index. The copy therefore swaps the two and has to go texel by texel.
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            memcpy(&atlas.texels[((size_t(atlas.column) + j) * kAtlasSize + atlas.row + i) * 3],
                   &tile[(size_t(i) * size + j) * 3], 3);
    atlas.hasTiles = true;
    MapCorners(t, plan, atlas.row, atlas.column, size);
    t.lightmap = atlas.id;
    share.lit = true;
    // The place is recorded before the cursor moves on, since a full atlas changes its id below.
    share.id = atlas.id, share.row = atlas.row, share.column = atlas.column, share.size = size;
    // Tiles fill one strip along `row`, then the next strip starts `size` further along `column`.
    atlas.row += size;
    if (atlas.row > kAtlasSize - 1) {
        atlas.row = 0;
        atlas.column += size;
        if (atlas.column >= kAtlasSize) {
            // A full atlas is handed out before its texels are wiped, and the same buffer then
            // continues under a fresh id.
            if (atlases.save) atlases.save(atlas);
            std::fill(atlas.texels.begin(), atlas.texels.end(), 0);
            atlas.row = atlas.column = 0;
            atlas.hasTiles = false;
            atlas.id = atlases.nextId++;
        }
    }
    return true;
}

// A shared tile: the previous call's outcome for this triangle.
float Share(StaticTriangle& t, const LightmapPlan& plan, const LightmapSharing& previous) {
    // An earlier face without a tile passes on its uniform value; a return of 0 means the triangle
    // was mapped onto a tile.
    if (!previous.lit) return previous.uniform;
    MapCorners(t, plan, previous.row, previous.column, previous.size);
    t.lightmap = previous.id;
    return 0.0f;
}

// What the packing needs of an unlit or unplaceable tile: its uniform value.
float UniformOf(const std::vector<uint8_t>& tile) {
    // A tile no light reached is filled with ones, so this gives 1/255 and not 0, which callers
    // read as "placed in an atlas".
    return float(tile[0]) / 255.0f;
}

// Places a lit tile or records the uniform value; the shared outcome is remembered either way.
float Finish(StaticTriangle& t, bool lit, const LightmapPlan& plan, const std::vector<uint8_t>& tile,
             LightmapAtlasSet& atlases, LightmapSharing& share) {
    // Starts as not lit; PlaceTile sets the flag only when the tile really went into an atlas, so
    // sharers never map onto a tile that was not stored.
    share.lit = false;
    share.uniform = UniformOf(tile);
    if (lit && PlaceTile(t, plan, tile, atlases, share)) return 0.0f;
    // Keeps the result of a lit but unplaced tile above 0, so the caller still sets vertex
    // colours.
    if (lit) share.uniform = std::max(share.uniform, 1.0f / 255.0f);
    return share.uniform;
}
} // namespace

LightmapAtlasSet::LightmapAtlasSet() {
    for (int i = 0; i < kAtlasTileSizes; ++i) {
        atlases[i].tileSize = kTileSizes[i];
        // The first ids equal the array index; each later atlas takes its id from nextId when the
        // one before is full.
        atlases[i].id = i;
    }
}

LightmapAtlas& LightmapAtlasSet::ForSize(int size) {
    for (LightmapAtlas& a : atlases)
        if (a.tileSize == size) return a;
    return atlases[0];
}

// PlaceTile hands out only full atlases, so this has to run after the last tile to save the partly
// filled ones. BakeLightmaps does not call it. Clearing the flag keeps a second call from saving
// them again.
void LightmapAtlasSet::SaveAll() {
    for (LightmapAtlas& a : atlases) {
        if (!a.hasTiles) continue;
        if (save && a.id < kMaxLightmapIds) save(a);
        a.hasTiles = false;
    }
}

LightmapPlan PlanLightmap(const StaticTriangle& t, int quality) {
    LightmapPlan plan;
    const Vector3 n = t.normal;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Ties go to x, then y. A normal with NaN components fails these comparisons and reaches the
    // message, with the axis left at its default.
    if (ax >= ay && ax >= az)
        plan.axis = 0;
    else if (ay >= az)
        plan.axis = 1;
    else if (az > ay)
        plan.axis = 2;
    else
        ConsolePrintf("GetMaxNormAxis error");
    // The two axes kept are y and z for axis 0, x and z for axis 1, x and y for axis 2. Dropping
    // the dominant one flattens the triangle with the least loss of area.
    const int ia = plan.axis == 0 ? 1 : 0, ib = plan.axis == 2 ? 1 : 2, iw = plan.axis;
    auto comp = [](const Vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    float pa[3], pb[3];
    for (int c = 0; c < 3; ++c) pa[c] = comp(t.Position(c), ia), pb[c] = comp(t.Position(c), ib);
    const float aMin = std::min({pa[0], pa[1], pa[2]}), aMax = std::max({pa[0], pa[1], pa[2]});
    const float bMin = std::min({pb[0], pb[1], pb[2]}), bMax = std::max({pb[0], pb[1], pb[2]});
    const float spanA = aMax - aMin, spanB = bMax - bMin;
    for (int c = 0; c < 3; ++c) {
        // Fractions of the bounding rectangle, 0 to 1; a side without extent gives 0 instead of a
        // division by zero.
        plan.a[c] = spanA > 0 ? (pa[c] - aMin) / spanA : 0.0f;
        plan.b[c] = spanB > 0 ? (pb[c] - bMin) / spanB : 0.0f;
    }
    // Rectangle corners back on the plane n.p + d = 0, solved for the dominant coordinate.
    const float d = -Dot(n, t.Position(0));
    const float nw = comp(n, iw), na = comp(n, ia), nb = comp(n, ib);
    auto onPlane = [&](float a, float b) {
        float p[3];
        p[ia] = a, p[ib] = b;
        // The dominant component is 0 only when the whole normal is; corner 0 then supplies the
        // coordinate.
        p[iw] = nw != 0.0f ? -(na * a + nb * b + d) / nw : comp(t.Position(0), iw);
        return Vector3{p[0], p[1], p[2]};
    };
    // origin + a * edgeA + b * edgeB reaches each point of the rectangle for a and b from 0 to 1.
    plan.origin = onPlane(aMin, bMin);
    plan.edgeA = onPlane(aMax, bMin) - plan.origin;
    plan.edgeB = onPlane(aMin, bMax) - plan.origin;
    // Tiles are square, so the longer side decides. Quality 8 with spans 5 and 3 wants 40 texels
    // and gets 64; quality 4 with span 2 wants 8 and is raised to 16.
    const float wanted = float(quality) * std::max(spanA, spanB);
    int size = 2;
    while (size < 512 && float(size) < wanted) size *= 2;
    plan.size = std::clamp(size, 16, 512);
    return plan;
}

bool LightTile(const StaticTriangle& t, bool underground, const LightmapScene& scene, LightmapPlan& plan,
               std::vector<uint8_t>& tile) {
    const int size = plan.size;
    tile.assign(size_t(size) * size * 3, 1);
    bool any = false;
    OcclusionCache cache;
    // Lights form the outer loop so that successive rays go to the same light from neighbouring
    // texels, which is where the cached occluder helps.
    for (const LightRay& light : FacingLights(t, underground, scene)) {
        for (int i = 0; i < size; ++i) {
            for (int j = 0; j < size; ++j) {
                // Samples texel centres: with size 16 the first lies at 0.5 / 16 = 0.03125 of the
                // edge. The whole rectangle is lit, including the part outside the triangle, so a
                // sharing face finds its texels filled.
                const Vector3 p = plan.origin + plan.edgeA * ((float(i) + 0.5f) / float(size)) +
                                  plan.edgeB * ((float(j) + 0.5f) / float(size));
                const float intensity = Received(p, t, light, scene, cache);
                if (intensity == 0.0f) continue;
                any = true;
                uint8_t* texel = &tile[(size_t(i) * size + j) * 3];
                for (int c = 0; c < 3; ++c) texel[c] = Raised(texel[c], intensity * light.colour[c]);
            }
        }
    }
    // The tile stays filled with ones here, and Finish reads the uniform value from it.
    if (!any) return false;
    bool equal = true;
    for (size_t k = 3; equal && k < tile.size(); k += 3) equal = memcmp(&tile[k], &tile[0], 3) == 0;
    // A tile of one colour carries no detail and shrinks to 16 x 16, from 786432 bytes to 768 in
    // the largest case. Changing plan.size sends it to the matching atlas; the corner fractions
    // stay valid.
    if (equal) {
        // Copied out because the loop also writes texel 0, and memcpy must not have the same
        // source and destination.
        const uint8_t value[3] = {tile[0], tile[1], tile[2]};
        plan.size = 16;
        tile.resize(16 * 16 * 3);
        for (size_t k = 0; k < tile.size(); k += 3) memcpy(&tile[k], value, 3);
        return true;
    }
    Smooth(tile, size);
    return true;
}

float CreateLMap(StaticTriangle& t, bool underground, const LightmapScene& scene, LightmapAtlasSet& atlases,
                 LightmapSharing& previous) {
    if (t.lightmap >= 0) {
        ConsolePrintf("  CreateLMap: unexpected error");
        return 0.0f;
    }
    LightmapPlan plan = PlanLightmap(t, scene.quality);
    // Only the call directly before is remembered, so triangles that share a rectangle must be
    // passed one after the other with the same `previous`.
    if (previous.valid && SamePlan(plan, previous.plan)) return Share(t, plan, previous);
    previous.valid = true;
    // Stored before LightTile may shrink the size; the next triangle's plan is compared with the
    // unshrunk one.
    previous.plan = plan;
    std::vector<uint8_t> tile;
    const bool lit = LightTile(t, underground, scene, plan, tile);
    // 0 means the triangle has a tile; any other result is the value for SetVertexColors.
    return Finish(t, lit, plan, tile, atlases, previous);
}

void CalculateVertexColors(StaticTriangle& t, bool underground, const LightmapScene& scene) {
    if (t.lightmap >= 0) {
        ConsolePrintf("  CalculateVertexColors: unexpected error");
        return;
    }
    for (StaticCorner& k : t.corner) k.r = k.g = k.b = 1.0f / 255.0f;
    OcclusionCache cache;
    for (const LightRay& light : FacingLights(t, underground, scene)) {
        for (StaticCorner& k : t.corner) {
            const float intensity = Received({k.x, k.y, k.z}, t, light, scene, cache);
            if (intensity == 0.0f) continue;
            // Same order as the light's colour array: blue, green, red.
            float* channel[3] = {&k.b, &k.g, &k.r};
            // Sums on the 0..255 scale and stores 0..1, adding a flat 30 for each light that
            // reaches the corner. From 1/255, intensity 100 with colour 0.5 gives 50 + 1 + 30 =
            // 81, stored as 81/255.
            for (int c = 0; c < 3; ++c)
                *channel[c] =
                    std::min(255.0f, intensity * light.colour[c] + *channel[c] * 255.0f + 30.0f) / 255.0f;
        }
    }
    t.lightmap = -1;
}

void SetVertexColors(StaticTriangle& t, float value) {
    if (t.lightmap >= 0) {
        ConsolePrintf("  SetVertexColors: unexpected error");
        return;
    }
    for (StaticCorner& k : t.corner) k.r = k.g = k.b = value;
    t.lightmap = -1;
}

bool WantsLightmap(const StaticTriangle& t, bool water) {
    const float e0 = Distance(t.Position(0), t.Position(1)), e1 = Distance(t.Position(1), t.Position(2));
    const float e2 = Distance(t.Position(2), t.Position(0));
    // Triangles whose longest side is under 1, and water, get vertex colours instead of a tile.
    return std::max({e0, e1, e2}) >= 1.0f && !water;
}

// Works in three steps: plan in face order, light on all threads, pack in face order. Only the
// middle step is parallel, so atlas places and ids do not depend on the thread count.
LightmapBakeCounts BakeLightmaps(std::vector<LightmapFaceInput>& faces, const LightmapScene& scene,
                                 LightmapAtlasSet& atlases, int threads,
                                 const std::function<void(int facesDone)>& progress) {
    // Plan in order: which faces get a tile and which repeat the tile geometry of the face before.
    enum Kind { kVertex, kTile, kShared };
    const size_t n = faces.size();
    std::vector<Kind> kind(n, kVertex);
    std::vector<LightmapPlan> plans(n);
    std::vector<size_t> root(n, 0);
    bool havePrevious = false;
    size_t previous = 0;
    for (size_t f = 0; f < n; ++f) {
        if (!WantsLightmap(faces[f].triangle, faces[f].water)) continue;
        plans[f] = PlanLightmap(faces[f].triangle, scene.quality);
        // Compares with the last face that wanted a tile; vertex-lit faces in between do not break
        // the run.
        if (havePrevious && SamePlan(plans[f], plans[previous])) {
            kind[f] = kShared;
            // Points at the face that owns the tile, not at another sharer. If faces 4, 5 and 6
            // have equal plans, 5 gets root 4 and 6 copies it.
            root[f] = kind[previous] == kShared ? root[previous] : previous;
        } else {
            kind[f] = kTile;
        }
        havePrevious = true;
        previous = f;
    }
    // Light the tiles and vertex colours: every face on its own, on all threads.
    std::vector<std::vector<uint8_t>> tiles(n);
    // Bytes rather than vector<bool>, whose packed bits would make threads writing neighbouring
    // faces race.
    std::vector<uint8_t> lit(n, 0);
    std::atomic<size_t> next{0}, done{0};
    size_t reported = 0;
    // Every thread takes faces in turn; the calling thread also reports progress (it owns the
    // loading screen) between its own faces.
    // Largest tiles first, so no big one is left for the end while the other threads idle.
    std::vector<size_t> order(n);
    for (size_t f = 0; f < n; ++f) order[f] = f;
    // Cost is the number of points to light: 4096 texels for a 64 tile, 3 for the corners of a
    // vertex-lit face. Shared faces get 3 as well but need no work here.
    auto cost = [&](size_t f) {
        return kind[f] == kTile ? size_t(plans[f].size) * size_t(plans[f].size) : 3;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost(a) > cost(b); });
    auto work = [&](bool reporter) {
        // fetch_add returns the old value, so each slot of `order` goes to exactly one thread, and
        // a thread stops once the slots run out.
        for (size_t i; (i = next.fetch_add(1)) < n;) {
            const size_t f = order[i];
            // A face writes only its own triangle, plan, tile and flag, so these steps need no
            // lock.
            if (kind[f] == kVertex) CalculateVertexColors(faces[f].triangle, faces[f].underground, scene);
            if (kind[f] == kTile)
                lit[f] =
                    LightTile(faces[f].triangle, faces[f].underground, scene, plans[f], tiles[f]) ? 1 : 0;
            // Rounded down to a multiple of 500: 1234 finished faces report 1000. Steps can be
            // skipped when other threads finish many faces meanwhile.
            const size_t now = (done.fetch_add(1) + 1) / 500 * 500;
            // Testing `reporter` first keeps `reported` to the calling thread, so it need not be
            // atomic.
            if (reporter && progress && now > reported) progress(int(reported = now));
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is itself a worker.
    for (int i = 1; i < threads; ++i) pool.emplace_back(work, false);
    work(true);
    // Packing reads the tiles and flags, so all lighting must have ended first.
    for (std::thread& t : pool) t.join();
    // Pack in face order, as one call after the other would.
    LightmapBakeCounts counts;
    std::vector<LightmapSharing> outcome(n);
    for (size_t f = 0; f < n; ++f) {
        StaticTriangle& t = faces[f].triangle;
        if (kind[f] == kVertex) {
            ++counts.vertexLit;
            continue;
        }
        float uniform;
        if (kind[f] == kTile) {
            uniform = Finish(t, lit[f] != 0, plans[f], tiles[f], atlases, outcome[f]);
            outcome[f].plan = plans[f];
            // Swapping with an empty vector frees the tile's memory at once; clear() would keep it
            // allocated.
            std::vector<uint8_t>().swap(tiles[f]);
        } else {
            // The root always precedes this face, so its outcome has been filled in by now.
            uniform = Share(t, plans[f], outcome[root[f]]);
        }
        // A value other than 0 means no tile, either unlit or out of atlas ids; sharers of such a
        // face are counted too.
        if (uniform != 0.0f) {
            SetVertexColors(t, uniform);
            ++counts.uniform;
        }
    }
    return counts;
}
