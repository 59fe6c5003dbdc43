// The octree operations that draw or render: bounds for debugging and the visibility pass.
#include "platform/gl/Gl.h"
#include "world/Octree.h"
#include "world/Visibility.h"

// Draws leaf boxes for debugging and runs the visibility pass, both by recursing through the
// branches down to the leaves. The pass shares this one flag across all levels: clearing it ends
// the remaining loops.
unsigned char g_prepareVisibility = 1;

void OctreeBranch::DrawBounds() {
    for (auto& child : children)
        if (child) child->DrawBounds();
}

void OctreeBranch::PrepareVisibility() {
    for (auto& child : children) {
        // Tested before each child, so an abort noticed deep in the tree also stops the branches
        // above it.
        if (!g_prepareVisibility) return;
        if (!child) continue;
        child->PrepareVisibility();
        if (VisibilityAbortRequested()) {
            ReportVisibilityAbort();
            g_prepareVisibility = 0;
        }
    }
}

void OctreeLeaf::DrawBounds() {
    if (visibility)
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
    // Bits of c pick the corner: c = 1 gives maxX, minY.
    for (int c = 0; c < 4; ++c) {
        const float x = c & 1 ? box.maxX : box.minX, y = c & 2 ? box.maxY : box.minY;
        glVertex3f(x, y, box.minZ);
        glVertex3f(x, y, box.maxZ);
    }
    glEnd();
}

void OctreeLeaf::PrepareVisibility() {
    PrepareLeafVisibility(*this);
}
