#pragma once
// Where a building put with the editor's "Put" stands: its footing reaches the ground all round
// and its floor stays clear of the ground, as the island generator stands its buildings.

// The ground under a footprint, relative to the ground height of the object's own cell.
struct GroundUnder {
    float rise = 0; // how far the highest ground lies above it (>= 0)
    float drop = 0; // how far the lowest ground lies below it (>= 0)
};

// Ground that may lie above a building's ground line under its floor (the generator chooses
// its building sites within this rise).
constexpr float kFloorClearance = 0.35f;

// The lift (from the cell's ground height to the model's lowest point) of a model whose own
// z = 0, the ground line it was made to stand on, lies groundLine above its lowest point. The
// ground line starts at the cell's ground, rises until the highest ground is no more than
// kFloorClearance above it, and comes down again where the footing would then end above the
// lowest ground: a building never floats; on ground steeper than its footing reaches, the
// uphill side is buried instead.
float FootingLift(const GroundUnder& ground, float groundLine);

// The ground under the cells the catalogue type `slot` covers when placed at cell (x, y).
GroundUnder GroundUnderType(int x, int y, int slot);

// The lift "Put" gives a type at (x, y): buildings, caves and the other functional objects
// stand on their footing; vegetation keeps the lift the cell has (0 for a new object).
// False when the type keeps the cell's lift (vegetation, or a type not loaded).
bool PutLift(int x, int y, int slot, float* lift);
