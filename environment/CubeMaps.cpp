#include "environment/CubeMaps.h"
bool CubeMapClient::UpdateCubeMap(float, float, float, float) { return true; }
void UpdateCubeMapClients() {}
void RegisterCubeMapClient(CubeMapClient*) {}
void UnregisterCubeMapClient(CubeMapClient*) {}
void ReleaseCubeMapClients() {}
int CubeMapClientCount() { return 0; }
void BindCubeMapReflection(const CubeMapClient*) {}
void UnbindCubeMapReflection() {}
int CubeMapFacesDue(CubeMapClient*, float, float, float, float) { return 0; }
int CubeMapFaceSize(bool, int, int) { return 128; }
static const CubeMapFace g_face{};
const CubeMapFace& GetCubeMapFace(int) { return g_face; }
