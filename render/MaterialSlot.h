#pragma once
// One material of a static model: its texture, animation and scrolling parameters and how it
// is drawn. The mesh holds 128 of them; the vertex pipeline sets them up for drawing.
#include <cstdint>

// How BeginMaterial sets a material up.
enum SurfaceKind : int16_t {
    kSurfacePlain = 0,
    kSurfaceTexCoordAnimation = 1, // scrolled and rotated texture coordinates
    kSurfaceEnvironmentMap = 2,    // sphere-mapped environment
    kSurfaceWater = 3,             // two scrolled layers added signed
    kSurfaceBumpWater = 4,         // reflective bump-mapped water (drawn by the static world, not here)
};

struct MaterialSlot {
    char texturePath[128]; // geometry directory + texture name; "none" when the file had none
    int texture;           // texture id (0 = none)
    float framePosition;   // animated textures: current frame (advanced per drawing)
    float frameRate;       // frames per 1/30 s (0.1 by default)
    int frameCount;        // frames of an animated texture (0 = not animated)
    int firstFrameTexture; // texture id of frame 0; frames use consecutive ids
    float uSpeed, vSpeed;  // texture-coordinate scroll speeds
    float rotationSpeed;   // texture rotation speed (degrees per clock unit)
    uint8_t blended;       // drawn in the blended pass
    uint8_t alphaTested;   // drawn with alpha test, without back-face culling
    int16_t surfaceKind;   // SurfaceKind
    uint8_t opaque;        // the file's opacity was exactly 1.0
};
