// CIndexedMesh: merging a geometry file into one mesh, and the mesh operations after loading.
#include "world/IndexedMesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "world/QgfFormat.h"

namespace {

// The name cut after its last separator (empty without one).
std::string DirectoryOf(const char* name) {
    const char* slash = strrchr(name, '\\');
    const char* other = strrchr(name, '/');
    // Both separators count and the later one wins. Without a backslash `other` is taken even when
    // it is null, which the next line turns into an empty directory.
    if (!slash || (other && other > slash)) slash = other;
    return slash ? std::string(name, size_t(slash - name + 1)) : std::string();
}

// Taking the array by reference keeps its size known to sizeof; snprintf cuts longer text and
// still writes the terminator.
void CopyPath(char (&out)[kMeshTexturePathBytes], const std::string& text) {
    snprintf(out, sizeof out, "%s", text.c_str());
}

} // namespace

CIndexedMesh::CIndexedMesh() {
    memset(materials, 0, sizeof materials);
}

// Bounds go back to zero as well, and LoadQGF does not compute them, so Bounds has to run before
// Normalise can centre or scale a loaded mesh.
void CIndexedMesh::Clear() {
    hasTexCoords = 0;
    memset(bounds, 0, sizeof bounds);
    memset(materials, 0, sizeof materials);
    materialCount = 0;
    faces.clear();
    positions.clear();
    texCoords.clear();
    normals.clear();
    lights.Clear();
}

bool CIndexedMesh::LoadQGF(const char* name, bool verbose) {
    if (verbose) {
        ConsolePrintf("Loading %s", name);
        RefreshLoadingScreen(nullptr);
    }
    Clear();
    OrbStaticModel model;
    // The mesh has already been cleared here, so a failed read leaves it empty, without even the
    // sun light that is added at the end.
    if (!model.Read(WithExtension(name, ".qgf").c_str())) return false;
    const std::string directory = DirectoryOf(name);

    bool nonStandard = false;
    materialCount = std::min(int(model.materials.size()), kMeshMaterialSlots);
    for (int i = 0; i < materialCount; ++i) {
        const QgfMaterial& record = model.materials[size_t(i)];
        MeshMaterial& m = materials[i];
        m.frameRate = 0.1f;
        // The slot is skipped but still counted, with an empty path, so the material numbers
        // stored in the faces keep pointing at the right slots.
        if (!record.IsStandard()) {
            nonStandard = true;
            continue;
        }
        const std::string texture = record.TextureName();
        if (texture.empty()) continue;
        // Directory and file name may take 127 characters together, leaving one for the
        // terminator: 100 + 27 fits, 100 + 28 is refused. The path then stays empty instead of
        // being cut.
        if (directory.size() + texture.size() > size_t(kMeshTexturePathBytes - 1)) {
            ConsolePrintf("LoadQGF: texture path len error");
            continue;
        }
        CopyPath(m.texturePath, directory + texture);
        m.opaque = record.Opacity() == 1.0f;
    }
    if (nonStandard) LogPrintf("Warning: non std materials found");

    bool first = true;
    for (const QgfGeometry& g : model.geometries) {
        // Face indices in the file count from the start of their own geometry. The bases are taken
        // before this geometry is appended, so after a first geometry of 8 vertices, vertex 2 of
        // the second becomes 10.
        const int positionBase = PositionCount(), texBase = TexCoordCount();
        for (const QgfTexCoord& t : g.texCoords) texCoords.push_back({t.u, t.v});
        for (const QgfVertex& v : g.vertices) {
            positions.push_back({v.x, v.y, v.z});
            normals.push_back({v.nx, v.ny, v.nz});
        }
        for (size_t f = 0; f < g.faces.size(); ++f) {
            const QgfFace& in = g.faces[f];
            MeshFace out{};
            for (int k = 0; k < 3; ++k) {
                out.position[k] = out.normal[k] = in.v[k] + positionBase;
                // Without separate texture faces the vertex index doubles as the texture
                // coordinate index.
                out.texCoord[k] = (g.texFaces.empty() ? in.v[k] : g.texFaces[f].t[k]) + texBase;
            }
            out.material = in.material;
            out.firstGeometry = first ? 1 : 0;
            faces.push_back(out);
        }
        first = false;
    }
    hasTexCoords = TexCoordCount() > 0;
    if (verbose) {
        LogPrintf("  %d faces", FaceCount());
        LogAppendf(", %d verts", PositionCount());
        LogAppendf(", %d tex coords", TexCoordCount());
        LogAppendf(", %d geoms", int(model.geometries.size()));
        LogAppendf(", %d mats", int(model.materials.size()));
    }

    for (const QgfLight& in : model.lights) {
        MeshLight light{};
        light.x = in.X(), light.y = in.Y(), light.z = in.Z();
        light.outerRange = 0.75f * in.OuterRange();
        // The inner range is held to at most half of the reduced outer range, which leaves a band
        // for the light to fade in. Outer 20 and inner 18 give 15 and min(13.5, 7.5) = 7.5.
        light.innerRange = std::min(0.75f * in.InnerRange(), 0.375f * in.OuterRange());
        light.r = in.Red() / 255.0f, light.g = in.Green() / 255.0f, light.b = in.Blue() / 255.0f;
        lights.Add(light);
    }
    if (verbose && lights.Count() > 0) ConsolePrintf("  %d light sources (in)", lights.Count());
    // The sun must be added after the file's lights: the lightmap baker drops the last light for
    // underground triangles. Its ranges stay 0, and an outer range of 0 is how the baker
    // recognises it.
    MeshLight sun{};
    sun.x = kMeshSunLightPosition.x, sun.y = kMeshSunLightPosition.y, sun.z = kMeshSunLightPosition.z;
    sun.r = sun.g = sun.b = 1.0f;
    lights.Add(sun);

    // With no materials in the file the faces' numbers refer to nothing, so they are all pointed
    // at one placeholder slot.
    if (model.materials.empty()) {
        for (MeshFace& f : faces) f.material = 0;
        CopyPath(materials[0].texturePath, "none");
        materials[0].frameRate = 0.1f;
        materialCount = 1;
    }
    return true;
}

