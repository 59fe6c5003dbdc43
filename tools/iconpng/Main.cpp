// iconpng: the generated window icon (a 32-bit BMP) as a PNG for the desktop entry, which desktop
// menus want as PNG. The PNG is stored uncompressed: the icon is 64 x 64, a few kilobytes.
//   iconpng ICON.bmp OUT.png
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Built byte by byte, so the result depends on neither the host's byte order nor the alignment of
// p; the bytes 40 00 00 00 give 64.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Be32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
}

// CRC-32 one bit at a time, low bit first. Subtracting the low bit from zero gives a mask of all
// ones or all zeros, so the polynomial is applied only when a one is shifted out.
uint32_t Crc32(const std::string& bytes, size_t from) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= uint8_t(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    Be32(png, uint32_t(data.size()));
    // Taken after the length is written, because a PNG chunk's checksum covers its type and data
    // but not its length.
    const size_t start = png.size();
    png += type;
    png += data;
    Be32(png, Crc32(png, start));
}

// zlib stream of stored (uncompressed) deflate blocks.
std::string Stored(const std::string& raw) {
    std::string z = "\x78\x01";
    size_t at = 0;
    // The body runs at least once, so empty input still yields the final block that a deflate
    // stream needs.
    do {
        // A stored block's length field has 16 bits. A 64 x 64 icon gives 64 * (1 + 256) = 16448
        // bytes, which fits in one block.
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(char(last ? 1 : 0));
        z.push_back(char(n & 0xff));
        z.push_back(char(n >> 8));
        z.push_back(char(~n & 0xff));
        z.push_back(char((~n >> 8) & 0xff));
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes; it goes out high byte first, unlike the block lengths
    // above.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    Be32(z, b << 16 | a);
    return z;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: iconpng ICON.bmp OUT.png\n");
        return 2;
    }
    std::vector<unsigned char> bmp;
    if (FILE* f = std::fopen(argv[1], "rb")) {
        unsigned char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bmp.size() < (16u << 20))
            bmp.insert(bmp.end(), chunk, chunk + n);
        std::fclose(f);
    }
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') {
        std::fprintf(stderr, "iconpng: %s is not a bitmap\n", argv[1]);
        return 1;
    }
    const uint32_t offset = Le32(&bmp[10]), w = Le32(&bmp[18]), h = Le32(&bmp[22]);
    const unsigned bits = bmp[28] | bmp[29] << 8;
    // The order matters: w is known to be nonzero before the division, and offset to lie within
    // the file before the subtraction. Dividing instead of multiplying avoids overflow. A negative
    // height, which marks a top-down bitmap, reads as a huge unsigned value and is refused.
    if (bits != 32 || w == 0 || h == 0 || w > 1024 || h > 1024 || offset > bmp.size() ||
        (bmp.size() - offset) / 4 / w < h) {
        std::fprintf(stderr, "iconpng: %s is not a 32-bit bitmap of up to 1024 x 1024\n", argv[1]);
        return 1;
    }
    std::string raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);                                                    // no filter
        const unsigned char* row = &bmp[offset + size_t(h - 1 - y) * w * 4]; // bitmap rows run bottom up
        for (uint32_t x = 0; x < w; ++x) {
            const unsigned char* px = row + x * 4;
            // The bitmap stores blue, green, red, alpha; PNG wants red first.
            raw.push_back(char(px[2]));
            raw.push_back(char(px[1]));
            raw.push_back(char(px[0]));
            raw.push_back(char(px[3]));
        }
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Be32(header, w);
    Be32(header, h);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, adaptive, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", Stored(raw));
    Chunk(png, "IEND", "");
    FILE* out = std::fopen(argv[2], "wb");
    const bool ok = out && std::fwrite(png.data(), 1, png.size(), out) == png.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write.
    if (out && std::fclose(out) != 0) return 1;
    if (!ok) std::fprintf(stderr, "iconpng: cannot write %s\n", argv[2]);
    return ok ? 0 : 1;
}
