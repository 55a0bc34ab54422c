// The choices of a camera's capture: wanted width, closest preset, frame duration, picture size
// and timestamps.
#include <gtest/gtest.h>

#include "video/camera/capture_choices.h"

namespace {

TEST(CaptureChoices, WantedWidthAndClosestPreset)
{
    EXPECT_EQ(640, CameraWantedWidth(0, false, 0));
    EXPECT_EQ(1280, CameraWantedWidth(0, true, 180));
    EXPECT_EQ(480, CameraWantedWidth(0, false, 90));
    EXPECT_EQ(720, CameraWantedWidth(0, true, 270));
    EXPECT_EQ(960, CameraWantedWidth(960, true, 90));
    // 960 is as far from 640 as from 1280: the earlier preset stays.
    EXPECT_EQ(1, CameraClosest({352, 640, 1280}, 960));
    EXPECT_EQ(2, CameraClosest({352, 640, 1280}, 1000));
    EXPECT_EQ(0, CameraClosest({352}, 5000));
    EXPECT_EQ(-1, CameraClosest({}, 640));
}

CameraRateRange Rates(int lo, int hi)
{
    return {CMTimeMake(1, hi), CMTimeMake(1, lo)};
}

TEST(CaptureChoices, FrameDurationNearestTenPerSecond)
{
    struct Case {
        const char* name;
        std::vector<CameraRateRange> ranges;
        bool chosen;
        CMTime duration;
        int slow, fast;
    } cases[] = {
        {"slow side preferred", {Rates(15, 30), Rates(1, 5)}, true, CMTimeMake(1, 5), 1, 0},
        {"range holding 10/s", {Rates(2, 30)}, true, CMTimeMake(1, 10), 0, 0},
        {"only faster: the slowest", {Rates(15, 30)}, true, CMTimeMake(1, 15), -1, 0},
        {"slower ranges: the fastest", {Rates(1, 5), Rates(2, 8), Rates(1, 3)}, true, CMTimeMake(1, 8), 1, -1},
        {"faster ranges: the slowest", {Rates(20, 30), Rates(12, 25), Rates(14, 60)}, true, CMTimeMake(1, 12), -1, 1},
        {"exactly 10 stops the scan", {Rates(10, 10), Rates(2, 30)}, true, CMTimeMake(1, 10), 0, 0},
        {"no range", {}, false, kCMTimeInvalid, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraDurationChoice got = CameraChooseFrameDuration(c.ranges);
        EXPECT_EQ(c.chosen, got.chosen);
        if (c.chosen) {
            EXPECT_EQ(0, CMTimeCompare(c.duration, got.duration));
        }
        EXPECT_EQ(c.slow, got.slowIndex);
        EXPECT_EQ(c.fast, got.fastIndex);
    }
}

TEST(CaptureChoices, PictureSizeFromPreference)
{
    struct Case {
        int camW, camH, prefW, prefH;
        unsigned rotation;
        int w, h;
    } cases[] = {
        {1280, 720, 1280, 720, 0, 1280, 720},
        {640, 480, 640, 360, 0, 640, 360},   // 60 rows cropped at top and bottom
        {650, 480, 640, 480, 0, 640, 480},
        {640, 480, 500, 300, 0, 640, 480},   // neither 16:9 nor 4:3
        {640, 480, 0, 0, 0, 640, 480},       // no preference
        {640, 480, 500, 300, 90, 480, 320},  // turned: sides swapped, height halved
        // A 4:3 preference on a wide camera: 4:3 within its height, never larger than the camera.
        {1280, 720, 640, 480, 0, 960, 720},
        {352, 288, 1280, 720, 0, 320, 180},
        {40, 30, 640, 360, 0, 40, 30},       // too narrow for a 64-pixel width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.camW << "x" << c.camH << " pref " << c.prefW << "x" << c.prefH);
        int w = 0, h = 0;
        CameraTargetSize(c.camW, c.camH, c.prefW, c.prefH, c.rotation, &w, &h);
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
    }
}

TEST(CaptureChoices, TimestampsSnapAndDoNotOverflow)
{
    struct Case {
        i64 previous, value;
        i32 timescale;
        u32 ticks;
    } cases[] = {
        {0, 1, 30, 3000},
        {600, 620, 600, 3000},
        {1000000000, 1000000000 + 33388889, 1000000000, 3000},  // 3005 ticks
        {0, 3370, 90000, 3375},
        {0, 3011, 90000, 3011},
        {0, 364, 90000, 364},
        // Nanosecond clocks of a machine up for years: the product with 90000 would overflow.
        {INT64_C(200000000000000000), INT64_C(200000000033333333), 1000000000, 3000},
        {INT64_C(9000000000000000000), INT64_C(9000000000100000000), 1000000000, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.value << " / " << c.timescale);
        EXPECT_EQ(c.ticks, CameraTimestampTicks(c.previous, c.value, c.timescale));
    }
}

}  // namespace
