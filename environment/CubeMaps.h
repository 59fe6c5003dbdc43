#pragma once
// Environment cube maps: a client (a reflective object) gets a cube map rendered from its
// position a few faces at a time, drawn into its cube-map texture.
#include "external/terrain/TerrainDLL.h"

class CubeMapClient {
  public:
    virtual ~CubeMapClient() = default;
    // Renders the faces due at (x, y, z), with `objects` as the vegetation's sprites (below);
    // true when faces were rendered (or there is no cube-map capability), false when the
    // accumulator says not yet.
    virtual bool UpdateCubeMap(float x, float y, float z, float minimumInterval,
                               StaticObjectsCallback objects);

    unsigned int texture = 0;
    int faceSize = 0;
    float accumulator = 0;
    int facesRendered = 0;
    float position[3] = {0, 0, 0};
    float lastPosition[3] = {0, 0, 0};
    int nextFace = 0;
    unsigned char updated = 0;
    int allocatedSize = 0; // the face size the texture's storage has
};

// The faces show the vegetation through `objects`, which the terrain library calls per sector
// while a face is drawn; the static world lives in a layer above this one, so the frame driver
// hands it in. Null leaves the objects out.
// Called once per frame before the scene: refreshes the clients drawn in the last frame.
void UpdateCubeMapClients(StaticObjectsCallback objects);
// Appends a client (its owner keeps it alive); removed at exit or by UnregisterCubeMapClient.
void RegisterCubeMapClient(CubeMapClient* client);
void UnregisterCubeMapClient(CubeMapClient* client);
void ReleaseCubeMapClients();
int CubeMapClientCount();

// The active texture unit looks the client's map up by the reflection vector / back to 2D.
void BindCubeMapReflection(const View& view, const CubeMapClient* client);
void UnbindCubeMapReflection();

// How many faces an update renders (0: not yet); updates the accumulator.
int CubeMapFacesDue(CubeMapClient* client, float x, float y, float z, float minimumInterval);
// Face size for the setting and window: 64 or 128, halved while >= width / 3, then while
// >= height / 2.
int CubeMapFaceSize(bool lowRes, int windowWidth, int windowHeight);

// The face table.
struct CubeMapFace {
    float heading, pitch;
    int column, row;
    unsigned int target;
};
const CubeMapFace& GetCubeMapFace(int face);
