#include "sdk/common/http/http_chunk_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Case {
    std::string line;  // the text before CR LF
    bool ok;
    u64 size;
};

const Case cases[] = {
    // Every digit in both cases, alone and together.
    {"0", true, 0}, {"1", true, 1}, {"2", true, 2}, {"3", true, 3}, {"4", true, 4}, {"5", true, 5},
    {"6", true, 6}, {"7", true, 7}, {"8", true, 8}, {"9", true, 9},
    {"a", true, 10}, {"b", true, 11}, {"c", true, 12}, {"d", true, 13}, {"e", true, 14}, {"f", true, 15},
    {"A", true, 10}, {"B", true, 11}, {"C", true, 12}, {"D", true, 13}, {"E", true, 14}, {"F", true, 15},
    {"0123456789abcdef", true, 0x0123456789abcdefull},
    {"FEDCBA9876543210", true, 0xFEDCBA9876543210ull},
    {"fFfF", true, 0xFFFF},
    // Leading zeros count for nothing, however many.
    {"0000a", true, 10},
    {"000000000000000000000000000001", true, 1},
    {"00000000000000000FFFFFFFFFFFFFFFF", true, UINT64_MAX},
    // Extensions and the white space in front of them are ignored.
    {"1a;name=value", true, 26},
    {"1a ; name = \"quoted;value\"", true, 26},
    {"1a\t;x", true, 26},
    {"5;", true, 5},
    {"0;last", true, 0},
    {"10  ", true, 16},
    // 64 bits at most.
    {"FFFFFFFFFFFFFFFF", true, UINT64_MAX},
    {"10000000000000000", false, 0},
    {"1FFFFFFFFFFFFFFFF", false, 0},
    // Anything but a digit first, and any other character behind the digits.
    {"", false, 0}, {";x", false, 0}, {" 1a", false, 0}, {"g", false, 0}, {"G", false, 0},
    {"1g", false, 0}, {"1a z", false, 0}, {"-1", false, 0}, {"+1", false, 0}, {"0x1a", false, 0},
    {"1.5", false, 0}, {"1,2", false, 0}, {"@", false, 0}, {"`", false, 0}, {"/", false, 0}, {":", false, 0},
    {std::string("1\0", 2), false, 0},
};

TEST(HttpChunkSize, Table)
{
    for (const Case& c : cases) {
        u64 size = 12345;
        EXPECT_EQ(HTTPChunkSize(c.line.data(), c.line.size(), &size), c.ok) << c.line;
        EXPECT_EQ(size, c.ok ? c.size : 12345u) << c.line;
    }
}

TEST(HttpChunkSize, ReadsOnlyTheGivenLength)
{
    const char text[] = "1ag";
    u64 size = 0;
    EXPECT_TRUE(HTTPChunkSize(text, 2, &size));
    EXPECT_EQ(size, 26u);
    EXPECT_FALSE(HTTPChunkSize(text, 3, &size));
}

}  // namespace
