#pragma once
// Our coded stream of the moving test picture at 640x360 (VP8 or H.264, 500 kbit/s with key
// frames asked for at frames 10 and 40, four times the rate from frame 30 on), and the check of
// what a decoder made of it against the pictures put in.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/serial_queue/serial_queue.h"
#include "test/video/pictures.h"
#include "test/video/results.h"
#include "video/transcoding/transcoding_session.h"

namespace moving_stream {

const int W = 640, H = 360, Frames = 60;
const size_t FrameBytes = (size_t)W * H * 3 / 2;
const double PsnrFloor = 30.0;  // 640x360 at 500 kbit/s

// The coded frames, one per picture; empty when the session did not deliver them all.
inline std::vector<TranscodeResults::Result> Encode(int to)
{
    PlatformSerialQueue queue("videoDispatchQueue");
    TranscodeResults encoded;
    auto session = TranscodingSession::Create(0, &encoded, &queue);
    session->start();
    // 400 kbit/s base (500 with the VP8 margin) for the first half, 1600 for the second.
    for (int n = 0; n < Frames; n++) {
        u32 base = n < Frames / 2 ? 400 : 1600;
        u32 flags = base << 16 | 4u << 4 | 63u << 10 | (n == 10 || n == 40 ? 1 : 0);
        std::vector<byte> f = MovingPicture(W, H, W, n);
        session->transcode((u32)n * 3000, 3000, 0, MallocCopy(f), (u32)f.size(), W, H, W, flags, TRANSCODING_RAW, to);
        queue.Sync([] {});
    }
    bool all = encoded.WaitFor(Frames);
    session->stop();
    queue.Sync([] {});
    if (!all) encoded.results.clear();
    return encoded.results;
}

// The raw I420 pictures a decoder wrote to file, each above the floor.
inline void ExpectPictures(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<byte> got((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(got.size(), FrameBytes * Frames) << "another number of pictures came out";
    double lowest = 1e9;
    for (int n = 0; n < Frames; n++) {
        std::vector<byte> want = MovingPicture(W, H, W, n);
        double psnr = LumaPsnr(want.data(), W, got.data() + (size_t)n * FrameBytes, W, W, H);
        EXPECT_GE(psnr, PsnrFloor) << "frame " << n;
        lowest = psnr < lowest ? psnr : lowest;
    }
    printf("lowest luma PSNR %.1f dB (floor %.1f)\n", lowest, PsnrFloor);
}

} // namespace moving_stream
