// Bounded whole-file reads for the image and cache parsers.
#include "textures/FileBytes.h"

#include "platform/fs/Fs.h"

#include <cstdio>

bool ReadWholeFile(const char* path, long long maxBytes, std::vector<unsigned char>* out) {
    out->clear();
    FILE* f = FsOpen(path, "rb");
    if (!f) return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    long size = ok ? ftell(f) : -1;
    ok = ok && size >= 0 && size <= maxBytes && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        try {
            out->resize(static_cast<size_t>(size));
        } catch (...) {
            ok = false; // no memory for it: the caller reports the file as unreadable
        }
        ok = ok && (size == 0 || fread(out->data(), 1, out->size(), f) == out->size());
    }
    fclose(f);
    if (!ok) out->clear();
    return ok;
}
