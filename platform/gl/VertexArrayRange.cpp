// Vertex array range: range memory from ordinary aligned memory, the range itself, and the
// validity rules the program can query. Client arrays are read at draw time, so the range
// only has to be remembered and checked.
#include <cstdint>
#include <cstdlib>

#include "platform/gl/EmulationState.h"

namespace {

bool ArrayStateValid(GLenum array, GLenum strideQuery, GLenum typeQuery) {
    if (!epoxy_glIsEnabled(array)) return true;
    GLint stride = 0, type = GL_FLOAT;
    epoxy_glGetIntegerv(strideQuery, &stride);
    if (typeQuery) epoxy_glGetIntegerv(typeQuery, &type);
    return stride < 256 && (type == GL_FLOAT || type == GL_SHORT || type == GL_UNSIGNED_BYTE);
}

// Memory must be of one kind: a range that touches one of our allocations lies inside it.
bool RangeMemoryOfOneKind(const char* begin, size_t size) {
    for (const RangeAllocation& a : Emu().range.allocations) {
        const char* end = begin + size;
        const char* aEnd = a.begin + a.size;
        bool overlaps = begin < aEnd && a.begin < end;
        if (overlaps) return begin >= a.begin && end <= aEnd;
    }
    return true;
}

} // namespace

bool VertexArrayRangeValid() {
    const EmulationState& e = Emu();
    if (!e.range.enabled || !e.range.pointer || e.range.length <= 0) return false;
    if (reinterpret_cast<uintptr_t>(e.range.pointer) % 32 != 0) return false;
    if (!RangeMemoryOfOneKind(static_cast<const char*>(e.range.pointer), size_t(e.range.length)))
        return false;
    if (!epoxy_glIsEnabled(GL_VERTEX_ARRAY) || epoxy_glIsEnabled(GL_EDGE_FLAG_ARRAY)) return false;
    bool ok = ArrayStateValid(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_TYPE) &&
              ArrayStateValid(GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_TYPE) &&
              ArrayStateValid(GL_COLOR_ARRAY, GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_TYPE) &&
              ArrayStateValid(GL_SECONDARY_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_STRIDE,
                              GL_SECONDARY_COLOR_ARRAY_TYPE) &&
              ArrayStateValid(GL_FOG_COORD_ARRAY, GL_FOG_COORD_ARRAY_STRIDE, GL_FOG_COORD_ARRAY_TYPE);
    GLint client = GL_TEXTURE0;
    epoxy_glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client);
    for (int unit = 0; unit < kShaderUnits && ok; ++unit) {
        epoxy_glClientActiveTexture(GL_TEXTURE0 + unit);
        ok = ArrayStateValid(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_STRIDE,
                             GL_TEXTURE_COORD_ARRAY_TYPE);
    }
    epoxy_glClientActiveTexture(client);
    return ok;
}

void* wglAllocateMemoryNV(GLsizei size, GLfloat, GLfloat, GLfloat priority) {
    if (!EmuVisible() || size <= 0 || !(priority >= 0.0f && priority <= 1.0f)) return nullptr;
    size_t rounded = (size_t(size) + 4095u) & ~size_t(4095u);
    void* block = aligned_alloc(4096, rounded);
    if (block) Emu().range.allocations.push_back({static_cast<const char*>(block), size_t(size)});
    return block;
}

void wglFreeMemoryNV(void* pointer) {
    if (!pointer) return;
    std::vector<RangeAllocation>& blocks = Emu().range.allocations;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].begin == pointer) {
            blocks.erase(blocks.begin() + long(i));
            free(pointer);
            return;
        }
    }
}

void GLAPIENTRY amberVertexArrayRangeNV(GLsizei length, const void* pointer) {
    EmulationState& e = Emu();
    if (!pointer || length <= 0) {
        e.range.pointer = nullptr;
        e.range.length = 0;
        return;
    }
    e.range.pointer = pointer;
    e.range.length = length;
}

// Client arrays are read at draw time, so there is nothing to flush.
void GLAPIENTRY amberFlushVertexArrayRangeNV() {}
