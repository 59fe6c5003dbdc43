// Little-endian field reads and writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ByteOrder.h"

namespace {

TEST(ByteOrder, FieldsAreLittleEndianAndRoundTrip) {
    const unsigned char bytes[] = {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(LeU16(bytes), 0x5678u);
    EXPECT_EQ(LeU32(bytes), 0x12345678u);
    EXPECT_EQ(LeI32(bytes + 4), -2);
    EXPECT_EQ(LeU32(bytes + 4), 0xFFFFFFFEu); // the top byte does not sign-extend
    EXPECT_EQ(LeF32(bytes + 8), 1.5f);

    unsigned char out[12] = {};
    PutLeU32(out, 0x12345678u);
    PutLeI32(out + 4, -2);
    PutLeF32(out + 8, 1.5f);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], bytes[i]) << i;
    PutLeU16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0xBE);
    EXPECT_EQ(out[2], 0x34); // only two bytes written
}

// Appended fields are the same bytes, after what the buffer already holds, in both kinds of
// buffer the writers build files in.
TEST(ByteOrder, AppendedFieldsFollowWhatIsThere) {
    const unsigned char expected[] = {0xAA, 0xEF, 0xBE, 0x78, 0x56, 0x34, 0x12, 0xFE,
                                      0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F};
    auto appendEach = [](auto& out) {
        AppendLeU16(out, 0xBEEF);
        AppendLeU32(out, 0x12345678u);
        AppendLeI32(out, -2);
        AppendLeF32(out, 1.5f);
    };
    std::vector<unsigned char> bytes = {0xAA};
    std::string text = "\xAA";
    appendEach(bytes);
    appendEach(text);
    ASSERT_EQ(bytes.size(), sizeof expected);
    ASSERT_EQ(text.size(), sizeof expected);
    for (size_t i = 0; i < sizeof expected; ++i) {
        EXPECT_EQ(bytes[i], expected[i]) << i;
        EXPECT_EQ((unsigned char)text[i], expected[i]) << i;
    }
}

} // namespace
