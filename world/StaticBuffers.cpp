// Drawing buffers of static-object types: material batches, welded indices, pipeline vertices.
#include "world/StaticBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/Log.h"
#include "render/Welding.h"

namespace {

// One face's place in the batch order.
struct FaceKey {
    // Faces flagged firstGeometry get pass 1, so they sort behind the other geometries and end up
    // in the last batches.
    int pass;     // 0: faces of later geometries, 1: faces of the file's first geometry
    int material; // 0 .. 127
    int lightmap; // -1 or the lightmap id
    int face;
};

// The range test comes before the array access, so a face with a material outside the slots is
// left out of the drawing and never indexes materials.
bool MaterialHasTexture(const StaticObjectType& type, int material) {
    return material >= 0 && material < kMeshMaterialSlots && type.materials[material].texture > 0;
}

// Id -1 means "no lightmap" and passes; any other id must lie inside type.lightmaps and have a
// nonzero texture there.
bool LightmapUsable(const StaticObjectType& type, int id) {
    return id == -1 || (id >= 0 && id < type.lightmaps.count && type.lightmaps[id] != 0);
}

// Faces in batch order: by pass, material and lightmap, each group in face order. Faces whose
// material has no texture or whose lightmap is missing take part in no batch.
std::vector<FaceKey> SortFaces(const StaticObjectType& type, const FaceLightmap* lightmaps) {
    std::vector<FaceKey> keys;
    const CIndexedMesh& mesh = type.mesh;
    keys.reserve(mesh.faces.size());
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        const MeshFace& face = mesh.faces[size_t(f)];
        // Without records all faces share id -1, so the lightmap never splits a batch.
        const int lightmap = lightmaps ? lightmaps[f].lightmapId : -1;
        if (!MaterialHasTexture(type, face.material) || !LightmapUsable(type, lightmap)) continue;
        keys.push_back({face.firstGeometry ? 1 : 0, face.material, lightmap, f});
    }
    // BuildBuffers opens a batch by comparing neighbouring keys, so equal keys have to end up
    // adjacent. The stable sort keeps the mesh's face order inside a group.
    std::stable_sort(keys.begin(), keys.end(), [](const FaceKey& a, const FaceKey& b) {
        if (a.pass != b.pass) return a.pass < b.pass;
        if (a.material != b.material) return a.material < b.material;
        return a.lightmap < b.lightmap;
    });
    return keys;
}

// Cross product of the two edges leaving corner 0. A face without area gives length 0 and keeps a
// zero normal, which avoids dividing by zero.
Vector3 FaceNormal(const MeshCorner c[3]) {
    const float ax = c[1].x - c[0].x, ay = c[1].y - c[0].y, az = c[1].z - c[0].z;
    const float bx = c[2].x - c[0].x, by = c[2].y - c[0].y, bz = c[2].z - c[0].z;
    Vector3 n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) n = Vector3{n.x / length, n.y / length, n.z / length};
    return n;
}

// The face's three vertices. Lightmapped faces get their lightmap coordinates pulled 5% towards
// the centre of their rectangle (no bleeding from the neighbour tile); faces without a lightmap
// get their vertex colours in the drawn range 0.3333 .. 1.
void AppendFace(const StaticObjectType& type, int f, const FaceLightmap* lightmap, bool lightmapped,
                std::vector<PipelineVertex>& out) {
    MeshCorner c[3];
    for (int k = 0; k < 3; ++k) c[k] = type.mesh.FaceCorner(f, k);
    const Vector3 n = FaceNormal(c);
    // The centre is that of the box around this face's own three lightmap coordinates. With u from
    // 0.2 to 0.4 it is 0.3, and the corner at 0.2 moves to 0.3 - 0.1 * 0.95 = 0.205.
    float centre[2] = {0, 0};
    if (lightmap && lightmap->lightmapId >= 0) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], lightmap->lightmapUV[k][a]);
                hi[a] = std::max(hi[a], lightmap->lightmapUV[k][a]);
            }
        }
        centre[0] = (lo[0] + hi[0]) * 0.5f;
        centre[1] = (lo[1] + hi[1]) * 0.5f;
    }
    for (int k = 0; k < 3; ++k) {
        // Starts with lightmap coordinates 0 and white. Both stay as they are for types without
        // lightmaps and for faces without a record.
        PipelineVertex v{c[k].x, c[k].y, c[k].z, n.x, n.y, n.z, c[k].u, c[k].v, 0, 0, 1, 1, 1};
        if (lightmapped && lightmap) {
            if (lightmap->lightmapId >= 0) {
                v.u1 = centre[0] + (lightmap->lightmapUV[k][0] - centre[0]) * 0.95f;
                v.v1 = centre[1] + (lightmap->lightmapUV[k][1] - centre[1]) * 0.95f;
            } else {
                // Colour 0 becomes 0.3333 and colour 1 becomes 0.9999, so an unlit corner still
                // shows a third of its texture's brightness.
                v.r = lightmap->colour[k][0] * 0.6666f + 0.3333f;
                v.g = lightmap->colour[k][1] * 0.6666f + 0.3333f;
                v.b = lightmap->colour[k][2] * 0.6666f + 0.3333f;
            }
        }
        out.push_back(v);
    }
}

// Clears only the batch arrays, to which BuildBuffers appends; the vertices, indices and ranges
// are overwritten there anyway.
void ClearBatches(StaticTypeDrawing& d) {
    d.batchStart.Clear();
    d.batchEnd.Clear();
    d.batchMaterial.Clear();
    d.batchLightmap.Clear();
    d.batchLow.clear();
    d.batchHigh.clear();
    d.firstDetailBatch = -1;
}

