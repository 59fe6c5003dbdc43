// Windows-style paths on a case-sensitive file system, and atomic replacement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/fs/Fs.h"
#include "support/TempDir.h"

namespace {

// Exercises the file layer against a real temporary folder: paths go in with backslashes and mixed
// case, and the results are checked through std::filesystem, stat or the folder helper, which use
// the exact on-disk spelling. Relative paths resolve inside the TempDir, so each test creates one
// before touching any file. The later tests cover replacement, from one file through leftovers of
// killed processes to a set of files committed together.
std::string ReadAll(const char* path) {
    FILE* f = FsOpen(path, "rb");
    // The marker keeps a file that cannot be opened apart from an empty one, which reads as an
    // empty string.
    if (!f) return "<none>";
    std::string s;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

TEST(FsTest, ResolvesEachComponentIgnoringCase) {
    TempDir dir;
    dir.Write("Data/Textures/Font.JPG", "font");
    const struct {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"Data\\Textures\\Font.JPG", "Data/Textures/Font.JPG"},
        {"data\\textures\\font.jpg", "Data/Textures/Font.JPG"},
        {"DATA/TEXTURES/font.jpg", "Data/Textures/Font.JPG"},
        {".\\data\\\\Textures\\font.jpg", "Data/Textures/Font.JPG"},
        {"data\\New\\x.txt", "Data/New/x.txt"}, // missing parts as written
        {"data\\textures", "Data/Textures"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FsResolvePath(c.path), c.resolved) << c.path;
        // The substring "New" doubles as the expected result: only the row with missing parts has
        // it in its resolved path. A new row for an existing file must not contain it.
        EXPECT_EQ(FsExists(c.path), std::string(c.resolved).find("New") == std::string::npos) << c.path;
    }
    EXPECT_EQ(ReadAll("data\\textures\\FONT.jpg"), "font");
    EXPECT_TRUE(FsIsDirectory("DATA"));
    EXPECT_FALSE(FsIsDirectory("data\\textures\\font.jpg"));
    EXPECT_EQ(FsFileSize("data\\textures\\font.jpg"), 4);
    EXPECT_EQ(FsFileSize("data\\nothing"), -1);
}

TEST(FsTest, PrefersTheExactSpellingWhenSeveralMatch) {
    TempDir dir;
    dir.Write("a.txt", "lower");
    dir.Write("A.txt", "upper");
    EXPECT_EQ(ReadAll("A.txt"), "upper");
    // Neither file is spelled a.TXT, so the order decides: 'A' (65) sorts before 'a' (97), which
    // picks A.txt.
    EXPECT_EQ(ReadAll("a.TXT"), "upper"); // alphabetically first of the matches: stable
}

TEST(FsTest, WritingReusesExistingFoldersAndCreatesNoneImplicitly) {
    TempDir dir;
    ASSERT_TRUE(FsCreateDirectory("Data"));
    FILE* f = FsOpen("DATA\\New.txt", "wb");
    ASSERT_NE(f, nullptr);
    fputs("x", f);
    fclose(f);
    EXPECT_TRUE(std::filesystem::exists("Data/New.txt"));
    // Opening for writing creates the file but not its folder, so a missing folder makes the open
    // fail.
    EXPECT_EQ(FsOpen("missing\\x.txt", "wb"), nullptr);
    EXPECT_FALSE(std::filesystem::exists("missing"));

    EXPECT_TRUE(FsCreateDirectories("data\\one\\Two"));
    EXPECT_TRUE(std::filesystem::is_directory("Data/one/Two"));
    EXPECT_TRUE(FsCreateDirectory("data\\one")); // already there
}

TEST(FsTest, OverlongPathsFailInsteadOfBeingCut) {
    TempDir dir;
    // One character over the limit. Resolving reports this as an empty string, and the calls that
    // would write fail rather than touch a file with a shortened name.
    std::string longPath(kFsMaxPath + 1, 'a');
    EXPECT_EQ(FsResolvePath(longPath.c_str()), "");
    EXPECT_EQ(FsOpen(longPath.c_str(), "wb"), nullptr);
    EXPECT_FALSE(FsReplaceFile(longPath.c_str(), "x", 1));
}

TEST(FsTest, ReplaceSwapsContentAtomicallyAndLeavesNoSibling) {
    TempDir dir;
    // The old content is longer than the new on purpose: writing over it in place without
    // truncating would leave a tail after "new".
    dir.Write("Data/level.dat", "old content that is longer");
    ASSERT_TRUE(FsReplaceFile("data\\LEVEL.dat", "new", 3));
    EXPECT_EQ(dir.Read("Data/level.dat"), "new");
    int entries = 0;
    // Each regular file adds one, so a temporary file left beside level.dat would make the count
    // 2.
    for (auto& e : std::filesystem::directory_iterator("Data")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);

    // Abandoned writes leave the old file as it was.
    FsAtomicWrite w;
    FILE* f = FsBeginReplace(&w, "data\\level.dat");
    ASSERT_NE(f, nullptr);
    fputs("half", f);
    FsAbortReplace(&w);
    EXPECT_EQ(dir.Read("Data/level.dat"), "new");
}

TEST(FsTest, ReadOnlyFilesAreNotReplacedAndKeepTheirBits) {
    TempDir dir;
    dir.Write("ro.ini", "keep");
    ASSERT_TRUE(FsSetReadOnly("RO.ini", true));
    EXPECT_TRUE(FsIsReadOnly("ro.ini"));
    struct stat st;
    ASSERT_EQ(stat("ro.ini", &st), 0);
    // 0222 is the write bit of owner, group and others together; all three must be cleared.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // The superuser is not held back by permission bits, so the refusal is only expected of other
    // users.
    if (geteuid() != 0) {
        EXPECT_FALSE(FsReplaceFile("ro.ini", "x", 1));
        EXPECT_EQ(dir.Read("ro.ini"), "keep");
    }
    ASSERT_TRUE(FsSetReadOnly("ro.ini", false));
    EXPECT_FALSE(FsIsReadOnly("ro.ini"));
    EXPECT_TRUE(FsReplaceFile("ro.ini", "x", 1));
    EXPECT_EQ(dir.Read("ro.ini"), "x");
}

TEST(FsTest, DeleteTimesAndFreeSpace) {
    TempDir dir;
    dir.Write("Old.txt", "o");
    dir.Write("new.txt", "n");
    // Access and modification time are both set to 1000 seconds after the epoch, which makes
    // Old.txt older than the file just written without any waiting.
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "Old.txt", times, 0), 0);
    double t = 0;
    ASSERT_TRUE(FsModificationTime("old.TXT", &t));
    EXPECT_EQ(t, 1000.0);
    EXPECT_TRUE(FsNotOlderThan("new.txt", "old.txt"));
    EXPECT_FALSE(FsNotOlderThan("old.txt", "new.txt"));
    // With no second file to compare against, the answer is false, even though the first file
    // exists.
    EXPECT_FALSE(FsNotOlderThan("old.txt", "missing.txt"));
    EXPECT_GT(FsFreeBytes(), 0u);
    EXPECT_TRUE(FsDelete("OLD.txt"));
    EXPECT_FALSE(std::filesystem::exists("Old.txt"));
    EXPECT_TRUE(FsDelete("old.txt")); // already gone counts as done
}

