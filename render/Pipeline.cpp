// The vertex pipeline buffer.
#include "render/Pipeline.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Fatal.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/RenderState.h"

// Hands out vertex memory from one large buffer and points the fixed-function client arrays at it.
// Reservations move used_ forward and no method here moves it back; GetPointer builds its reusable
// blocks on those same reservations, and ReleasePointer only marks them free for a later
// GetPointer. The array methods share baseVertex_ and unitSet_, and AimArrays expects client unit
// 0 to be active on entry. A current GL context and filled-in GLCaps are needed when the pipeline
// is created, and the context again when it is destroyed.
Orb_Pipeline* g_pipeline = nullptr;

namespace {
constexpr int kStride = int(sizeof(PipelineVertex));
// Largest capacity whose byte size stays well inside a 32-bit size (the range length is one).
constexpr int kMaxCapacity = 0x7fffffff / kStride - 64;
constexpr double kBytesToMB = 1.0 / 1048576.0;

// Goes through char so that the offset counts bytes: adding 24 to the vertex pointer itself would
// step 24 * 52 = 1248 bytes.
const char* Offset(const PipelineVertex* base, size_t bytes) {
    return reinterpret_cast<const char*>(base) + bytes;
}
} // namespace

Orb_Pipeline::Orb_Pipeline() {
    float setting = GetIniValue("pip_buff_size", "engine.ini", 128000.0f);
    // A capacity outside 1..kMaxCapacity would make the buffer arithmetic overflow.
    capacity_ = setting < 1.0f ? 1 : (setting > float(kMaxCapacity) ? kMaxCapacity : int(setting));
    used_ = 0;

    if (GLCaps.vertexArrayRange) {
        bool video = GetIniValue("pip_allow_VAR", "engine.ini", 1.0f) == 1.0f;
        // The factor is 52 / 1048576, megabytes per vertex: 128000 vertices print as 6.35 MB (128
        // kv).
        ConsolePrintf("Allocating %.2f MB (%d kv) in %s memory . . . ", capacity_ * 0.000049591064,
                      capacity_ / 1000, video ? "Video" : "AGP");
        void* block =
            wglAllocateMemoryNV(GLsizei((capacity_ + 1) * kStride), 0.0f, 0.0f, video ? 1.0f : 0.5f);
        if (!block) {
            ConsolePrintf("Error: Orb_Pipeline: wglAllocateMemoryNV error");
            ConsolePrintf("  NV_vertex_array_range extension disabled");
            GLCaps.vertexArrayRange = false;
        } else {
            buffer_ = static_cast<PipelineVertex*>(block);
            if (reinterpret_cast<uintptr_t>(block) % 32 != 0)
                ConsolePrintf("Warning: AGPbuf not 32bit alligned");
            // Touches both ends of the block; capacity_ is at least 1, so the last index is valid
            // even for the smallest buffer.
            buffer_[0].x = 0.0f;
            buffer_[capacity_ - 1].x = 0.0f;
            ConsoleAppendf("OK");
            glVertexArrayRangeNV(GLsizei(capacity_ * kStride), buffer_);
            glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
            // The arrays are aimed before the validity query because GL judges the range together
            // with the current array pointers and strides.
            SetPointers();
            GLboolean valid = GL_FALSE;
            glGetBooleanv(GL_VERTEX_ARRAY_RANGE_VALID_NV, &valid);
            rangeValid_ = valid == GL_TRUE;
            if (rangeValid_) return;
            ConsolePrintf("Error: Orb_Pipeline: NV_vertex_array_range has invalid state");
            ConsolePrintf("  NV_vertex_array_range extension disabled");
            GLCaps.vertexArrayRange = false;
            // The buffer moves to ordinary memory: give the fast block back.
            glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
            // GL lets go of the range before its memory is freed. The array pointers still refer
            // to the old block until AllocateOrdinary calls SetPointers again.
            glVertexArrayRangeNV(0, nullptr);
            wglFreeMemoryNV(block);
            buffer_ = nullptr;
        }
    }
    AllocateOrdinary();
}

void Orb_Pipeline::AllocateOrdinary() {
    ConsolePrintf("Allocating %.2f MB (%d kv) in main memory . . . ", capacity_ * 0.000049591064,
                  capacity_ / 1000);
    // Aligning uses up 1 to 32 of the 64 spare bytes: a block at 0x1000 or at 0x1008 gives a
    // buffer at 0x1020. rawBlock_ keeps the unaligned address, the one free() must get.
    rawBlock_ = malloc(size_t(capacity_) * kStride + 64);
    if (!rawBlock_) {
        ConsoleAppendf("  no memory error");
        FatalError(kExitOutOfMemory, "no memory for the vertex buffer (%d vertices)", capacity_);
    }
    // The next multiple of 32 strictly above the block's address.
    uintptr_t address = (reinterpret_cast<uintptr_t>(rawBlock_) + 32) & ~uintptr_t(31);
    buffer_ = reinterpret_cast<PipelineVertex*>(address);
    ConsoleAppendf("OK");
    SetPointers();
}

