// Visibility sets of enterable objects: which object and leaf hold the viewer, rendering a
// leaf's set from sector-coded terrain colours, and the "pvs.pvs" files.
#include "world/Visibility.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "foundation/RunValues.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "platform/window/Window.h"
#include "render/GlErrors.h"
#include "render/OffscreenTarget.h"
#include "render/RenderState.h"
#include "render/StateBits.h"
#include "world/PvsFile.h"

namespace {

// Works out which terrain sectors can be seen from inside an enterable object and hands that bit
// set to the terrain pass. The per-frame lookup finds the octree leaf holding the viewer, records
// its object in s_vis, and returns the leaf's set, rendering it first if it is missing. Rendering
// draws the terrain in sector-code colours with the object's solid faces in black over it, reads
// the image back and turns pixels into bits. The octree reaches this code through hooks, and
// PrepareLeafVisibility takes type and position from s_vis, so both must be set before a tree
// walk.
constexpr int kViewSize = 128;
constexpr const char* kPvsFileName = "pvs.pvs";

// Shared by the lookup, the leaf renderer and the debug drawing. objectPosition has meaning only
// while type is set; a lookup that finds nothing leaves the old position in place.
struct VisibilityState {
    const CStaticObject* object = nullptr; // the current visibility object
    StaticObjectType* type = nullptr;
    Vector3 objectPosition{0, 0, 0};
    bool inside = false;
    const OctreeLeaf* loggedLeaf = nullptr; // the leaf of the last "inside" log line
};
VisibilityState s_vis;

std::string PvsPath(const StaticObjectType& type) {
    return std::string(type.visibilityDir) + "\\" + kPvsFileName;
}

// The corners of the faces that block the view: neither blended nor alpha-tested, raised by lift.
const std::vector<Vector3>& Occluders(StaticObjectType& type) {
    // Built on first use and kept in the type. A mesh with no qualifying face leaves the list
    // empty, so it is scanned again on each call.
    if (!type.visibilityOccluders.empty()) return type.visibilityOccluders;
    const CIndexedMesh& mesh = type.mesh;
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        const int slot = mesh.faces[size_t(f)].material;
        if (slot < 0 || slot >= kMeshMaterialSlots) continue;
        const MeshMaterial& m = mesh.materials[slot];
        if (m.blended || m.alphaTested) continue;
        for (int c = 0; c < 3; ++c) {
            const MeshCorner k = mesh.FaceCorner(f, c);
            type.visibilityOccluders.push_back({k.x, k.y, k.z + type.lift});
        }
    }
    return type.visibilityOccluders;
}

// One 128 x 128 view from `eye` (object space) along `heading`, read back into the set.
void RenderSectorView(StaticObjectType& type, const Vector3& objectPosition, const Vector3& eye,
                      float heading, unsigned char* set) {
    ResetRenderState();
    // White reads back as 15,15,15, which AddSectorsFromImage takes as background. As a code it
    // would be 4095 - 16 = 4079, far outside the sector range, so no sector colour collides with
    // it.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // From the object's own space: the terrain pass finds the eye in the modelview.
    View view = MakePerspectiveView(eye.x, eye.y, eye.z, heading, 0.0f, 0.0f, 90.0, 1.0, 0.2, 512.0,
                                    kViewSize, kViewSize);
    view.terrainPass = TerrainView::Visibility;
    LoadView(view);
    // The eye is in object space but the terrain is in world space, so the terrain is shifted by
    // minus the object's position. Only view.modelview changes here; the matrix LoadView set stays
    // unshifted for the occluders.
    MatrixTranslate(view.modelview, -objectPosition.x, -objectPosition.y, -objectPosition.z);
    glPushMatrix();
    LoadViewModelview(view);
    CTerrainDLL::RenderForPVS(view);
    // Back to the unshifted object-space matrix, which the occluder corners need.
    glPopMatrix();

    const std::vector<Vector3>& occluders = Occluders(type);
    if (!occluders.empty()) {
        ResetRenderState();
        ApplyState(0, kStateTexture0);
        // Wire-frame mode would leave gaps in the black faces and let hidden sectors through, so
        // filling is forced here and the switch's mode is put back afterwards.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor3f(0, 0, 0);
        // Drawn from our own client array; the vertex array the pipeline aimed is put back.
        GLint size = 0, type = 0, stride = 0, buffer = 0;
        GLvoid* pointer = nullptr;
        // Inside this block type is the array's GL component type and hides the parameter of the
        // same name.
        glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
        glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
        glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        // With no buffer bound, glVertexPointer takes occluders.data() as a memory address and not
        // as an offset into a buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Vector3), occluders.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(occluders.size()));
        // The buffer is bound before the pointer is restored, because glVertexPointer ties the
        // array to whatever buffer is bound at the time of the call.
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
        glVertexPointer(size, GLenum(type), stride, pointer);
        glPolygonMode(GL_FRONT_AND_BACK, GLenum(g_switches.polygonMode));
    }

    unsigned char pixels[kViewSize * kViewSize * 3];
    // Rows must follow each other without padding, since AddSectorsFromImage steps 3 bytes per
    // pixel straight across row ends.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kViewSize, kViewSize, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    AddSectorsFromImage(pixels, kViewSize, kViewSize, set);
}

