#include "video/transcoding/active_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "test/video/pictures.h"

namespace {

TEST(ActiveMap, MarksOnlyChangedBlocks)
{
    const int w = 640, h = 480;  // 40 columns, 30 rows
    std::vector<byte> a = MovingPicture(w, h, w, 0);
    std::vector<byte> b = a;
    std::vector<byte> map(30 * 40, 7);
    TranscodingSessionActiveMap(b.data(), a.data(), w, h, map.data());
    EXPECT_EQ(std::count(map.begin(), map.end(), 0), 30 * 40);

    b[(size_t)100 * w + 300] ^= 1;  // luma of block (18, 6)
    TranscodingSessionActiveMap(b.data(), a.data(), w, h, map.data());
    EXPECT_EQ(std::count(map.begin(), map.end(), 1), 1);
    EXPECT_EQ(map[6 * 40 + 18], 1);

    b = a;
    b[(size_t)w * h + (size_t)(w / 2) * (h / 2) + 50 * (w / 2) + 10] ^= 1;  // Cr of block (1, 6)
    TranscodingSessionActiveMap(b.data(), a.data(), w, h, map.data());
    EXPECT_EQ(std::count(map.begin(), map.end(), 1), 1);
    EXPECT_EQ(map[6 * 40 + 1], 1);
}

TEST(ActiveMap, PartialEdgeBlocks)
{
    const int w = 33, h = 17;  // 3 columns, 2 rows; the last column is one pixel wide
    std::vector<byte> a = MovingPicture(w, h, w, 0);
    a.resize((size_t)w * h + 2 * (size_t)(w / 2) * (h / 2));
    std::vector<byte> b = a;
    b[(size_t)16 * w + 32] ^= 1;
    std::vector<byte> map(6, 7);
    TranscodingSessionActiveMap(b.data(), a.data(), w, h, map.data());
    EXPECT_EQ(map, (std::vector<byte>{0, 0, 0, 0, 0, 1}));
}

} // namespace
