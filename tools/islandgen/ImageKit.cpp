// The generator's image toolkit: noise, shapes, resampling and the JPEG and SGI writers.
#include "tools/islandgen/ImageKit.h"

#include "tools/islandgen/IslandFiles.h"
#include "textures/Jpeg.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

float Image::SampleWrap(float x, float y, int c) const {
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    int x0 = ((int(fx) % width) + width) % width, y0 = ((int(fy) % height) + height) % height;
    int x1 = (x0 + 1) % width, y1 = (y0 + 1) % height;
    float a = At(x0, y0, c) + (At(x1, y0, c) - At(x0, y0, c)) * tx;
    float b = At(x0, y1, c) + (At(x1, y1, c) - At(x0, y1, c)) * tx;
    return a + (b - a) * ty;
}

// t is not clamped, so values outside 0..1 extrapolate past a or b.
Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void PutRgb(Image& img, int x, int y, Rgb c) {
    img.At(x, y, 0) = c.r;
    img.At(x, y, 1) = c.g;
    img.At(x, y, 2) = c.b;
}

// Sums may leave 0..1 here; ToByte clamps them when the picture is written.
void AddRgb(Image& img, int x, int y, Rgb c, float amount) {
    img.At(x, y, 0) += c.r * amount;
    img.At(x, y, 1) += c.g * amount;
    img.At(x, y, 2) += c.b * amount;
}

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// e0 and e1 must differ, since their difference is the divisor. With e0 above e1 the ramp falls
// instead: SmoothStep(1, 0, 0.25) has t = 0.75 and returns about 0.84.
float SmoothStep(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Each call advances state, so the values depend on the order of the draws. Where jobs run in
// parallel, HashUnit gives a value that depends on its arguments alone.
uint32_t Rng::Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 32);
}

float Rng::Uniform() {
    return float(Next() >> 8) * (1.0f / 16777216.0f);
}

// The casts to unsigned make negative coordinates and overflowing products wrap in a defined way.
static uint32_t Hash(int x, int y, int z, uint32_t seed) {
    uint32_t h = seed * 0x27D4EB2Du ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u ^
                 uint32_t(z) * 0x165667B1u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float HashUnit(int x, int y, int z, uint32_t seed) {
    return float(Hash(x, y, z, seed) >> 8) * (1.0f / 16777216.0f);
}

static int Wrap(int v, int period) {
    return ((v % period) + period) % period;
}
// Has zero first and second derivatives at 0 and 1, so neighbouring noise cells join without
// visible creases.
static float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Gradient at a lattice point: one of 16 evenly spaced directions.
static float Grad2(int ix, int iy, uint32_t seed, float dx, float dy) {
    // The low four hash bits pick a multiple of 22.5 degrees; a value of 4 points along +y and
    // returns dy.
    float a = float(Hash(ix, iy, 0, seed) & 15u) * (6.2831853f / 16.0f);
    return std::cos(a) * dx + std::sin(a) * dy;
}

// Only the lattice indices wrap, not the offsets dx and dy, so x = period hashes the same corners
// as x = 0 and the pattern tiles. The result is 0 at every lattice point. Unit gradients peak at
// about 0.707 in two dimensions, and the final factor stretches that to roughly -1..1.
float TileNoise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float dx = x - fx, dy = y - fy;
    int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period), y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    float n00 = Grad2(x0, y0, seed, dx, dy), n10 = Grad2(x1, y0, seed, dx - 1, dy);
    float n01 = Grad2(x0, y1, seed, dx, dy - 1), n11 = Grad2(x1, y1, seed, dx - 1, dy - 1);
    float u = Fade(dx), v = Fade(dy);
    float a = n00 + (n10 - n00) * u, b = n01 + (n11 - n01) * u;
    return (a + (b - a) * v) * 1.41421356f;
}

// Period doubles along with the coordinates, so each octave still repeats over the original tile:
// period 4 becomes 8, then 16. Dividing by the summed amplitudes (1.75 for three octaves at gain
// 0.5) keeps the range of a single octave. At least one octave is needed, or this is 0/0.
float TileFbm(float x, float y, int period, int octaves, float gain, uint32_t seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * TileNoise(x, y, period, seed + uint32_t(o) * 1013u);
        norm += amp;
        amp *= gain;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
    }
    return sum / norm;
}

