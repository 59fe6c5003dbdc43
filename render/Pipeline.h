#pragma once
// The vertex pipeline buffer: one large vertex buffer (vertex-array-range memory when the
// capability is on, ordinary memory otherwise) holding all world, grass, creature and terrain
// vertex data; permanent vertex ranges, reusable byte blocks and the client-array setups.
#include <cstddef>

#include "foundation/List.h"
#include "render/MaterialSlot.h"

// 52 bytes, thirteen floats, no padding (also the record of the welded-mesh cache files).
struct PipelineVertex {
    float x, y, z;    // position, offset 0
    float nx, ny, nz; // normal, offset 12
    float u0, v0;     // texture coordinates set 0, offset 24
    float u1, v1;     // texture coordinates set 1, offset 32
    float r, g, b;    // colour, offset 40
};
static_assert(sizeof(PipelineVertex) == 52, "pipeline vertex is 52 bytes");

class Orb_Pipeline {
  public:
    // Allocates the buffer (reads pip_buff_size and pip_allow_VAR from engine.ini) and aims
    // the arrays at it. Ordinary memory that cannot be had ends the program (exit code 0).
    Orb_Pipeline();
    // Disables the range and the vertex array, returns the memory, frees the block list.
    ~Orb_Pipeline();
    Orb_Pipeline(const Orb_Pipeline&) = delete;
    Orb_Pipeline& operator=(const Orb_Pipeline&) = delete;

    // Reserves n consecutive vertices for good; index of the first. Past the capacity the
    // program ends with "Error: AGP buffer owerflow!!!".
    int AllocVertices(int n);
    // Address of vertex i.
    PipelineVertex* VertexAt(int i);
    // Copies n vertices to vertex first when n + first < capacity (else an error line).
    void UpdateAGPBufferEx(const PipelineVertex* source, int n, int first);
    // A block of at least size bytes (best fit among released blocks, else new vertices, else
    // ordinary memory with the overflow lines).
    void* GetPointer(int size);
    // Marks the block that starts at address free; false (with an error line) if unknown.
    bool ReleasePointer(void* address);
    void SetPointers();
    void SetBase(int i);
    // -1 restore sets, 0 lit, 1 pre-lit, 2 swapped sets; others print an error.
    void SetStates(int state);
    void DisableArrays();
    // Texture and fixed-function state for one batch of a static-object material: culling and
    // alpha test from its flags, the animated frame (advanced on every call), and per surface
    // kind the scrolled/rotated texture matrix, sphere-map generation or the two added water
    // layers. The material goes on the unit that reads texture set 0 (unit 1 after SetStates 2,
    // else unit 0); that unit is active afterwards. The vertex buffer argument is not read.
    void BeginMaterial(int surfaceKind, int vertexBuffer, MaterialSlot& material);
    // Undoes the texture state BeginMaterial set for the kind; the modelview matrix is current.
    // After water, unit 0 is left untextured.
    void EndMaterial(int surfaceKind);
    // "VAR: %.1f/%.1f %.1f/%.1f" (in-use blocks, all blocks, used, capacity; MB).
    const char* GetStats();

    // Read-only views for callers and tests.
    PipelineVertex* Buffer() const { return buffer_; }
    bool InRangeMemory() const { return rawBlock_ == nullptr && buffer_ != nullptr; }
    bool RangeValid() const { return rangeValid_; }
    int BaseVertex() const { return baseVertex_; }
    int Used() const { return used_; }
    int Capacity() const { return capacity_; }
    // The texture-coordinate set (0 or 1) client unit 0 / 1 reads now.
    int CoordinateSetOfUnit(int unit) const { return unitSet_[unit & 1]; }

    struct Block {
        void* address;
        int size;
        unsigned char inUse;
    };

  private:
    void AllocateOrdinary();
    void AimArrays();

    PipelineVertex* buffer_ = nullptr;
    void* rawBlock_ = nullptr;
    bool rangeValid_ = false;
    int baseVertex_ = 0;
    int used_ = 0;
    int capacity_ = 0;
    int unitSet_[2] = {0, 1};
    bool waterMovedUnit_[2] = {false, false}; // client units a water material re-aimed at set 0
    list<Block> blocks_;                      // every block handed out by GetPointer
    list<void*> outside_;                     // ordinary-memory blocks given out after an overflow
    char stats_[64] = {};
};

// The one pipeline of the program (null before start-up step 24 and after shutdown).
extern Orb_Pipeline* g_pipeline;
// Start-up: creates g_pipeline. Shutdown: destroys it (safe when none).
void CreateVertexPipeline();
void DestroyVertexPipeline();

// The vertex-memory functions handed to the terrain library: blocks of g_pipeline.
void* PipelineGetPointer(int size);
bool PipelineReleasePointer(void* address);