// Sorts the faces, writes three unshared vertices per face while noting where batches begin, welds
// the vertices into an index array, then derives the index ranges and uploads. Calling it again
// rebuilds the batches from scratch.
void BuildBuffers(StaticObjectType& type, const FaceLightmap* lightmaps, bool lightmapped) {
    StaticTypeDrawing& d = type.drawing;
    ClearBatches(d);
    const std::vector<FaceKey> keys = SortFaces(type, lightmapped ? lightmaps : nullptr);
    // Six vertices reserved per face, as the welding buffer needs room for them.
    const size_t reserved = size_t(type.mesh.FaceCount()) * 6;
    std::vector<PipelineVertex> vertices;
    vertices.reserve(std::min(reserved, keys.size() * 3));
    for (size_t i = 0; i < keys.size(); ++i) {
        const FaceKey& key = keys[i];
        // A batch is a run of equal pass, material and lightmap, so a change in any of the three
        // opens the next one.
        const bool opens = i == 0 || key.pass != keys[i - 1].pass || key.material != keys[i - 1].material ||
                           key.lightmap != keys[i - 1].lightmap;
        if (opens) {
            // Pass 1 sorts last, so the first batch of that pass splits the arrays: it and those
            // after it are the detail batches. The value stays -1 when there are none or the type
            // is not lightmapped.
            if (lightmapped && key.pass == 1 && d.firstDetailBatch < 0)
                d.firstDetailBatch = d.batchStart.count;
            d.batchStart.Add(int(vertices.size()));
            d.batchMaterial.Add(key.material);
            d.batchLightmap.Add(lightmapped ? key.lightmap : -1);
        }
        if (vertices.size() + 3 > reserved) {
            ConsolePrintf("  CreateBufferForPip: tmp buffer overflow");
            break;
        }
        AppendFace(type, key.face, lightmaps ? &lightmaps[key.face] : nullptr, lightmapped, vertices);
    }
    // Ends are exclusive. Two batches of four and two faces start at 0 and 12 and end at 12 and
    // 18.
    for (int b = 0; b < d.batchStart.count; ++b)
        d.batchEnd.Add(b + 1 < d.batchStart.count ? d.batchStart[b + 1] : int(vertices.size()));

    char cacheName[512];
    StaticIndexCacheName(type, lightmapped, cacheName, sizeof(cacheName));
    // Goes in as the number of unshared vertices and is afterwards the size to which the vertex
    // array is cut. Batch starts and ends are not adjusted: they are positions in the index array,
    // which has to keep one entry per original corner in the same order.
    int count = int(vertices.size());
    list<int> indices;
    if (count > 0) IndexVertices(vertices.data(), count, indices, cacheName);
    vertices.resize(size_t(count));
    d.vertices = std::move(vertices);
    d.indices.assign(indices.items, indices.items + indices.count);

    // Each batch's vertex range, so a draw reads only the vertices it needs.
    d.minIndex = d.maxIndex = 0;
    for (int b = 0; b < d.batchStart.count; ++b) {
        // The low bound starts above any valid index and the high bound at 0, so a batch that
        // reads no index is recognised by low > high and stored as 0, 0.
        int low = count, high = 0;
        for (int i = d.batchStart[b]; i < d.batchEnd[b] && i < int(d.indices.size()); ++i) {
            low = std::min(low, d.indices[size_t(i)]);
            high = std::max(high, d.indices[size_t(i)]);
        }
        d.batchLow.push_back(low <= high ? low : 0);
        d.batchHigh.push_back(low <= high ? high : 0);
    }
    if (!d.indices.empty()) {
        d.minIndex = *std::min_element(d.indices.begin(), d.indices.end());
        d.maxIndex = *std::max_element(d.indices.begin(), d.indices.end());
    }
    // The handle stays -1 when there is no pipeline or nothing to draw. The vertices remain in
    // d.vertices either way.
    d.vertexBuffer = -1;
    if (g_pipeline && count > 0) {
        d.vertexBuffer = g_pipeline->AllocVertices(count);
        g_pipeline->UpdateAGPBufferEx(d.vertices.data(), count, d.vertexBuffer);
    }
}
} // namespace

// The size is part of the name, so scaled variants of one model get separate files: "tree.qgf" at
// size 12.5 with lightmaps gives "tree12.50i.qgf". A model name of four characters or fewer leaves
// an empty stem, and a result too long for the buffer is cut.
void StaticIndexCacheName(const StaticObjectType& type, bool lightmapped, char* out, int outBytes) {
    const int length = int(strlen(type.modelName));
    const int stem = length > 4 ? length - 4 : 0;
    snprintf(out, size_t(outBytes), "%.*s%.2f%c%s", stem, type.modelName, double(type.size),
             lightmapped ? 'i' : 'o', ".qgf");
}

void CreateBufferForPip(StaticObjectType& type, const FaceLightmap* faceLightmaps) {
    BuildBuffers(type, faceLightmaps, true);
}

// With no records and the flag off, all keys have lightmap -1 and the vertices stay white.
void CreateBufferForPipNoLMap(StaticObjectType& type) {
    BuildBuffers(type, nullptr, false);
}

void CreateStaticTypeBuffers(StaticObjectType& type) {
    // Records are indexed by face number, so they are used only when there is exactly one per
    // face. Otherwise null is passed and the type is still built, with white vertices.
    const bool records = int(type.faceLightmaps.size()) == type.faceCount && type.faceCount > 0;
    if (type.lightmapped)
        CreateBufferForPip(type, records ? type.faceLightmaps.data() : nullptr);
    else
        CreateBufferForPipNoLMap(type);
}
