#pragma once
// How much a recorded movie moves: each frame shrunk to a 128 x 96 grey thumbnail, and the mean
// difference of frames a fixed gap apart (two seconds at 25 frames per second by default). A
// stretch in which that difference stays below a threshold reads as a still picture.
#include <string>
#include <vector>

constexpr int kMotionThumbWidth = 128, kMotionThumbHeight = 96;

struct MotionPair {
    int frame = 0;    // the earlier frame of the pair
    float difference; // mean absolute grey difference to frame + gap
};

struct MotionSummary {
    std::vector<MotionPair> pairs; // in frame order
    int stillPairs = 0;            // pairs below the threshold
    int longestStill = 0;          // frames covered by the longest run of still pairs (0: none)
    int longestStillFrom = -1;     // its first frame
    float smallest = 0;            // the smallest difference and where
    int smallestAt = -1;
    int unreadable = 0;
};

// The grey thumbnail of a JPEG file (empty when it cannot be read).
std::vector<float> MotionThumbnail(const std::string& file);

// Measures the frames "frame_NNNNN.jpg" of `dir`: every frame n whose frame n + gap is there too
// makes a pair. Consecutive still pairs (frame numbers one sampling step apart) form a stretch
// of (last - first + gap) frames.
MotionSummary MeasureMotion(const std::string& dir, int gap, float threshold);
