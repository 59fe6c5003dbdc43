// framecompare: compares two recordings of the same run frame by frame (a refactoring must not
// change the pictures; a change that should, must change only what it says).
//   framecompare DIR_A DIR_B        every frame_NNNNN.jpg present in both folders
// Prints one line per frame that differs (mean absolute difference over all channels in grey
// levels, the largest channel difference, and the share of pixels off by more than 8 levels),
// then a summary. JPEG noise of the same picture decoded twice is zero, so 0 means identical.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "textures/FileBytes.h"
#include "textures/Jpeg.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    unsigned char* rgb = nullptr;
};

Picture Load(const std::string& path) {
    Picture p;
    std::vector<unsigned char> file;
    if (ReadWholeFile(path.c_str(), kJpegMaxFileBytes, &file))
        p.rgb = DecodeJpegMemory(file.data(), file.size(), 3, &p.width, &p.height);
    return p;
}

std::set<std::string> FrameNames(const char* dir) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".jpg")
            names.insert(name);
    }
    return names;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: framecompare DIR_A DIR_B\n");
        return 2;
    }
    const std::set<std::string> a = FrameNames(argv[1]), b = FrameNames(argv[2]);
    int compared = 0, differing = 0, unreadable = 0;
    double worstMean = 0;
    std::string worstName;
    for (const std::string& name : a) {
        if (!b.count(name)) continue;
        Picture pa = Load(std::string(argv[1]) + "/" + name), pb = Load(std::string(argv[2]) + "/" + name);
        if (!pa.rgb || !pb.rgb || pa.width != pb.width || pa.height != pb.height) {
            std::printf("%s: unreadable or of another size\n", name.c_str());
            ++unreadable;
        } else {
            const size_t n = size_t(pa.width) * pa.height * 3;
            long long sum = 0;
            int maxDiff = 0;
            size_t off = 0;
            for (size_t i = 0; i < n; ++i) {
                const int d = std::abs(int(pa.rgb[i]) - int(pb.rgb[i]));
                sum += d;
                if (d > maxDiff) maxDiff = d;
                if (d > 8) ++off;
            }
            const double mean = double(sum) / double(n);
            if (sum > 0) {
                ++differing;
                std::printf("%s: mean %.3f, max %d, %.2f %% of values off by more than 8\n", name.c_str(),
                            mean, maxDiff, 100.0 * double(off) / double(n));
            }
            if (mean > worstMean) worstMean = mean, worstName = name;
        }
        FreeJPG(pa.rgb);
        FreeJPG(pb.rgb);
        ++compared;
    }
    std::printf("compared %d frames: %d identical, %d differing, %d unreadable", compared,
                compared - differing - unreadable, differing, unreadable);
    if (differing) std::printf("; worst %s (mean %.3f)", worstName.c_str(), worstMean);
    std::printf("\n");
    if (a.size() != b.size()) std::printf("note: %zu frames in A, %zu in B\n", a.size(), b.size());
    return compared == 0 ? 1 : 0;
}
