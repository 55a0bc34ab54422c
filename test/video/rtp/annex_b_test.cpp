#include "video/rtp/annex_b.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<byte>;

std::vector<Bytes> Split(const Bytes& s)
{
    std::vector<Bytes> units;
    AnnexBSplitter split(s.data(), s.size());
    const byte* unit;
    size_t len;
    while (split.Next(&unit, &len)) units.emplace_back(unit, unit + len);
    return units;
}

TEST(AnnexB, Splits)
{
    struct Case {
        Bytes stream;
        std::vector<Bytes> units;
    } cases[] = {
        {{0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xce, 0, 0, 1, 0x65, 0x88},
         {{0x67, 0x42}, {0x68, 0xce}, {0x65, 0x88}}},
        {{0x65, 0x88, 0x00}, {}},                         // no start code
        {{9, 9, 0, 0, 1, 0x41, 0, 0, 3, 1}, {{0x41, 0, 0, 3, 1}}},  // leading bytes, emulation prevention
        {{0, 0, 1}, {}},
        {{0, 0, 1, 0, 0, 1, 0x41}, {{}, {0x41}}},
        {{0, 0}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.stream), c.units);
}

} // namespace
