// The island generator: writes the demo's whole working directory.
#include <cstdio>
int main() {
    std::fprintf(stderr, "islandgen: not yet able to write anything\n");
    return 1;
}
