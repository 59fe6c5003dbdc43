#pragma once
// Environment cube maps for reflective creatures and water.

void UpdateCubeMapClients();
