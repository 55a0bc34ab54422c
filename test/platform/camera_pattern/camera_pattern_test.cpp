// The frame counter of the simulated cameras' pattern reads back from the picture, from crops to
// another aspect and from scaled copies, and refuses what is not a counter.
#include <gtest/gtest.h>

#include <vector>

#include <libyuv.h>

#include "platform/camera_pattern/camera_pattern.h"

namespace {

struct Picture {
    Picture(int w, int h) : w(w), h(h), y((size_t)w * h), cb((size_t)((w + 1) / 2) * ((h + 1) / 2)), cr(cb.size()) {}
    void Draw(u32 n) { CameraPatternDrawI420(y.data(), w, cb.data(), cr.data(), (w + 1) / 2, w, h, n); }
    int w, h;
    std::vector<byte> y, cb, cr;
};

TEST(CameraPattern, CounterReadsBackAtManySizes)
{
    for (auto [w, h] : {std::pair{640, 480}, {1280, 720}, {352, 288}, {321, 241}, {160, 90}})
        for (u32 n : {0u, 1u, 255u, 256u, 40000u, 65535u, 65536u + 7}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " frame " << n);
            Picture p(w, h);
            p.Draw(n);
            u32 got = 0;
            ASSERT_TRUE(CameraPatternReadCounter(p.y.data(), w, w, h, &got));
            EXPECT_EQ(n & 0xffff, got);
        }
}

TEST(CameraPattern, CounterSurvivesCropsAndScaling)
{
    Picture p(650, 480);
    p.Draw(1234);
    u32 got = 0;
    // The middle 640x360 of it, as a 16:9 capture crops it.
    const byte* centre = p.y.data() + 60 * 650 + 5;
    ASSERT_TRUE(CameraPatternReadCounter(centre, 650, 640, 360, &got));
    EXPECT_EQ(1234u, got);
    // Scaled down to a quarter and up again by libyuv's bilinear filter.
    for (auto [w, h] : {std::pair{162, 120}, {1300, 960}}) {
        std::vector<byte> scaled((size_t)w * h);
        libyuv::ScalePlane(p.y.data(), 650, 650, 480, scaled.data(), w, w, h, libyuv::kFilterBilinear);
        got = 0;
        ASSERT_TRUE(CameraPatternReadCounter(scaled.data(), w, w, h, &got)) << w << "x" << h;
        EXPECT_EQ(1234u, got);
    }
}

TEST(CameraPattern, RefusesWhatIsNoCounter)
{
    std::vector<byte> grey(320 * 240, 128), black(320 * 240, 16);
    u32 got = 77;
    EXPECT_FALSE(CameraPatternReadCounter(grey.data(), 320, 320, 240, &got));
    EXPECT_FALSE(CameraPatternReadCounter(black.data(), 320, 320, 240, &got));
    EXPECT_FALSE(CameraPatternReadCounter(black.data(), 16, 16, 16, &got)) << "too narrow for its blocks";
    EXPECT_EQ(77u, got);
    // One block flipped: the check no longer matches.
    Picture p(320, 240);
    p.Draw(5);
    for (int y = 110; y < 130; y++)
        for (int x = 40; x < 50; x++) p.y[(size_t)y * 320 + x] = (byte)(235 + 16 - p.y[(size_t)y * 320 + x]);
    EXPECT_FALSE(CameraPatternReadCounter(p.y.data(), 320, 320, 240, &got));
}

}  // namespace
