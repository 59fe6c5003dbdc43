#pragma once
// File access with the program's Windows-style relative paths.
//
// Every path the program uses is written like "Data\Textures\font.jpg": `\` and `/` both
// separate components, and each component is matched case-insensitively against what is on
// disk ("Data\" and "data\" name the same folder). Existing spelling on disk always wins;
// components that do not exist yet are used as written.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Longest path the layer accepts; longer paths fail instead of being cut.
constexpr int kFsMaxPath = 1024;

// The on-disk path for a program path: `\` turned into `/`, each existing component replaced by
// its spelling on disk, missing components kept as written. Empty for an empty or too long path.
std::string FsResolvePath(const char* path);

// fopen through the resolver. Modes as for fopen ("rb", "wb", "ab", "r+b", ...). Writing reuses
// the existing folder spelling; a missing folder is not created (as on the original platform).
FILE* FsOpen(const char* path, const char* mode);

bool FsExists(const char* path);
bool FsIsDirectory(const char* path);
// Size in bytes, or -1 when the file cannot be examined.
int64_t FsFileSize(const char* path);
// Modification time in seconds since the epoch (with sub-second part), false when missing.
bool FsModificationTime(const char* path, double* seconds);
// True when `a` is not older than `b` (both must exist).
bool FsNotOlderThan(const char* a, const char* b);

// Read-only attribute: clears (or restores) the write bits of the file.
bool FsSetReadOnly(const char* path, bool readOnly);
bool FsIsReadOnly(const char* path);

// Creates one folder (its parent must exist); true also when it already exists.
bool FsCreateDirectory(const char* path);
// Creates every missing folder on the way to (and including) path.
bool FsCreateDirectories(const char* path);
// Deletes a file; true when it is gone afterwards.
bool FsDelete(const char* path);
bool FsRename(const char* from, const char* to);

// Free bytes on the drive holding the working directory; 0 when unknown.
uint64_t FsFreeBytes();

// Atomic replacement: the new content goes to a sibling file which is then renamed over the
// target, so a crash mid-write leaves either the old file or the new one, never half of one.
// On failure `why` (when given) gets the file and the reason (FsWriteErrorText).
bool FsReplaceFile(const char* path, const void* data, size_t size, std::string* why = nullptr);

// The same for callers that write field by field:
//   FsAtomicWrite w; FILE* f = FsBeginReplace(&w, path); ... fwrite ...; FsCommitReplace(&w);
struct FsAtomicWrite {
    FILE* file = nullptr;
    std::string path;   // the program path, for messages
    std::string target; // resolved target path
    std::string temp;   // sibling being written
    int error = 0;      // errno of the step that failed
};
// Opens the sibling for binary writing; null on failure (nothing on disk changes, error set).
FILE* FsBeginReplace(FsAtomicWrite* w, const char* path);
// Flushes, closes and renames over the target; false (and the target untouched) on any error,
// a write error of the file's stream included.
bool FsCommitReplace(FsAtomicWrite* w);
// Drops the sibling; the target stays as it was.
void FsAbortReplace(FsAtomicWrite* w);
// "cannot write data\demo1\anim.lst: No space left on device" for a failed replacement.
std::string FsWriteErrorText(const FsAtomicWrite& w);

// Several files saved as one: each is written to its sibling; only when every one of them was
// written and flushed are they renamed over their targets, and only then are the files listed
// for removal removed. Any failure leaves every old file as it was (`failed` names the file).
//   FsSaveSet set; FILE* f = FsSaveSetOpen(&set, a); ...; FsSaveSetRemove(&set, c);
//   if (!FsSaveSetCommit(&set)) report FsWriteErrorText(set.failed);
struct FsSaveSet {
    std::vector<FsAtomicWrite> files;
    std::vector<std::string> removals;
    FsAtomicWrite failed; // the file that failed (path empty while none did)
};
// Null when the sibling cannot be made: the set is then failed and dropped.
FILE* FsSaveSetOpen(FsSaveSet* set, const char* path);
// A file that goes when the save succeeds (unless the set writes it anew).
void FsSaveSetRemove(FsSaveSet* set, const char* path);
bool FsSaveSetCommit(FsSaveSet* set);
void FsSaveSetAbort(FsSaveSet* set);

// Tests: called with the written sibling just before it is renamed over the target (a test
// stops the process there to see the target survive). Null: none.
using FsBeforeRenameHook = void (*)(const char* temp, const char* target);
void FsSetBeforeRenameHook(FsBeforeRenameHook hook);
// Tests: asked after each sibling was flushed; a non-zero errno makes that flush fail with it
// (a full disk). Null: none.
using FsFlushFaultHook = int (*)(const char* path);
void FsSetFlushFaultHook(FsFlushFaultHook hook);

// Siblings that a run killed mid-save left behind ("name.PID.new" of a process that is gone),
// removed from the folder tree under `folder`; returns how many.
int FsRemoveLeftoverSiblings(const char* folder);