void DrawLeafBox(const BoundingBox& box, bool hasSet) {
    if (hasSet)
        glColor3f(0, 1, 0);
    else
        glColor3f(1, 0, 0);
    for (float z : {box.minZ, box.maxZ}) {
        glBegin(GL_LINE_LOOP);
        glVertex3f(box.minX, box.minY, z);
        glVertex3f(box.maxX, box.minY, z);
        glVertex3f(box.maxX, box.maxY, z);
        glVertex3f(box.minX, box.maxY, z);
        glEnd();
    }
    glBegin(GL_LINES);
    // Bit 0 of c picks the x side and bit 1 the y side, so c = 2 is the upright at minX, maxY.
    // With the two loops above this completes the box's twelve edges.
    for (int c = 0; c < 4; ++c) {
        const float x = c & 1 ? box.maxX : box.minX, y = c & 2 ? box.maxY : box.minY;
        glVertex3f(x, y, box.minZ);
        glVertex3f(x, y, box.maxZ);
    }
    glEnd();
}

void InstallOctreeHooks() {
    SetOctreeRenderHooks(
        {DrawLeafBox, PrepareLeafVisibility, VisibilityAbortRequested, ReportVisibilityAbort});
}

// Eight sectors per byte, lowest bit first: k = 37 sets bit 5 of byte 4. The range test lets
// callers pass neighbours that fall off either end, such as -33 for sector 0.
void SetSector(unsigned char* set, int k) {
    if (k >= 0 && k < kVisibilitySectors)
        set[k >> 3] = static_cast<unsigned char>(set[k >> 3] | (1 << (k & 7)));
}

int SectorCount(const unsigned char* set) {
    int n = 0;
    for (int i = 0; set && i < kVisibilitySetBytes; ++i) n += __builtin_popcount(set[i]);
    return n;
}

// One log line whenever the viewer enters another leaf or leaves the objects.
void LogLeafChange(const StaticObjectType* type, const OctreeLeaf* leaf, const unsigned char* set) {
    // Leaves are compared by address, and null stands for outdoors, so starting outdoors logs
    // nothing. The leaf belongs to the type's tree, so passing between two instances in the same
    // leaf is not logged either.
    if (leaf == s_vis.loggedLeaf) return;
    s_vis.loggedLeaf = leaf;
    if (!leaf) {
        LogPrintf("Viewer outdoors");
    } else if (set) {
        LogPrintf("Viewer inside %s, leaf %d: %d of 1024 sectors drawn", type->modelName, leaf->id,
                  SectorCount(set));
    } else {
        LogPrintf("Viewer inside %s, leaf %d: every sector drawn", type->modelName, leaf->id);
    }
}

} // namespace

void SectorCodeColour(int sector, unsigned char rgb[3]) {
    // Four bits of the code go in the high half of each channel. The offset of 16 keeps green or
    // blue non-zero, so no sector looks like the black occluders: sector 0 becomes (0, 16, 0), and
    // sector 37 gives 53 = 3 * 16 + 5, hence (80, 48, 0).
    const int v = sector + 16;
    rgb[0] = static_cast<unsigned char>((v & 15) << 4);
    rgb[1] = static_cast<unsigned char>(((v >> 4) & 15) << 4);
    rgb[2] = static_cast<unsigned char>(((v >> 8) & 15) << 4);
}