static float Grad3(int ix, int iy, int iz, uint32_t seed, float dx, float dy, float dz) {
    // The 12 cube-edge directions.
    static const float g[12][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                   {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}};
    const float* v = g[Hash(ix, iy, iz, seed) % 12u];
    return v[0] * dx + v[1] * dy + v[2] * dz;
}

// Like TileNoise with a third axis; corner is indexed z, y, x and collapsed in the order x, y, z.
// The z axis wraps at period too, so the slices at z = 0 and z = period are identical.
float TileNoise3(float x, float y, float z, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = int(fx), iy = int(fy), iz = int(fz);
    float dx = x - fx, dy = y - fy, dz = z - fz;
    float u = Fade(dx), v = Fade(dy), w = Fade(dz);
    float corner[2][2][2];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                corner[k][j][i] = Grad3(Wrap(ix + i, period), Wrap(iy + j, period), Wrap(iz + k, period),
                                        seed, dx - i, dy - j, dz - k);
    float layer[2];
    for (int k = 0; k < 2; ++k) {
        float a = corner[k][0][0] + (corner[k][0][1] - corner[k][0][0]) * u;
        float b = corner[k][1][0] + (corner[k][1][1] - corner[k][1][0]) * u;
        layer[k] = a + (b - a) * v;
    }
    return layer[0] + (layer[1] - layer[0]) * w;
}

float TileFbm3(float x, float y, float z, int period, int octaves, float gain, uint32_t seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * TileNoise3(x, y, z, period, seed + uint32_t(o) * 7919u);
        norm += amp;
        amp *= gain;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
        period *= 2;
    }
    return sum / norm;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    float len2 = vx * vx + vy * vy;
    // Clamping the projection makes points beyond an end measure to that end: for (0,0)-(10,0) and
    // point (13,4), t drops from 1.3 to 1 and the distance is 5. A zero-length segment is treated
    // as a point, avoiding a division by zero.
    float t = len2 > 0.0f ? std::clamp((wx * vx + wy * vy) / len2, 0.0f, 1.0f) : 0.0f;
    float dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

// Takes a signed distance in pixels, negative inside: -0.5 gives 1, 0 gives 0.5, and 0.5 gives 0.
// SegmentDistance is never negative, so its bare result yields at most 0.5.
float EdgeCoverage(float d) {
    return Clamp01(0.5f - d);
}

