// Windows-style relative paths on a case-sensitive file system.
#include "platform/fs/Fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// An empty string is how FsResolvePath reports a refused path, so it counts as not found here and
// callers can pass the resolver's result straight in.
bool StatPath(const std::string& p, struct stat* st) {
    return !p.empty() && stat(p.c_str(), st) == 0;
}

// An empty dir means a relative path with no component yet, so the name stands alone; the root
// case keeps "/" plus "a" from becoming "//a".
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir == "/") return "/" + name;
    return dir + "/" + name;
}

// The on-disk spelling of `name` inside `dir`: the exact name when it exists, else the
// alphabetically first case-insensitive match (readdir order is arbitrary), else empty.
std::string MatchComponent(const std::string& dir, const std::string& name) {
    struct stat st;
    // lstat rather than stat, so a symbolic link whose target is gone still counts as an existing
    // name. An exact hit also saves the directory scan.
    if (lstat(Join(dir, name).c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::string();
    std::string best;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
        // strcmp orders by byte, so capitals win: with "DATA" and "Data" on disk, a request for
        // "data" gives "DATA" on every run.
        if (best.empty() || strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    closedir(d);
    return best;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened as
// a directory.
std::string ParentOf(const std::string& p) {
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

} // namespace

std::string FsResolvePath(const char* path) {
    if (!path || !*path) return std::string();
    // Looks at no more than one byte past the limit: 1024 characters pass, 1025 are refused
    // however long the string really is.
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
        if (name.empty() || name == ".") continue;
        // ".." is kept in the path, not folded with the component before it, so the system
        // resolves it; the two differ when that component is a symbolic link.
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
    // A path such as "./" adds no component. It must not come back empty, because empty means
    // failure to every caller.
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
    // Equal times count as not older, and a missing file on either side gives false. A double near
    // the present epoch time has steps of about 0.24 microseconds, so closer times can compare
    // equal.
    return FsModificationTime(a, &ta) && FsModificationTime(b, &tb) && ta >= tb;
}

bool FsSetReadOnly(const char* path, bool readOnly) {
    std::string real = FsResolvePath(path);
    struct stat st;
    if (!StatPath(real, &st)) return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, but restoring sets just the owner's: 0664 becomes
    // 0444 and then 0644.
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
    // mkdir reports EEXIST for a plain file too, hence the directory test. errno is read first
    // because stat may overwrite it.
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
        // EEXIST is accepted because another process may create the folder between the check and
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
    // The target takes its on-disk spelling as well, so an existing file that differs only in
    // letter case is replaced, not joined by a second one.
    std::string a = FsResolvePath(from), b = FsResolvePath(to);
    return !a.empty() && !b.empty() && rename(a.c_str(), b.c_str()) == 0;
}

uint64_t FsFreeBytes() {
    struct statvfs vfs;
    if (statvfs(".", &vfs) != 0) return 0;
    // f_bavail counts blocks open to unprivileged users, in units of f_frsize; both are widened
    // before the product so it cannot overflow 32 bits.
    return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

FILE* FsBeginReplace(FsAtomicWrite* w, const char* path) {
    if (!w) return nullptr;
    // Clearing the fields first means that after any failure below, FsCommitReplace returns false
    // and FsAbortReplace has nothing to remove.
    w->file = nullptr;
    w->target = FsResolvePath(path);
    w->temp.clear();
    if (w->target.empty()) return nullptr;

    // A read-only target stays as it is, as a plain overwrite would fail on it.
    struct stat st;
    bool exists = StatPath(w->target, &st);
    // rename needs write permission on the folder, not on the file, so without the access test a
    // read-only target would be replaced.
    if (exists && (S_ISDIR(st.st_mode) || access(w->target.c_str(), W_OK) != 0)) return nullptr;

    char suffix[48];
    // The process id keeps two processes from writing the same sibling. Staying beside the target
    // keeps the rename within one folder, as in "engine.ini.123.new".
    snprintf(suffix, sizeof suffix, ".%ld.new", long(getpid()));
    w->temp = w->target + suffix;
    int fd =
        open(w->temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, exists ? (st.st_mode & 0777) : 0666);
    if (fd < 0) {
        w->temp.clear();
        return nullptr;
    }
    if (exists) fchmod(fd, st.st_mode & 07777); // keep the target's permissions past the umask
    w->file = fdopen(fd, "wb");
    // fdopen takes over the descriptor only on success; after a failure it must be closed here.
    if (!w->file) {
        close(fd);
        unlink(w->temp.c_str());
        w->temp.clear();
    }
    return w->file;
}

namespace {
FsBeforeRenameHook s_beforeRename = nullptr;
}

void FsSetBeforeRenameHook(FsBeforeRenameHook hook) {
    s_beforeRename = hook;
}

bool FsCommitReplace(FsAtomicWrite* w) {
    if (!w || !w->file) return false;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    bool ok = fflush(w->file) == 0 && fsync(fileno(w->file)) == 0;
    // fclose stands first so that the stream is closed even when the flush failed; its own error
    // still counts.
    ok = (fclose(w->file) == 0) && ok;
    w->file = nullptr;
    if (ok && s_beforeRename) s_beforeRename(w->temp.c_str(), w->target.c_str());
    if (ok) ok = rename(w->temp.c_str(), w->target.c_str()) == 0;
    if (!ok) {
        unlink(w->temp.c_str());
        w->temp.clear();
        return false;
    }
    // Make the rename itself durable.
    int dir = open(ParentOf(w->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced at this point, so a folder that cannot be opened or synced
    // does not turn the result into a failure.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    w->temp.clear();
    return true;
}

void FsAbortReplace(FsAtomicWrite* w) {
    if (!w) return;
    if (w->file) fclose(w->file);
    w->file = nullptr;
    // An empty temp means there is no sibling to remove, so aborting after a failed begin or a
    // finished commit does nothing.
    if (!w->temp.empty()) unlink(w->temp.c_str());
    w->temp.clear();
}

bool FsReplaceFile(const char* path, const void* data, size_t size) {
    FsAtomicWrite w;
    FILE* f = FsBeginReplace(&w, path);
    if (!f) return false;
    // With size 0 the data pointer is not used and the target becomes an empty file. A short
    // write, as on a full disk, drops the sibling.
    if (size > 0 && fwrite(data, 1, size, f) != size) {
        FsAbortReplace(&w);
        return false;
    }
    return FsCommitReplace(&w);
}
