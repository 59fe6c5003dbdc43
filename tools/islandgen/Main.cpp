// The island generator: writes the demo's whole working directory.
#include "tools/islandgen/IslandGen.h"

int main(int argc, char** argv) {
    return RunIslandGen(argc, argv);
}
