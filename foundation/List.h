#pragma once
// list<T>: the program's growable array of plain records, and its file form.
//
// Elements are kept by value, contiguously, and moved with raw memory copies, so T must be a
// plain record (numbers, fixed arrays, pointers). Layout: items, count, capacity. Slots are
// zero-filled when a block is made; growth is count * 3 / 2 + 2 (2, 5, 9, 15, 24, 38, ...).
//
// File form: the element size as a signed 32-bit little-endian number, then every element's
// raw bytes back to back. A file whose element size differs from T's adds nothing; a truncated
// last element is dropped.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "foundation/ByteOrder.h"
#include "platform/fs/Fs.h"

// Shows "list<>: no memory error %.2f MB" (title "list") and ends the process.
[[noreturn]] void ListOutOfMemory(double megabytes);
// Shows "Internal error" titled "template <class T> class list: Save: fopen", followed by `why`
// (the file and the reason, FsWriteErrorText) when given.
void ListSaveFailed(const char* why = nullptr);
inline void ListSaveFailed(const FsAtomicWrite& w) {
    ListSaveFailed(FsWriteErrorText(w).c_str());
}
// Where both show their box: the application installs its error message box at start-up;
// until then (and with null) they go to standard error.
void SetListErrorBox(void (*box)(const char* title, const char* text));

template <class T> class list {
    static_assert(std::is_trivially_copyable_v<T>, "list<> holds plain records only");

  public:
    T* items = nullptr;
    int count = 0;
    int capacity = 0;

    list() = default;
    ~list() { free(items); }
    list(const list&) = delete;
    list& operator=(const list&) = delete;
    list(list&& other) noexcept : items(other.items), count(other.count), capacity(other.capacity) {
        other.items = nullptr;
        other.count = other.capacity = 0;
    }
    list& operator=(list&& other) noexcept {
        if (this != &other) {
            free(items);
            items = other.items;
            count = other.count;
            capacity = other.capacity;
            other.items = nullptr;
            other.count = other.capacity = 0;
        }
        return *this;
    }

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
    int Count() const { return count; }

    // Appends a raw copy of the element; returns its index (the count before the call).
    int Add(const T& element) {
        if (count >= capacity) Grow();
        memcpy(static_cast<void*>(&items[count]), &element, sizeof(T));
        return count++;
    }

    // Removes the element at index, moving the later ones down; a bad index does nothing.
    void Delete(int index) {
        if (index < 0 || index >= count) return;
        memmove(static_cast<void*>(&items[index]), &items[index + 1], sizeof(T) * size_t(count - index - 1));
        count--;
    }

    void Clear() {
        free(items);
        items = nullptr;
        count = capacity = 0;
    }

    // Writes the file form (atomically); false (with the program's message box) on failure.
    bool Save(const char* fileName) const {
        FsAtomicWrite w;
        FILE* f = FsBeginReplace(&w, fileName);
        if (!f) {
            ListSaveFailed(w);
            return false;
        }
        unsigned char head[4];
        PutLeU32(head, uint32_t(sizeof(T)));
        bool ok = fwrite(head, 1, 4, f) == 4;
        if (ok && count > 0) ok = fwrite(items, sizeof(T), size_t(count), f) == size_t(count);
        if (!ok) w.error = errno;
        if (!ok || !FsCommitReplace(&w)) {
            FsAbortReplace(&w);
            ListSaveFailed(w);
            return false;
        }
        return true;
    }

    // Appends the elements of a file in the file form; a missing file leaves the list as it is.
    // Returns the number of elements added.
    int Load(const char* fileName) {
        FILE* f = FsOpen(fileName, "rb");
        if (!f) return 0;
        unsigned char head[4];
        int added = 0;
        if (fread(head, 1, 4, f) == 4) {
            if (LeI32(head) == int32_t(sizeof(T))) {
                T element;
                while (fread(&element, sizeof(T), 1, f) == 1) {
                    Add(element);
                    added++;
                }
            }
        }
        fclose(f);
        return added;
    }

  private:
    void Grow() {
        // Computed wide so a huge list reports out of memory instead of wrapping around.
        int64_t wanted = int64_t(count) * 3 / 2 + 2;
        size_t bytes = size_t(wanted) * sizeof(T);
        T* block = nullptr;
        if (wanted <= INT32_MAX) block = static_cast<T*>(calloc(size_t(wanted), sizeof(T)));
        if (!block) ListOutOfMemory(double(bytes) / 1048576.0);
        if (count > 0) memcpy(static_cast<void*>(block), items, sizeof(T) * size_t(count));
        free(items);
        items = block;
        capacity = int(wanted);
    }
};