Orb_Pipeline::~Orb_Pipeline() {
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glDisableClientState(GL_VERTEX_ARRAY);
    // rawBlock_ tells the two kinds of memory apart: it is set only for ordinary memory, while
    // range memory is freed through buffer_, which is the very address the driver returned.
    if (rawBlock_) {
        free(rawBlock_);
    } else if (buffer_) {
        glVertexArrayRangeNV(0, nullptr);
        wglFreeMemoryNV(buffer_);
    }
    for (int i = 0; i < outside_.count; ++i) free(outside_[i]);
    buffer_ = nullptr;
    rawBlock_ = nullptr;
}

int Orb_Pipeline::AllocVertices(int n) {
    int first = used_;
    AMBER_ASSERT(n >= 0, "a vertex block has a size of zero or more");
    // The sum is taken in 64 bits so a huge n cannot wrap past the check. Filling the buffer
    // exactly to capacity_ is allowed.
    if (int64_t(used_) + n > capacity_) {
        ConsolePrintf("Error: AGP buffer owerflow!!!");
        FatalError(kExitOutOfMemory, "the vertex buffer is full (%d of %d vertices asked for)", n,
                   capacity_ - used_);
    }
    used_ += n;
    return first;
}

PipelineVertex* Orb_Pipeline::VertexAt(int i) {
    // One past the last vertex is a valid end address; anything else outside is refused.
    if (i < 0 || i > capacity_) return nullptr;
    return buffer_ + i;
}

// The end must stay below the capacity: with 100 vertices, 10 copied to 89 pass and 10 copied to
// 90 are refused. A refusal only prints a line, so the caller gets no result to test. The source
// must not overlap the target, as memcpy is used.
void Orb_Pipeline::UpdateAGPBufferEx(const PipelineVertex* source, int n, int first) {
    if (!source || n < 0 || first < 0 || int64_t(n) + first >= capacity_) {
        ConsolePrintf("UpdateAGPBufferEx error: buffer overflow");
        return;
    }
    memcpy(buffer_ + first, source, size_t(n) * kStride);
}

void* Orb_Pipeline::GetPointer(int size) {
    if (size < 0) {
        ConsolePrintf("Error: Orb_Pipeline::GetPointer: negative size %d", size);
        return nullptr;
    }
    int best = -1;
    int bestSize = 10000000;
    for (int i = 0; i < blocks_.count; ++i) {
        const Block& b = blocks_[i];
        // Takes the smallest released block that is large enough, the earliest one on a tie: with
        // 500 and 300 bytes free, a request for 200 gets the 300. The block is reused whole and
        // keeps its recorded size.
        if (!b.inUse && b.size >= size && b.size < bestSize) {
            best = i;
            bestSize = b.size;
        }
    }
    if (best >= 0) {
        blocks_[best].inUse = 1;
        return blocks_[best].address;
    }

    void* address = nullptr;
    // The strict comparison guarantees that the rounded-up vertex count fits, so AllocVertices
    // cannot end the program from here. With 3 vertices (156 bytes) left, 155 bytes take 155 / 52
    // + 1 = 3 vertices, while 156 would take 4 and go to ordinary memory.
    if (int64_t(size) + int64_t(used_) * kStride < int64_t(capacity_) * kStride) {
        address = VertexAt(AllocVertices(size / kStride + 1));
    } else {
        address = malloc(size_t(size) > 0 ? size_t(size) : 1);
        if (!address) {
            ConsolePrintf("Error: Orb_Pipeline::GetPointer: no memory");
            return nullptr;
        }
        // Kept in a second list because the destructor must free these one by one, whereas blocks
        // inside the buffer go with it.
        outside_.Add(address);
        ConsolePrintf("Error: pip buffer overflow");
        ConsolePrintf("  Please close app and increase pip_buffer_size value in ini file, sorry :)");
        // While the range is enabled, array data has to lie inside it, and this block does not.
        glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    }
    blocks_.Add(Block{address, size, 1});
    return address;
}

// Finds the block by its start address, so an address inside a block is unknown. The contents stay
// untouched, and releasing a block twice also returns true.
bool Orb_Pipeline::ReleasePointer(void* address) {
    for (int i = 0; i < blocks_.count; ++i) {
        if (blocks_[i].address == address) {
            blocks_[i].inUse = 0;
            return true;
        }
    }
    ConsolePrintf("Error: Orb_Pipeline::ReleasePointer: pointer not found");
    return false;
}

