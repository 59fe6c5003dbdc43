// The two-second motion of a recorded movie: grey thumbnails and their differences.
#include "tools/moviemotion/MovieMotion.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "textures/FileBytes.h"
#include "textures/Jpeg.h"

// Reduces numbered JPEG frames to small grey thumbnails and compares each with the one a fixed
// number of frames later. MeasureMotion sorts the files by frame number, holds the readable
// thumbnails in memory, then walks them in order to collect pairs and still stretches.
// MotionThumbnail signals failure with an empty vector, which MeasureMotion counts as unreadable.
std::vector<float> MotionThumbnail(const std::string& file) {
    std::vector<unsigned char> bytes;
    int w = 0, h = 0;
    unsigned char* rgb = nullptr;
    if (ReadWholeFile(file.c_str(), kJpegMaxFileBytes, &bytes))
        rgb = DecodeJpegMemory(bytes.data(), bytes.size(), 3, &w, &h);
    std::vector<float> thumb;
    // Smaller images are refused because some cells would receive no pixel.
    if (!rgb || w < kMotionThumbWidth || h < kMotionThumbHeight) {
        FreeJPG(rgb);
        return thumb;
    }
    // Box average of the pixels that fall into each thumbnail cell.
    thumb.assign(size_t(kMotionThumbWidth) * kMotionThumbHeight, 0.0f);
    std::vector<int> count(thumb.size(), 0);
    for (int y = 0; y < h; y++) {
        const int ty = y * kMotionThumbHeight / h;
        for (int x = 0; x < w; x++) {
            const unsigned char* p = rgb + (size_t(y) * w + x) * 3;
            // The integer division keeps the last pixel inside: at width 640, x = 639 gives column
            // 127.
            const size_t cell = size_t(ty) * kMotionThumbWidth + size_t(x * kMotionThumbWidth / w);
            thumb[cell] += 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
            count[cell]++;
        }
    }
    for (size_t i = 0; i < thumb.size(); i++) thumb[i] /= float(std::max(count[i], 1));
    FreeJPG(rgb);
    return thumb;
}

MotionSummary MeasureMotion(const std::string& dir, int gap, float threshold) {
    MotionSummary s;
    std::map<int, std::string> frames;
    std::error_code error;
    // With the error code, a directory that cannot be opened yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        // Eleven characters are the prefix, one digit and the extension.
        if (name.rfind("frame_", 0) != 0 || name.size() < 11 || name.substr(name.size() - 4) != ".jpg")
            continue;
        // atoi stops at the dot; the map orders by number, and a repeated number keeps the file
        // listed last.
        frames[std::atoi(name.c_str() + 6)] = entry.path().string();
    }
    std::map<int, std::vector<float>> thumbs;
    for (const auto& [n, file] : frames) {
        std::vector<float> t = MotionThumbnail(file);
        if (t.empty())
            s.unreadable++;
        else
            thumbs[n] = std::move(t);
    }
    int runFirst = -1, runLast = -1, previous = -1, step = 0;
    s.smallest = 1e9f;
    for (const auto& [n, a] : thumbs) {
        const auto later = thumbs.find(n + gap);
        if (later == thumbs.end()) continue;
        double sum = 0;
        for (size_t i = 0; i < a.size(); i++) sum += std::fabs(a[i] - later->second[i]);
        const float d = float(sum / double(a.size()));
        s.pairs.push_back({n, d});
        if (d < s.smallest) s.smallest = d, s.smallestAt = n;
        // The sampling step is the distance between the first two pairs.
        if (previous >= 0 && step == 0) step = n - previous;
        const bool still = d < threshold;
        if (still) {
            s.stillPairs++;
            // A missing frame breaks a run as a moving pair does.
            if (runFirst < 0 || n - runLast != step) runFirst = n;
            runLast = n;
            // Still pairs at 100, 105 and 110 with gap 50 cover 60 frames.
            const int length = runLast - runFirst + gap;
            if (length > s.longestStill) s.longestStill = length, s.longestStillFrom = runFirst;
        } else {
            runFirst = -1;
        }
        previous = n;
    }
    if (s.pairs.empty()) s.smallest = 0;
    return s;
}