// Runs job once for each index below count, in no fixed order and on several threads, so jobs must
// not write to the same data. They must not throw either: an exception leaving a std::thread ends
// the program. A count of 0 returns without calling job.
void ParallelFor(int count, const std::function<void(int)>& job) {
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    int threads = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    threads = std::min(threads, count);
    std::atomic<int> next{0};
    auto worker = [&]() {
        for (int i = next++; i < count; i = next++) job(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    // The calling thread takes indices as well, which is why the pool starts at 1. The joins must
    // finish before returning, because the workers hold references to locals.
    worker();
    for (std::thread& t : pool) t.join();
}

// Averages factor x factor blocks. Leftover columns and rows are dropped: width 10 at factor 4
// gives 2 and ignores the last two columns.
Image Downsample(const Image& src, int factor) {
    Image out(src.width / factor, src.height / factor, src.channels);
    float norm = 1.0f / float(factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < src.channels; ++c) {
                float s = 0.0f;
                for (int j = 0; j < factor; ++j)
                    for (int i = 0; i < factor; ++i) s += src.At(x * factor + i, y * factor + j, c);
                out.At(x, y, c) = s * norm;
            }
    return out;
}

unsigned char ToByte(float v) {
    return (unsigned char)std::lround(Clamp01(v) * 255.0f);
}

bool WriteJpeg(const Image& img, const std::string& diskPath) {
    if (diskPath.empty() || img.width <= 0 || img.height <= 0) return false;
    // SaveJPG takes blue-green-red rows, top first, padded to 4 bytes.
    int pitch = (img.width * 3 + 3) & ~3;
    // For a width of 5 the pitch is 16: 15 pixel bytes and one pad byte that keeps this zero fill.
    std::vector<unsigned char> bgr(size_t(pitch) * img.height, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            unsigned char* p = &bgr[size_t(y) * pitch + size_t(x) * 3];
            // Any image without exactly one channel is read as having at least three.
            if (img.channels == 1) {
                p[0] = p[1] = p[2] = ToByte(img.At(x, y));
            } else {
                p[0] = ToByte(img.At(x, y, 2));
                p[1] = ToByte(img.At(x, y, 1));
                p[2] = ToByte(img.At(x, y, 0));
            }
        }
    if (!SaveJPG(img.width, img.height, bgr.data(), diskPath.c_str())) {
        ReportWriteFailure(diskPath, "JPEG encoder failed");
        return false;
    }
    return true;
}

// Writes by shifting, so the byte order is the same on any host. The buffer must already reach
// past at + 1, and bits above 16 are lost.
static void PutBE16(std::vector<unsigned char>& out, size_t at, unsigned v) {
    out[at] = (unsigned char)(v >> 8);
    out[at + 1] = (unsigned char)v;
}

static void PutBE32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// One row in SGI run-length form: runs of equal bytes as (count, value), other bytes as
// literal packets (0x80 | count, bytes...), at most 127 per packet, a zero count at the end.
static void EncodeSgiRow(const unsigned char* row, int n, std::vector<unsigned char>& out) {
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 127 && row[i + run] == row[i]) ++run;
        // A pair is left to the literal packet, since as a run it would save nothing. The bytes 5
        // 5 5 5 7 8 become 4 5, 0x82 7 8, 0.
        if (run >= 3) {
            out.push_back((unsigned char)run);
            out.push_back(row[i]);
            i += run;
            continue;
        }
        int start = i, count = 0;
        while (i < n && count < 127) {
            // Stops the literal where a run of three begins. This cannot happen on the first pass,
            // because run was below 3, so count is at least 1 and the outer loop advances.
            if (i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
            ++i;
            ++count;
        }
        out.push_back((unsigned char)(0x80 | count));
        out.insert(out.end(), row + start, row + start + count);
    }
    out.push_back(0);
}

std::vector<unsigned char> EncodeSgiGrey(const Image& img) {
    const int w = img.width, h = img.height;
    // A 512-byte header is followed by h row offsets, then h row lengths, 4 bytes each. With h = 2
    // the offsets start at 512, the lengths at 520 and the first row's data at 528.
    std::vector<unsigned char> out(512 + size_t(h) * 8, 0);
    PutBE16(out, 0, 474); // magic
    out[2] = 1;           // run-length storage
    out[3] = 1;           // one byte per channel
    PutBE16(out, 4, 2);   // two dimensions: a single channel
    PutBE16(out, 6, unsigned(w));
    PutBE16(out, 8, unsigned(h));
    PutBE16(out, 10, 1);
    PutBE32(out, 12, 0);   // minimum pixel value
    PutBE32(out, 16, 255); // maximum pixel value
    std::vector<unsigned char> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        // The file holds the bottom row of the picture first.
        int src = h - 1 - y;
        for (int x = 0; x < w; ++x) row[x] = ToByte(img.At(x, src, 0));
        // Taken before encoding, as the row is appended at the current end. The table entries are
        // filled in afterwards by index, so reallocation of out does no harm; the length includes
        // the closing zero.
        uint32_t offset = uint32_t(out.size());
        EncodeSgiRow(row.data(), w, out);
        PutBE32(out, 512 + size_t(y) * 4, offset);
        PutBE32(out, 512 + size_t(h) * 4 + size_t(y) * 4, uint32_t(out.size()) - offset);
    }
    return out;
}

bool WriteSgiGrey(const Image& img, const std::string& diskPath) {
    if (diskPath.empty()) return false;
    // The header stores width and height in 16 bits, which sets the upper limit.
    if (img.channels != 1 || img.width <= 0 || img.height <= 0 || img.width > 65535 || img.height > 65535) {
        ReportWriteFailure(diskPath, "not a single-channel image");
        return false;
    }
    std::vector<unsigned char> bytes = EncodeSgiGrey(img);
    // Writing under a temporary name means a failed write leaves an existing file at diskPath
    // untouched.
    std::string tmp = diskPath + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        ReportWriteFailure(diskPath, std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short fwrite; its result counts because
    // buffered bytes may only reach the disk here.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), diskPath.c_str()) == 0;
    if (!ok) {
        // Reported before remove, which could overwrite errno.
        ReportWriteFailure(diskPath, std::strerror(errno));
        std::remove(tmp.c_str());
    }
    return ok;
}
