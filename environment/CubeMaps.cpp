#include "environment/CubeMaps.h"

void UpdateCubeMapClients() {}
