// Windows-style relative paths on a case-sensitive file system.
#include "platform/fs/Fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// An empty string is how FsResolvePath reports a rejected path, so the callers below pass its
// result straight in and treat false as "cannot be examined". stat follows links, so the answer
// describes a link's target.
bool StatPath(const std::string& p, struct stat* st) {
    return !p.empty() && stat(p.c_str(), st) == 0;
}

// An empty dir means the path is relative and has no component yet, so no slash is put in front;
// the root is special-cased to avoid "//name".
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir == "/") return "/" + name;
    return dir + "/" + name;
}

// The on-disk spelling of `name` inside `dir`: the exact name when it exists, else the
// alphabetically first case-insensitive match (readdir order is arbitrary), else empty.
std::string MatchComponent(const std::string& dir, const std::string& name) {
    struct stat st;
    // lstat rather than stat, so a link whose target is missing still counts as an existing
    // spelling. This exact check also spares the folder scan when the caller already used the
    // right case.
    if (lstat(Join(dir, name).c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::string();
    std::string best;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
        // strcmp orders by byte, so capitals win: with both "Data" and "DATA" on disk, a request
        // for "data" gives "DATA", whatever order readdir returns them in.
        if (best.empty() || strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    closedir(d);
    return best;
}

std::string ParentOf(const std::string& p) {
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

} // namespace

// Builds the result one component at a time, each looked up inside the part already resolved. With
// only "data/textures" on disk, "Data\Textures\new.jpg" becomes "data/textures/new.jpg": two
// components take the disk spelling and the last stays as written.
std::string FsResolvePath(const char* path) {
    if (!path || !*path) return std::string();
    // strnlen stops one past the limit, so a path of 1024 characters passes, one of 1025 is
    // refused, and an overlong string is not scanned to its end.
    size_t length = strnlen(path, kFsMaxPath + 1);
    if (length > size_t(kFsMaxPath)) return std::string();

    std::string result;
    if (path[0] == '/' || path[0] == '\\') result = "/";
    bool lookup = true; // once a component is missing, the rest cannot exist either
    size_t i = 0;
    while (i < length) {
        size_t end = i;
        while (end < length && path[end] != '/' && path[end] != '\\') end++;
        std::string name(path + i, end - i);
        i = end + 1;
        // Doubled, leading and trailing separators give empty names. They are skipped together
        // with ".", so a path such as ".\" leaves result empty and ends as "." below.
        if (name.empty() || name == ".") continue;
        // ".." is appended without a lookup and never folded into the component before it, so the
        // system resolves it, links included.
        if (name == "..") {
            result = Join(result, name);
            continue;
        }
        if (lookup) {
            std::string found = MatchComponent(result, name);
            if (found.empty())
                lookup = false;
            else
                name = found;
        }
        result = Join(result, name);
    }
    if (result.empty()) result = ".";
    return result;
}

FILE* FsOpen(const char* path, const char* mode) {
    std::string real = FsResolvePath(path);
    if (real.empty() || !mode) return nullptr;
    return fopen(real.c_str(), mode);
}

bool FsExists(const char* path) {
    struct stat st;
    return StatPath(FsResolvePath(path), &st);
}

bool FsIsDirectory(const char* path) {
    struct stat st;
    return StatPath(FsResolvePath(path), &st) && S_ISDIR(st.st_mode);
}

int64_t FsFileSize(const char* path) {
    struct stat st;
    if (!StatPath(FsResolvePath(path), &st)) return -1;
    return int64_t(st.st_size);
}

bool FsModificationTime(const char* path, double* seconds) {
    struct stat st;
    if (!StatPath(FsResolvePath(path), &st)) return false;
    if (seconds) *seconds = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
    return true;
}

bool FsNotOlderThan(const char* a, const char* b) {
    double ta, tb;
    // The order matters: ta and tb are compared only after both calls have filled them. Equal
    // times count as not older.
    return FsModificationTime(a, &ta) && FsModificationTime(b, &tb) && ta >= tb;
}

bool FsSetReadOnly(const char* path, bool readOnly) {
    std::string real = FsResolvePath(path);
    struct stat st;
    if (!StatPath(real, &st)) return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only removes write permission for everyone, while the way back grants it to the owner
    // only: 0664 becomes 0444 and then 0644.
    mode = readOnly ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    return chmod(real.c_str(), mode) == 0;
}

bool FsIsReadOnly(const char* path) {
    struct stat st;
    return StatPath(FsResolvePath(path), &st) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool FsCreateDirectory(const char* path) {
    std::string real = FsResolvePath(path);
    if (real.empty()) return false;
    if (mkdir(real.c_str(), 0777) == 0) return true;
    struct stat st;
    // errno is tested first because the stat that follows may overwrite it. An existing plain file
    // of that name gives false.
    return errno == EEXIST && StatPath(real, &st) && S_ISDIR(st.st_mode);
}

bool FsCreateDirectories(const char* path) {
    std::string real = FsResolvePath(path);
    if (real.empty()) return false;
    // The resolved path already reuses existing spellings, so plain prefixes are enough.
    for (size_t i = 1; i <= real.size(); i++) {
        if (i < real.size() && real[i] != '/') continue;
        std::string prefix = real.substr(0, i);
        struct stat st;
        if (StatPath(prefix, &st)) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        // EEXIST is accepted because something else may create the folder between the stat and
        // this call.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool FsDelete(const char* path) {
    std::string real = FsResolvePath(path);
    if (real.empty()) return false;
    if (unlink(real.c_str()) == 0) return true;
    return errno == ENOENT;
}

bool FsRename(const char* from, const char* to) {
    std::string a = FsResolvePath(from), b = FsResolvePath(to);
    return !a.empty() && !b.empty() && rename(a.c_str(), b.c_str()) == 0;
}

uint64_t FsFreeBytes() {
    struct statvfs vfs;
    if (statvfs(".", &vfs) != 0) return 0;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; both are
    // widened first so the product is not cut to 32 bits.
    return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

// Every failure path returns with file null, temp empty and error set, so a later commit returns
// false and an abort has nothing to remove. On success w owns the stream, and the caller must
// finish with FsCommitReplace or FsAbortReplace rather than fclose.
FILE* FsBeginReplace(FsAtomicWrite* w, const char* path) {
    if (!w) return nullptr;
    w->file = nullptr;
    w->path = path ? path : "";
    w->target = FsResolvePath(path);
    w->temp.clear();
    w->error = 0;
    if (w->target.empty()) {
        w->error = ENAMETOOLONG;
        return nullptr;
    }

    // A read-only target stays as it is, as a plain overwrite would fail on it.
    struct stat st;
    bool exists = StatPath(w->target, &st);
    if (exists && S_ISDIR(st.st_mode)) {
        w->error = EISDIR;
        return nullptr;
    }
    // rename needs write permission on the folder, not on the file it replaces, so without this
    // check a read-only target would be replaced.
    if (exists && access(w->target.c_str(), W_OK) != 0) {
        w->error = errno;
        return nullptr;
    }

    // The sibling sits in the target's own folder, since rename cannot cross file systems. The
    // process id keeps two instances apart and lets SiblingOwner tell later who made the file.
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%ld.new", long(getpid()));
    w->temp = w->target + suffix;
    int fd =
        open(w->temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, exists ? (st.st_mode & 0777) : 0666);
    if (fd < 0) {
        w->error = errno;
        w->temp.clear();
        return nullptr;
    }
    if (exists) fchmod(fd, st.st_mode & 07777); // keep the target's permissions past the umask
    w->file = fdopen(fd, "wb");
    if (!w->file) {
        w->error = errno;
        // A failed fdopen does not take over the descriptor, so it is closed by hand here.
        close(fd);
        unlink(w->temp.c_str());
        w->temp.clear();
    }
    return w->file;
}

namespace {
struct ReplaceHooks {
    FsBeforeRenameHook beforeRename = nullptr;
    FsFlushFaultHook flushFault = nullptr;
};
ReplaceHooks s_hooks;

// Every byte written and on the disk, the sibling closed: the first half of a replacement.
bool FinishSibling(FsAtomicWrite* w) {
    if (!w->file) return false;
    // Cleared so that a stream error recorded by an earlier fwrite, which leaves no fresh errno
    // here, is reported as EIO instead of some unrelated old code.
    errno = 0;
    // The order is fixed: fflush hands the stream's buffer to the system, and only then can fsync
    // force it to the disk. ferror catches writes that failed earlier and that the caller did not
    // check.
    bool ok = !ferror(w->file) && fflush(w->file) == 0 && fsync(fileno(w->file)) == 0;
    if (!ok) w->error = errno ? errno : EIO;
    if (ok && s_hooks.flushFault) {
        if (int injected = s_hooks.flushFault(w->path.c_str())) {
            ok = false;
            w->error = injected;
        }
    }
    // The stream is closed even after a failure, but a close error is recorded only when nothing
    // failed before it, so the first cause is the one reported.
    if (fclose(w->file) != 0 && ok) {
        ok = false;
        w->error = errno ? errno : EIO;
    }
    w->file = nullptr;
    return ok;
}

// Can be called repeatedly, and after a successful rename: both fields are cleared once handled,
// and RenameSibling empties temp, so nothing is closed or unlinked twice.
void DropSibling(FsAtomicWrite* w) {
    if (w->file) fclose(w->file);
    w->file = nullptr;
    if (!w->temp.empty()) unlink(w->temp.c_str());
    w->temp.clear();
}

// The second half: the finished sibling renamed over its target.
bool RenameSibling(FsAtomicWrite* w) {
    if (s_hooks.beforeRename) s_hooks.beforeRename(w->temp.c_str(), w->target.c_str());
    if (rename(w->temp.c_str(), w->target.c_str()) != 0) {
        w->error = errno;
        DropSibling(w);
        return false;
    }
    w->temp.clear();
    return true;
}

// Makes the renames in a folder durable.
void SyncFolderOf(const std::string& target) {
    int dir = open(ParentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
} // namespace

void FsSetBeforeRenameHook(FsBeforeRenameHook hook) {
    s_hooks.beforeRename = hook;
}

void FsSetFlushFaultHook(FsFlushFaultHook hook) {
    s_hooks.flushFault = hook;
}

bool FsCommitReplace(FsAtomicWrite* w) {
    if (!w || !w->file) return false;
    if (!FinishSibling(w)) {
        DropSibling(w);
        return false;
    }
    if (!RenameSibling(w)) return false;
    SyncFolderOf(w->target);
    return true;
}

void FsAbortReplace(FsAtomicWrite* w) {
    if (w) DropSibling(w);
}

std::string FsWriteErrorText(const FsAtomicWrite& w) {
    char text[kFsMaxPath + 128];
    snprintf(text, sizeof text, "cannot write %s: %s", w.path.c_str(), strerror(w.error ? w.error : EIO));
    return text;
}

FILE* FsSaveSetOpen(FsSaveSet* set, const char* path) {
    if (!set || !set->failed.path.empty()) return nullptr; // one failure ends the set
    set->files.emplace_back();
    FILE* f = FsBeginReplace(&set->files.back(), path);
    if (!f) {
        // Copied before pop_back destroys the entry. A non-empty failed.path is what marks the set
        // as failed and makes later opens and commits refuse.
        set->failed = set->files.back();
        set->files.pop_back();
        FsSaveSetAbort(set);
    }
    return f;
}

void FsSaveSetRemove(FsSaveSet* set, const char* path) {
    if (set && path) set->removals.push_back(path);
}

bool FsSaveSetCommit(FsSaveSet* set) {
    if (!set) return false;
    if (!set->failed.path.empty()) return false;
    // First pass: every sibling is flushed and closed before any rename, so a full disk shows up
    // while all targets are still untouched.
    for (FsAtomicWrite& w : set->files) {
        if (!FinishSibling(&w)) {
            set->failed = w;
            FsSaveSetAbort(set);
            return false;
        }
    }
    // Every new file is complete on the disk; only now does anything old go.
    for (FsAtomicWrite& w : set->files) {
        if (!RenameSibling(&w) && set->failed.path.empty()) set->failed = w;
    }
    for (FsAtomicWrite& w : set->files) SyncFolderOf(w.target);
    for (const std::string& path : set->removals) {
        bool written = false;
        // Paths are compared as the text passed in, not resolved, so a caller must spell a file
        // the same way in FsSaveSetOpen and FsSaveSetRemove for the new file to be kept.
        for (const FsAtomicWrite& w : set->files) written = written || w.path == path;
        if (!written) FsDelete(path.c_str());
    }
    set->files.clear();
    set->removals.clear();
    return set->failed.path.empty();
}

void FsSaveSetAbort(FsSaveSet* set) {
    if (!set) return;
    for (FsAtomicWrite& w : set->files) DropSibling(&w);
    set->files.clear();
    set->removals.clear();
}

bool FsReplaceFile(const char* path, const void* data, size_t size, std::string* why) {
    FsAtomicWrite w;
    FILE* f = FsBeginReplace(&w, path);
    bool ok = f != nullptr;
    // With size 0 nothing is written and data is not read, so the commit leaves an empty file.
    // After a short write, errno is saved before the abort, whose own calls may change it.
    if (ok && size > 0 && fwrite(data, 1, size, f) != size) {
        w.error = errno ? errno : EIO;
        FsAbortReplace(&w);
        ok = false;
    } else if (ok) {
        ok = FsCommitReplace(&w);
    }
    if (!ok && why) *why = FsWriteErrorText(w);
    return ok;
}

namespace {
// The process id in "name.PID.new", or 0 when the name is not a sibling's.
long SiblingOwner(const char* name) {
    size_t n = strlen(name);
    if (n < 6 || strcmp(name + n - 4, ".new") != 0) return 0;
    size_t digitsEnd = n - 4, at = digitsEnd;
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') --at;
    // For "anim.lst.4321.new", digitsEnd is 13 and at stops at 9, with the dot at 8, giving 4321.
    // At least one character must precede that dot, and the limit of nine digits keeps the number
    // within a 32-bit long.
    if (at == digitsEnd || at < 2 || name[at - 1] != '.' || digitsEnd - at > 9) return 0;
    return strtol(name + at, nullptr, 10);
}

int RemoveSiblingsIn(const std::string& dir, int depth) {
    if (depth > 16) return 0; // our trees are shallow; a loop of links stops here
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return 0;
    int removed = 0;
    std::vector<std::string> folders;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        const std::string full = Join(dir, e->d_name);
        struct stat st;
        // lstat makes a link appear as a link, so it is neither entered as a folder nor deleted as
        // a file.
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(full);
            continue;
        }
        const long owner = SiblingOwner(e->d_name);
        if (!S_ISREG(st.st_mode) || owner <= 0 || owner == long(getpid())) continue;
        // A save still running in another instance keeps its sibling.
        if (kill(pid_t(owner), 0) == 0 || errno != ESRCH) continue;
        if (unlink(full.c_str()) == 0) ++removed;
    }
    closedir(d);
    // Subfolders are visited after closedir, so only one folder handle is open at a time however
    // deep the tree goes.
    for (const std::string& f : folders) removed += RemoveSiblingsIn(f, depth + 1);
    return removed;
}
} // namespace

int FsRemoveLeftoverSiblings(const char* folder) {
    // Null or empty means the working directory here, whereas FsResolvePath would return an empty
    // path for them.
    std::string root = folder && *folder ? FsResolvePath(folder) : std::string(".");
    if (root.empty()) return 0;
    return RemoveSiblingsIn(root, 0);
}