bool AddSectorsFromImage(const unsigned char* rgb, int width, int height, unsigned char* set) {
    for (int i = 0; i < width * height; ++i) {
        const unsigned char* p = rgb + 3 * i;
        const int r = p[0] >> 4, g = p[1] >> 4, b = p[2] >> 4;
        if (r == 15 && g == 15 && b == 15) continue;       // background
        if (p[0] < 16 && p[1] < 16 && p[2] < 16) continue; // the object itself
        // Undoes SectorCodeColour: (80, 48, 0) has r = 5, g = 3, b = 0, giving 48 + 5 - 16 = 37.
        // The low four bits of each channel are ignored, so small colour deviations upwards do no
        // harm.
        const int k = b * 256 + g * 16 + r - 16;
        if (k < 0 || k >= kVisibilitySectors) {
            ConsolePrintf("  error: index=%d(%d,%d,%d)", k, r, g, b);
            // Bits set by earlier pixels stay in the set.
            return false;
        }
        // Sectors lie 32 to a row, so +-1 are the neighbours in the row and +-31, +-32, +-33 those
        // in the rows beside it.
        for (int d : {0, -1, 1, -32, 32, -31, 31, -33, 33}) SetSector(set, k + d);
    }
    return true;
}

void CreateLeafPVS(StaticObjectType& type, OctreeLeaf& leaf, const Vector3& objectPosition) {
    // A new set starts zeroed. An existing one is kept and the views only add bits to it; for a
    // fresh result the caller must drop it first, as PrepareLeafVisibility does.
    if (!leaf.visibility) leaf.visibility = std::make_unique<unsigned char[]>(kVisibilitySetBytes);
    DrainGLErrors("CreateLeafPVS1");

    const BoundingBox& b = leaf.box;
    const Vector3 centre = BoxCenter(b);
    // Samples stay 5% short of the leaf's faces: a leaf 10 wide is sampled at -4.75, 0 and 4.75
    // from its centre.
    const float half[3] = {0.95f * (b.maxX - b.minX) * 0.5f, 0.95f * (b.maxY - b.minY) * 0.5f,
                           0.95f * (b.maxZ - b.minZ) * 0.5f};
    // An axis without extent has no samples, so a flat leaf renders nothing.
    std::vector<float> offsets[3];
    for (int a = 0; a < 3; ++a)
        if (half[a] != 0) offsets[a] = {-half[a], 0.0f, half[a]};
    // Views of their own: a window smaller than a view must not cut it off.
    std::optional<OffscreenTarget> target(std::in_place, kViewSize, kViewSize);
    // Four headings a quarter turn apart (45, 225, 135, 315) at up to 27 points make 108 views,
    // whose sectors are united in the one set.
    for (float heading : {0.0f, 180.0f, 90.0f, 270.0f})
        for (float ox : offsets[0])
            for (float oy : offsets[1])
                for (float oz : offsets[2])
                    RenderSectorView(type, objectPosition, centre + Vector3{ox, oy, oz}, heading + 45.0f,
                                     leaf.visibility.get());

    // Destroyed here and not at the end of the scope, so that the render state and window viewport
    // below are set after the target is gone.
    target.reset();
    DrainGLErrors("CreateLeafPVS2");
    ResetRenderState();
    glViewport(0, 0, g_windowWidth, g_windowHeight);
}

const unsigned char* PrepareLeafVisibility(OctreeLeaf& leaf) {
    if (g_switches.bRecalcThisPVS) leaf.visibility.reset();
    if (!leaf.visibility) {
        ConsolePrintf("  Generating vis data for sector %d", leaf.id);
        RefreshLoadingScreen(nullptr);
        // Without a current type nothing can be rendered, and the function returns null.
        if (s_vis.type) CreateLeafPVS(*s_vis.type, leaf, s_vis.objectPosition);
        g_switches.precPVS = true;
    }
    // Cleared after one leaf; left set, it would make each later call throw its set away and
    // render it again.
    g_switches.bRecalcThisPVS = 0;
    return leaf.visibility.get();
}

bool VisibilityAbortRequested() {
    return WinIsKeyDown(VK_ESCAPE);
}

void ReportVisibilityAbort() {
    ConsolePrintf("  escape pressed, aborting");
    RefreshLoadingScreen(nullptr);
}

void PrepareTypeVisibility(StaticObjectType& type, const Vector3& objectPosition) {
    if (!type.octree || !type.octree->root) return;
    // The tree walk calls PrepareLeafVisibility, which reads s_vis, so this type stands in as the
    // current one and the viewer's own state is put back at the end.
    const VisibilityState saved = s_vis;
    s_vis.type = &type;
    s_vis.objectPosition = objectPosition;
    ConsolePrintf("  Preparing PVS data . . .");
    InstallOctreeHooks();
    g_prepareVisibility = 1;
    type.octree->root->PrepareVisibility();
    s_vis = saved;
}