// A killed save leaves "name.PID.new"; the next start removes those of processes that are gone,
// and nothing else.
TEST(FsTest, LeftoverSiblingsOfGoneProcessesAreRemoved) {
    TempDir dir;
    const pid_t child = fork();
    // _exit skips the exit handlers and the flushing of stdio buffers, both of which the child
    // inherited from the test runner.
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // The wait is needed: until it is reaped, an ended child stays a zombie and keeps its process
    // id in use.
    waitpid(child, nullptr, 0); // its id now names no process
    // The parent process serves as a running process other than this one, so the cleanup must look
    // beyond its own id.
    const std::string gone = std::to_string(child), alive = std::to_string(getppid()),
                      self = std::to_string(getpid());
    const struct {
        const char* name;
        std::string file;
        bool removed;
    } cases[] = {
        {"gone process", "data/anim.lst." + gone + ".new", true},
        {"gone process, deeper", "data/demo1/waypoint/anim_wp_3.lst." + gone + ".new", true},
        {"this process", "data/a.lst." + self + ".new", false},
        {"a running process", "data/b.lst." + alive + ".new", false},
        {"no process id", "data/c.new", false},
        {"not digits", "data/d.lst.x12.new", false},
        {"the file itself", "data/anim.lst", false},
    };
    for (const auto& c : cases) dir.Write(c.file, "x");
    // The count matches the two rows marked as removed, one of them two folders deeper, so the
    // search descends into subfolders.
    EXPECT_EQ(FsRemoveLeftoverSiblings(""), 2);
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(c.file), !c.removed) << c.name;
}

// A save of several files: nothing is replaced or removed until every file is flushed.
TEST(FsTest, ASaveSetReplacesAllOrNothing) {
    TempDir dir;
    dir.Write("a.lst", "old a");
    dir.Write("b.lst", "old b");
    dir.Write("gone.lst", "old gone");
    auto save = [](bool failB) {
        FsSaveSet set;
        fputs("new a", FsSaveSetOpen(&set, "a.lst"));
        fputs("new b", FsSaveSetOpen(&set, "b.lst"));
        FsSaveSetRemove(&set, "gone.lst");
        // The hook lambda captures nothing and so cannot see the parameter; the static carries the
        // value to it and is set again on every call.
        static bool s_failB;
        s_failB = failB;
        // The hook returns an errno value, with 0 letting the flush go on. Only b.lst fails, so an
        // a.lst that still holds its old content shows that one good file is not put in place
        // alone.
        FsSetFlushFaultHook(
            [](const char* path) { return s_failB && std::string(path) == "b.lst" ? EIO : 0; });
        const bool ok = FsSaveSetCommit(&set);
        // The hook outlives this call unless cleared, and would then act on the flushes of later
        // tests.
        FsSetFlushFaultHook(nullptr);
        return std::make_pair(ok, FsWriteErrorText(set.failed));
    };
    auto [ok, why] = save(true);
    EXPECT_FALSE(ok);
    EXPECT_EQ(why, "cannot write b.lst: Input/output error");
    EXPECT_EQ(dir.Read("a.lst"), "old a");
    EXPECT_EQ(dir.Read("gone.lst"), "old gone");
    // The default-constructed iterator marks the end, so this counts the folder's entries: a.lst,
    // b.lst and gone.lst.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3) << "no sibling left";
    // The second save starts from the untouched files of the failed one, and now the replacements
    // and the removal all take effect.
    EXPECT_TRUE(save(false).first);
    EXPECT_EQ(dir.Read("a.lst"), "new a");
    EXPECT_EQ(dir.Read("b.lst"), "new b");
    EXPECT_FALSE(std::filesystem::exists("gone.lst"));
}

} // namespace
