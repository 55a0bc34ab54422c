// The local encoder's reduced picture: 24-bit and packed 4:2:2 frames shrunk to 320x240 by taking
// every n-th pixel (pair) of every m-th row of the centred area, then made I420 as libyuv does.
#include <gtest/gtest.h>
#include <libyuv/convert.h>

#include <random>
#include <vector>

#include "video/camera/camera_shrink.h"

namespace {

VideoFormat Packed(int width, int height, int format, int bytesPerPixel)
{
    VideoFormat f{};
    f.planeWidth = f.width = width;
    f.planeHeight = f.height = height;
    f.stride = width * bytesPerPixel + 8;  // rows with padding
    f.frameSize = f.stride * height;
    f.format = format;
    f.bitrateKbps = 700;
    f.hd = 1;
    return f;
}

TEST(CameraShrink, PackedFramesShrinkToI420AsLibyuvConvertsTheSubsampledPixels)
{
    struct Case {
        int format, bytesPerPixel, width, height;
    };
    std::mt19937 random(7);
    for (const Case& c : {Case{VIDEO_FORMAT_RGB24, 3, 640, 480}, Case{VIDEO_FORMAT_RGB24, 3, 650, 485},
                          Case{VIDEO_FORMAT_YUV422, 2, 640, 480}, Case{VIDEO_FORMAT_YUV422, 2, 650, 485}}) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        VideoFormat f = Packed(c.width, c.height, c.format, c.bytesPerPixel);
        std::vector<byte> frame((size_t)f.frameSize);
        for (byte& b : frame) b = (byte)random();
        // The pixels the shrink takes: rows and columns from the centred rest on, every step-th
        // (whole pixel pairs for 4:2:2, the start rounded down to a pair).
        const int w = 320, h = 240, sv = c.height / h, sh = c.width / w;
        const int row0 = c.height % h / 2, col0 = c.bytesPerPixel == 2 ? c.width % w / 2 & ~1 : c.width % w / 2;
        std::vector<byte> taken((size_t)w * h * c.bytesPerPixel);
        for (int r = 0; r < h; r++)
            for (int x = 0; x < w; x++) {
                int from = c.bytesPerPixel == 2 ? col0 + (x / 2) * sh * 2 + x % 2 : col0 + x * sh;
                for (int k = 0; k < c.bytesPerPixel; k++)
                    taken[((size_t)r * w + x) * c.bytesPerPixel + k] =
                        frame[(size_t)(row0 + r * sv) * f.stride + (size_t)from * c.bytesPerPixel + k];
            }
        std::vector<byte> want((size_t)w * h * 3 / 2);
        byte *y = want.data(), *cb = y + w * h, *cr = cb + w * h / 4;
        if (c.bytesPerPixel == 3) libyuv::RGB24ToI420(taken.data(), w * 3, y, w, cb, w / 2, cr, w / 2, w, h);
        else libyuv::YUY2ToI420(taken.data(), w * 2, y, w, cb, w / 2, cr, w / 2, w, h);

        std::vector<byte> picture;
        VideoFormat reduced{};
        ASSERT_TRUE(CameraShrinkToI420(frame.data(), frame.size(), f, &picture, &reduced));
        EXPECT_EQ(picture, want);
        EXPECT_EQ(reduced.format, VIDEO_FORMAT_I420);
        EXPECT_EQ(reduced.width, w);
        EXPECT_EQ(reduced.height, h);
        EXPECT_EQ(reduced.planeWidth, w);
        EXPECT_EQ(reduced.planeHeight, h);
        EXPECT_EQ(reduced.stride, w);
        EXPECT_EQ(reduced.frameSize, (int)picture.size());
        EXPECT_EQ(reduced.bitrateKbps, 700);  // the rest is the frame's
    }
}

TEST(CameraShrink, FramesItCannotReadAreRefused)
{
    const VideoFormat good = Packed(640, 480, VIDEO_FORMAT_YUV422, 2);
    struct Case {
        const char* what;
        VideoFormat f;
        size_t length;
    };
    VideoFormat i420 = good, narrow = good, small = Packed(300, 480, VIDEO_FORMAT_RGB24, 3);
    i420.format = VIDEO_FORMAT_I420;
    narrow.stride = 640;
    std::vector<byte> frame((size_t)good.frameSize + 4096);
    for (const Case& c : {Case{"shorter than its rows", good, (size_t)good.frameSize - 1},
                          Case{"I420", i420, (size_t)good.frameSize}, Case{"stride narrower than the pixels", narrow,
                                                                          (size_t)good.frameSize},
                          Case{"narrower than the reduced picture", small, frame.size()}}) {
        std::vector<byte> picture;
        VideoFormat reduced{};
        EXPECT_FALSE(CameraShrinkToI420(frame.data(), c.length, c.f, &picture, &reduced)) << c.what;
        EXPECT_TRUE(picture.empty()) << c.what;
    }
}

}  // namespace