// Re-aims the pointers without enabling or disabling an array, and undoes swapped texture sets.
// The first glTexCoordPointer applies to whichever client unit is active, which is why unit 0 must
// be current on entry.
void Orb_Pipeline::AimArrays() {
    const PipelineVertex* base = buffer_ + baseVertex_;
    unitSet_[0] = 0;
    unitSet_[1] = 1;
    glVertexPointer(3, GL_FLOAT, kStride, Offset(base, 0));
    glColorPointer(3, GL_FLOAT, kStride, Offset(base, 40));
    glNormalPointer(GL_FLOAT, kStride, Offset(base, 12));
    glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 24));
    SetClientTextureUnit(1);
    glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 32));
    SetClientTextureUnit(0);
}

// Full setup for pre-lit drawing: unlike AimArrays it also sets the enables, with position, colour
// and unit 0 coordinates on, normals and the other units' coordinates off. Units 2 and 3 are
// selected only if the context has them.
void Orb_Pipeline::SetPointers() {
    const PipelineVertex* base = buffer_ + baseVertex_;
    unitSet_[0] = 0;
    unitSet_[1] = 1;
    SetClientTextureUnit(0);
    glVertexPointer(3, GL_FLOAT, kStride, Offset(base, 0));
    glColorPointer(3, GL_FLOAT, kStride, Offset(base, 40));
    glNormalPointer(GL_FLOAT, kStride, Offset(base, 12));
    glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 24));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);

    SetClientTextureUnit(1);
    glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 32));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    int units = GetTextureUnitCount();
    if (units > 2) {
        SetClientTextureUnit(2);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (units > 3) {
        SetClientTextureUnit(3);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    SetClientTextureUnit(0);
}

// Array index 0 now means vertex i: after SetBase(1000), index 5 reads vertex 1005. The value is
// not range-checked, and a swap made by SetStates(2) is lost.
void Orb_Pipeline::SetBase(int i) {
    baseVertex_ = i;
    AimArrays();
}

void Orb_Pipeline::SetStates(int state) {
    const PipelineVertex* base = buffer_ + baseVertex_;
    switch (state) {
    // Restores only the pointers; arrays enabled by another state stay enabled.
    case -1:
        unitSet_[0] = 0;
        unitSet_[1] = 1;
        SetClientTextureUnit(0);
        glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 24));
        SetClientTextureUnit(1);
        glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 32));
        SetClientTextureUnit(0);
        break;
    case 0:
        // Unit 0 is not re-aimed here, so after state 2 it goes on reading set 1 until state -1,
        // SetBase or SetPointers.
        unitSet_[1] = 1;
        glEnableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        SetClientTextureUnit(1);
        glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 32));
        SetClientTextureUnit(0);
        break;
    case 1:
        glEnableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        break;
    case 2:
        // Unit 0 now reads offset 32 and unit 1 offset 24; unitSet_ records the swap for
        // CoordinateSetOfUnit.
        unitSet_[0] = 1;
        unitSet_[1] = 0;
        glEnableClientState(GL_NORMAL_ARRAY);
        glColorPointer(3, GL_FLOAT, kStride, Offset(base, 40));
        SetClientTextureUnit(1);
        glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 24));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        SetClientTextureUnit(0);
        glTexCoordPointer(2, GL_FLOAT, kStride, Offset(base, 32));
        break;
    default:
        ConsolePrintf("Error: Orb_Pipeline::SetStates: undefined state");
    }
}

void Orb_Pipeline::DisableArrays() {
    // Pointers go back to the unswapped sets first, so the next pass that enables arrays does not
    // inherit a swap.
    AimArrays();
    SetClientTextureUnit(0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    SetClientTextureUnit(1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    SetClientTextureUnit(0);
}

// Returns the member text, which the next call overwrites. Block sizes include the ordinary-memory
// blocks, which used_ does not count.
const char* Orb_Pipeline::GetStats() {
    double inUse = 0, all = 0;
    for (int i = 0; i < blocks_.count; ++i) {
        all += blocks_[i].size;
        if (blocks_[i].inUse) inUse += blocks_[i].size;
    }
    snprintf(stats_, sizeof(stats_), "VAR: %.1f/%.1f %.1f/%.1f", inUse * kBytesToMB, all * kBytesToMB,
             double(used_) * kStride * kBytesToMB, double(capacity_) * kStride * kBytesToMB);
    return stats_;
}

void CreateVertexPipeline() {
    if (!g_pipeline) g_pipeline = new Orb_Pipeline();
}

void DestroyVertexPipeline() {
    delete g_pipeline;
    g_pipeline = nullptr;
}

void* PipelineGetPointer(int size) {
    return g_pipeline ? g_pipeline->GetPointer(size) : nullptr;
}

bool PipelineReleasePointer(void* address) {
    return g_pipeline ? g_pipeline->ReleasePointer(address) : false;
}