void CIndexedMesh::Bounds() {
    // An early return keeps the bounds from before the call.
    if (faces.empty() || positions.empty()) return;
    // Starting from the first position rather than from zero keeps the origin out of the box of a
    // mesh that lies away from it.
    float b[6] = {positions[0].x, positions[0].x, positions[0].y,
                  positions[0].y, positions[0].z, positions[0].z};
    for (const Vector3& p : positions) {
        b[0] = std::min(b[0], p.x), b[1] = std::max(b[1], p.x);
        b[2] = std::min(b[2], p.y), b[3] = std::max(b[3], p.y);
        b[4] = std::min(b[4], p.z), b[5] = std::max(b[5], p.z);
    }
    memcpy(bounds, b, sizeof bounds);
}

// Reads the stored bounds and does not update them, so Bounds must run before, and again
// afterwards if the new box is needed. With bounds 0..10, 0..4, 0..2 and scale 1 the factor is
// 0.1, and corner (10, 4, 2) moves to (0.5, 0.2, 0.1) plus the offset.
void CIndexedMesh::Normalise(float scale, float offsetX, float offsetY, float offsetZ) {
    const Vector3 centre{(bounds[0] + bounds[1]) * 0.5f, (bounds[2] + bounds[3]) * 0.5f,
                         (bounds[4] + bounds[5]) * 0.5f};
    const float extent = std::max({bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]});
    // A mesh without extent (a point, or nothing) is only moved.
    const float factor = extent > 0 ? scale / extent : 1.0f;
    const Vector3 offset{offsetX, offsetY, offsetZ};
    for (Vector3& p : positions) p = (p - centre) * factor + offset;
    // The sun goes through this loop too; its outer range of 0 stays 0 under any factor, so it can
    // still be told apart.
    for (int i = 0; i < lights.Count(); ++i) {
        MeshLight& l = lights[i];
        const Vector3 p = (Vector3{l.x, l.y, l.z} - centre) * factor + offset;
        l.x = p.x, l.y = p.y, l.z = p.z;
        l.outerRange *= factor;
        l.innerRange *= factor;
    }
}

MeshCorner CIndexedMesh::FaceCorner(int face, int corner) const {
    const MeshFace& f = faces[size_t(face)];
    const Vector3& p = positions[size_t(f.position[corner])];
    MeshCorner c{p.x, p.y, p.z, 0.0f, 0.0f, f.material};
    // A geometry without texture coordinates may index past the merged array.
    const int t = f.texCoord[corner];
    if (hasTexCoords && t >= 0 && t < TexCoordCount())
        c.u = texCoords[size_t(t)].u, c.v = texCoords[size_t(t)].v;
    return c;
}

bool CIndexedMesh::IsFaceNotDegenerate(int face) const {
    const MeshFace& f = faces[size_t(face)];
    const Vector3 &a = positions[size_t(f.position[0])], &b = positions[size_t(f.position[1])],
                  &c = positions[size_t(f.position[2])];
    // Only distances are tested, so three well separated corners on one line pass.
    return Distance(a, b) >= kDegenerateCornerDistance && Distance(b, c) >= kDegenerateCornerDistance &&
           Distance(a, c) >= kDegenerateCornerDistance;
}

void CIndexedMesh::RemoveDegenerateFaces() {
    // Compacts in place: `kept` never runs ahead of `i`, so no face is overwritten before it has
    // been read. Face numbers change, while positions and the other arrays stay as they are.
    size_t kept = 0;
    for (size_t i = 0; i < faces.size(); ++i)
        if (IsFaceNotDegenerate(int(i))) faces[kept++] = faces[i];
    faces.resize(kept);
}

Vector3 CIndexedMesh::FacePlaneNormal(int face) const {
    const MeshFace& f = faces[size_t(face)];
    const Vector3 &a = positions[size_t(f.position[0])], &b = positions[size_t(f.position[1])],
                  &c = positions[size_t(f.position[2])];
    // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping two corners flips the normal.
    Vector3 n = Cross(a - b, b - c);
    Normalize(n);
    return n;
}

bool FindAnimationSpeed(const char* iniText, const char* texturePath, float* frameRate) {
    const char* line = iniText;
    while (line && *line) {
        const char* end = strchr(line, '\n');
        const size_t length = end ? size_t(end - line) : strlen(line);
        char buffer[512];
        // Each line is copied out first because sscanf skips newlines as white space and could
        // otherwise match across two lines. Lines are cut at 511 characters.
        snprintf(buffer, sizeof buffer, "%.*s", int(std::min(length, sizeof buffer - 1)), line);
        char name[256];
        float fps = 0;
        // The name may occur anywhere in the path, case included, and the first matching line
        // wins, so a short name listed early hides longer ones that contain it. "fire fps= 15"
        // gives 0.5 for a path containing "fire".
        if (sscanf(buffer, " %255s fps= %f", name, &fps) == 2 && strstr(texturePath, name)) {
            *frameRate = fps * 0.033333335f;
            return true;
        }
        line = end ? end + 1 : nullptr;
    }
    return false;
}