const unsigned char* FindIndoorVisibility(float x, float y, float z) {
    // loggedLeaf is deliberately not reset here, since LogLeafChange compares against the previous
    // lookup's leaf.
    s_vis.object = nullptr;
    s_vis.type = nullptr;
    s_vis.inside = false;
    list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly();
    for (int i = 0; objects && i < objects->Count(); ++i) {
        const CStaticObject* o = (*objects)[i];
        StaticObjectType* type = GetStaticObjectType(*o);
        if (!type || !type->octree || !type->octree->root || !type->lightmapped) continue;
        const Vector3 position{float(o->x), float(o->y), o->z};
        // Leaf boxes are in object space, so the viewer is made relative to the instance: x = 105
        // with the object at 100 is tested as 5. The first object with a matching leaf wins.
        OctreeLeaf* leaf = type->octree->root->FindLeaf(x - position.x, y - position.y, z - position.z);
        if (!leaf) continue;
        s_vis.object = o;
        s_vis.type = type;
        s_vis.objectPosition = position;
        s_vis.inside = true;
        // s_vis must be filled in before this call, as a missing set is rendered at once from its
        // type and position. A null set means no restriction, while inside still reports the
        // viewer indoors.
        const unsigned char* set = type->cave || !g_run.usePVS ? nullptr : PrepareLeafVisibility(*leaf);
        LogLeafChange(type, leaf, set);
        return set;
    }
    LogLeafChange(nullptr, nullptr, nullptr);
    return nullptr;
}

bool IsViewerInsideObject() {
    return s_vis.inside;
}

void DrawOctreeBounds(const StaticObjectType& type) {
    if (!type.octree || !type.octree->root) return;
    InstallOctreeHooks();
    // Saves the enable flags and the current colour, which DrawLeafBox changes for each box.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    type.octree->root->DrawBounds();
    glPopAttrib();
}

void DrawIndoorObjectBounds() {
    if (!s_vis.type || !IsDeveloperMode() || !IsWireframe()) return;
    glPushMatrix();
    // The boxes are in object space, so they are moved to the instance found by the last lookup.
    glTranslatef(s_vis.objectPosition.x, s_vis.objectPosition.y, s_vis.objectPosition.z);
    DrawOctreeBounds(*s_vis.type);
    glPopMatrix();
}

IndoorView FindIndoorView(float x, float y, float z) {
    IndoorView view;
    // The lookup must come first because it updates s_vis.inside. The two results can differ: in a
    // cave visibility is null while indoors is true.
    view.visibility = FindIndoorVisibility(x, y, z);
    view.indoors = s_vis.inside;
    return view;
}

bool SaveTypeVisibility(const StaticObjectType& type) {
    if (!type.octree) return false;
    const std::vector<uint8_t> bytes = EncodeVisibilityFile(*type.octree);
    FsCreateDirectories(type.visibilityDir);
    if (!FsReplaceFile(PvsPath(type).c_str(), bytes.data(), bytes.size())) {
        ConsolePrintf("  SavePVS: file error");
        return false;
    }
    return true;
}

bool LoadTypeVisibility(StaticObjectType& type) {
    if (!type.octree) return false;
    const std::string path = PvsPath(type);
    // The records and one byte more: enough to tell a file that goes on past them.
    const size_t expected = size_t(type.octree->leafCount) * kPvsRecordBytes;
    std::vector<unsigned char> bytes(expected + 1);
    FILE* f = FsOpen(path.c_str(), "rb");
    if (!f) return false;
    // Shrinks the buffer to what was really read: fewer than expected bytes means a short file,
    // expected + 1 means data after the last record.
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    const PvsReadReport report = ParseVisibilityFile(bytes.data(), bytes.size(), *type.octree);
    if (report.shortFile) {
        // The sets are rendered again when the viewer enters their leaves.
        ConsolePrintf("  LoadPVS error: feof(f)");
        return false;
    }
    if (report.mismatchedIds) ConsolePrintf("  LoadPVS error: leaf_id != readed_id");
    if (report.trailingBytes) ConsolePrintf("  LoadPVS error: end of file not reached");
    if (!report.mismatchedIds && !report.trailingBytes) ConsolePrintf("  Loaded %s", path.c_str());
    // Mismatched ids and trailing bytes still count as loaded; just the message differs.
    return true;
}
