// framestats: measures a recorded run (scripts/capture) as a viewer would see it.
//   framestats pops DIR     lists the pops of the frame_NNNNN.jpg files in DIR and counts them
// A pop is a 16 x 16 tile of a 256 x 192 thumbnail that changes between two frames far more than
// over the frames around it, outside camera cuts. Exit status 0; the count is the last line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "textures/FileBytes.h"
#include "textures/Jpeg.h"
#include "tools/framestats/PopCount.h"

namespace {

bool LoadThumbnail(const std::string& path, Thumbnail* out) {
    std::vector<unsigned char> file;
    if (!ReadWholeFile(path.c_str(), kJpegMaxFileBytes, &file)) return false;
    int width = 0, height = 0;
    unsigned char* rgb = DecodeJpegMemory(file.data(), file.size(), 3, &width, &height);
    if (!rgb) return false;
    *out = MakeThumbnail(rgb, width, height);
    FreeJPG(rgb);
    return true;
}

// Frame numbers of DIR's frame_NNNNN.jpg files, in order.
std::vector<int> FrameNumbers(const char* dir) {
    std::set<int> numbers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        int n = 0;
        char tail[8] = {};
        if (std::sscanf(name.c_str(), "frame_%d.%4s", &n, tail) == 2 && std::strcmp(tail, "jpg") == 0)
            numbers.insert(n);
    }
    return {numbers.begin(), numbers.end()};
}

int CountPops(const char* dir) {
    const std::vector<int> frames = FrameNumbers(dir);
    if (frames.size() < 3) {
        std::fprintf(stderr, "framestats: fewer than three frames in %s\n", dir);
        return 1;
    }
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i] != frames[0] + int(i)) {
            std::fprintf(stderr, "framestats: frame %d is missing (pops need every frame)\n",
                         frames[0] + int(i));
            return 1;
        }
    std::vector<std::vector<float>> steps;
    Thumbnail previous, current;
    char path[4096];
    for (size_t i = 0; i < frames.size(); ++i) {
        std::snprintf(path, sizeof path, "%s/frame_%05d.jpg", dir, frames[i]);
        if (!LoadThumbnail(path, &current)) {
            std::fprintf(stderr, "framestats: cannot read %s\n", path);
            return 1;
        }
        if (i > 0) steps.push_back(TileDifferences(previous, current));
        std::swap(previous, current);
    }
    const std::vector<Pop> pops = FindPops(steps, frames[0]);
    for (const Pop& p : pops)
        std::printf("pop at frame %d: %d tiles; tile %d,%d changes by %.1f, %.1f x the change around it\n",
                    p.frame, p.tiles, p.tile % kPopTilesX, p.tile / kPopTilesX, p.change, p.ratio);
    std::printf("%zu pops in %zu frames\n", pops.size(), frames.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "pops") == 0) return CountPops(argv[2]);
    std::fprintf(stderr, "usage: framestats pops DIR\n");
    return 2;
}
