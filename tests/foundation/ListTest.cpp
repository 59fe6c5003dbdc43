// list<T>: growth, deletion and the file form.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/Fatal.h"
#include "foundation/List.h"
#include "support/TempDir.h"

// Under AddressSanitizer an impossible allocation must fail like it does in a normal build.
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime reads this option before main. With it a failed allocation returns
    // null instead of aborting, so the out-of-memory test can reach the list's own exit.
    return "allocator_may_return_null=1";
}

namespace {

struct Rec {
    int32_t a;
    float b;
};

// Lowest byte first on any host; going through uint32_t keeps the shifts clear of the sign. 8
// gives 08 00 00 00, -8 gives F8 FF FF FF.
std::string Le32(int32_t v) {
    uint32_t u = uint32_t(v);
    return std::string{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// Copies the struct's memory as it stands, so the expected bytes follow the host's layout, as the
// raw elements in the file do.
std::string RecBytes(int32_t a, float b) {
    std::string s(sizeof(Rec), '\0');
    Rec r{a, b};
    memcpy(s.data(), &r, sizeof r);
    return s;
}

// Each time the list is full the capacity becomes capacity * 3 / 2 + 2 in integer arithmetic: 0,
// 2, 5, 9, 15, 24. From 5 that is 7 + 2 = 9.
TEST(ListTest, GrowsByHalfPlusTwoAndZeroFillsNewSlots) {
    // capacity after n appends
    const int expected[] = {0, 2, 2, 5, 5, 5, 9, 9, 9, 9, 15, 15, 15, 15, 15, 15, 24};
    list<int> l;
    for (int n = 0; n < int(std::size(expected)); n++) {
        EXPECT_EQ(l.Count(), n);
        EXPECT_EQ(l.capacity, expected[n]) << "after " << n << " appends";
        // The appended values are all nonzero, so a slot past the count that was not cleared could
        // show up here.
        for (int i = n; i < l.capacity; i++) EXPECT_EQ(l.items[i], 0);
        EXPECT_EQ(l.Add(100 + n), n);
    }
    for (int i = 0; i < l.Count(); i++) EXPECT_EQ(l[i], 100 + i);
}

TEST(ListTest, DeleteMovesLaterElementsAndIgnoresBadIndexes) {
    list<int> l;
    for (int v : {1, 2, 3, 4}) l.Add(v);
    // The steps run on one list, so each index refers to what the steps before left. Index 4
    // equals the count and is already out of range; index 2 later removes the last element, 4.
    const struct {
        int index;
        std::vector<int> after;
    } steps[] = {{-1, {1, 2, 3, 4}}, {4, {1, 2, 3, 4}}, {1, {1, 3, 4}}, {2, {1, 3}}, {0, {3}}};
    for (const auto& s : steps) {
        l.Delete(s.index);
        ASSERT_EQ(l.Count(), int(s.after.size())) << s.index;
        for (int i = 0; i < l.Count(); i++) EXPECT_EQ(l[i], s.after[i]);
    }
    EXPECT_EQ(l.capacity, 5); // never shrinks
    l.Clear();
    EXPECT_EQ(l.items, nullptr);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.capacity, 0);
}

TEST(ListTest, SavesSizeThenRawElements) {
    TempDir dir;
    list<Rec> l;
    EXPECT_TRUE(l.Save("empty.lst"));
    EXPECT_EQ(dir.Read("empty.lst"), Le32(sizeof(Rec)));

    l.Add({1, 0.5f});
    l.Add({-2, 3.0f});
    EXPECT_TRUE(l.Save("two.lst"));
    EXPECT_EQ(dir.Read("two.lst"), Le32(sizeof(Rec)) + RecBytes(1, 0.5f) + RecBytes(-2, 3.0f));

    list<Rec> back;
    // An element from before the load shows that Load keeps it: the loaded ones must land at 1 and
    // 2.
    back.Add({9, 9});
    EXPECT_EQ(back.Load("two.lst"), 2); // appends
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back[1].a, 1);
    EXPECT_EQ(back[2].b, 3.0f);
}

TEST(ListTest, LoadTakesOnlyWholeElementsOfTheRightSize) {
    TempDir dir;
    const std::string two = RecBytes(1, 1) + RecBytes(2, 2);
    // The first four bytes must equal the element size, else nothing is added. In the truncated
    // case 16 + 5 bytes follow the header, which makes two whole elements, and the rest is
    // dropped.
    const struct {
        const char* name;
        std::string bytes;
        int added;
    } cases[] = {
        {"good", Le32(sizeof(Rec)) + two, 2},
        {"wrong size", Le32(sizeof(Rec) + 4) + two, 0},
        {"truncated last", Le32(sizeof(Rec)) + two + RecBytes(3, 3).substr(0, 5), 2},
        {"huge size field", Le32(0x7fffffff) + two, 0},
        {"negative size field", Le32(-8) + two, 0},
        {"short header", std::string("\x08\x00", 2), 0},
        {"empty file", "", 0},
    };
    for (const auto& c : cases) {
        dir.Write("x.lst", c.bytes);
        list<Rec> l;
        EXPECT_EQ(l.Load("x.lst"), c.added) << c.name;
        EXPECT_EQ(l.Count(), c.added) << c.name;
    }
    list<Rec> l;
    EXPECT_EQ(l.Load("missing.lst"), 0);
    EXPECT_EQ(l.items, nullptr);
}

TEST(ListTest, SaveIntoAMissingFolderFailsAndWritesNothing) {
    TempDir dir;
    list<int> l;
    l.Add(1);
    // Static, because a lambda without captures can be passed as a plain function pointer and
    // still reach it. It is cleared first because it outlives a repeated run of the test.
    static std::string box;
    box.clear();
    SetListErrorBox([](const char* title, const char* text) { box = std::string(title) + ": " + text; });
    EXPECT_FALSE(l.Save("nowhere\\x.lst"));
    SetListErrorBox(nullptr);
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
    // The file and the reason follow the box text.
    EXPECT_EQ(box, "template <class T> class list: Save: fopen: Internal error: cannot write nowhere\\x.lst: "
                   "No such file or directory");
}

TEST(ListTest, OutOfMemoryShowsTheSizeAndEndsTheProcess) {
    // One element is exactly 1 MB, so the size in the message equals the element count: 0x40000000
    // * 3 / 2 + 2 = 1610612738.
    struct Big {
        char bytes[1 << 20];
    };
    static Big big;
    // Lists that claim to be full already, so the next Add must grow. Never run in this
    // process: the death test forks.
    list<Big> bigList;
    bigList.count = bigList.capacity = 0x40000000;
    EXPECT_EXIT(bigList.Add(big), ::testing::ExitedWithCode(kExitOutOfMemory),
                "list<>: no memory error 1610612738.00 MB");
    // count * 3 / 2 + 2 beyond 32 bits is out of memory too, not a wrapped small block.
    list<int> wide;
    // 0x7fffffff * 3 / 2 + 2 is 3221225472 elements, and at 4 bytes each that is 12288 MB.
    wide.count = wide.capacity = 0x7fffffff;
    EXPECT_EXIT(wide.Add(1), ::testing::ExitedWithCode(kExitOutOfMemory),
                "list<>: no memory error 12288.00 MB");
    // No memory stands behind the claimed counts, so they go back to zero before the destructors
    // run.
    bigList.count = bigList.capacity = wide.count = wide.capacity = 0;
}

TEST(ListTest, SaveReplacesTheWholeFile) {
    TempDir dir;
    // The old content is longer than the 8 bytes saved, so any leftover would show at the end.
    dir.Write("x.lst", std::string(100, 'z'));
    list<int> l;
    l.Add(7);
    EXPECT_TRUE(l.Save("x.lst"));
    EXPECT_EQ(dir.Read("x.lst"), Le32(4) + Le32(7));
}

} // namespace
