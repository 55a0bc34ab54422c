// ffmpeg sends a test picture as RTP (VP8, and H.264 with FU-A and STAP-A packets) to loopback;
// the packets reach our depacketizers in order, with a loss and with a swap; the frames rebuilt
// are decoded (VP8 by our transcoding session, H.264 by ffmpeg from the Annex B stream we wrote)
// and compared with the pictures ffmpeg made.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "platform/serial_queue/serial_queue.h"
#include "test/interop/ffmpeg_tool.h"
#include "test/interop/video/rtp_capture.h"
#include "test/video/pictures.h"
#include "test/video/results.h"
#include "video/rtp/h264_depacketizer.h"
#include "video/rtp/vp8_depacketizer.h"
#include "video/rtp/annex_b.h"
#include "video/transcoding/sequence_gap.h"
#include "video/transcoding/transcoding_session.h"

namespace {

const int W = 640, H = 360, Frames = 60, Gop = 15;
const size_t FrameBytes = (size_t)W * H * 3 / 2;
const double PsnrFloor = 30.0;  // 2 Mbit/s at 640x360: well above any artefact of a broken frame

std::vector<std::string> Source()
{
    return {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-frames:v", std::to_string(Frames), "-pix_fmt",
            "yuv420p"};
}

class FfmpegRtpReceiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::string> args = Source();
        args.insert(args.end(), {"-f", "rawvideo", ffmpeg.Path("ref.yuv")});
        ASSERT_TRUE(ffmpeg.Run(args)) << "ffmpeg made no reference pictures";
        std::ifstream f(ffmpeg.Path("ref.yuv"), std::ios::binary);
        reference.assign(std::istreambuf_iterator<char>(f), {});
        ASSERT_EQ(reference.size(), FrameBytes * Frames);
    }
    const byte* Reference(u32 timestamp) const
    {
        u32 n = (timestamp - firstTimestamp) / 3000;
        return n < (u32)Frames ? reference.data() + n * FrameBytes : nullptr;
    }

    Ffmpeg ffmpeg;
    std::vector<byte> reference;
    u32 firstTimestamp = 0;
};

// Rebuilt VP8 frames go to a transcoding session for decoding.
struct Vp8Receiver : UDepacketizer {
    explicit Vp8Receiver(PlatformSerialQueue* q) : session(TranscodingSession::Create(0, &results, q))
    {
        session->start();
    }
    void FrameComplete(const byte* data, int len, u32 timestamp, bool afterGap) override
    {
        std::vector<byte> f(data, data + len);
        session->transcode(timestamp, 3000, afterGap ? 1 : 0, MallocCopy(f), (u32)len, 0, 0, 0, 0, TRANSCODING_VP8,
                           TRANSCODING_RAW);
        frames++;
    }
    TranscodeResults results;
    std::shared_ptr<TranscodingSession> session;
    int frames = 0;
};

struct Vp8Case {
    const char* name;
    std::vector<size_t> drop;
    std::vector<size_t> swap;
};

TEST_F(FfmpegRtpReceiveTest, Vp8InOrderWithLossAndWithSwap)
{
    std::vector<std::string> args = Source();
    args.insert(args.end(), {"-c:v", "libvpx", "-b:v", "2M", "-g", std::to_string(Gop), "-deadline", "realtime",
                             "-error-resilient", "1"});
    std::string error;
    std::vector<RtpPacket> packets = CaptureFfmpegRtp(args, &error);
    ASSERT_TRUE(error.empty()) << error;
    firstTimestamp = packets[0].timestamp;
    size_t mid = packets.size() / 2;
    Vp8Case cases[] = {{"in order", {}, {}}, {"one lost", {mid}, {}}, {"two swapped", {}, {mid}}};
    for (const Vp8Case& c : cases) {
        PlatformSerialQueue queue("videoDispatchQueue");
        Vp8Receiver rx(&queue);
        Vp8Depacketizer d(&rx, nullptr, this);
        for (const Delivered& p : Deliver(packets, c.drop, c.swap))
            d.Recv(p.packet->payload.data(), (int)p.packet->payload.size(), p.packet->timestamp, p.seqDiff,
                   p.packet->marker);
        // Every result is on the main queue once the video queue has run dry.
        queue.Sync([] {});
        PlatformMainQueueDrain();
        rx.session->stop();
        queue.Sync([] {});
        const auto& got = rx.results.results;
        if (c.drop.empty() && c.swap.empty()) {
            EXPECT_EQ(got.size(), (size_t)Frames - 1) << c.name;  // the last waits
        }
        else {
            EXPECT_LT(got.size(), (size_t)Frames - 1) << c.name;
            EXPECT_GE(got.size(), (size_t)Frames - 1 - 2 * Gop) << c.name;
        }
        u32 previous = 0;
        for (const auto& r : got) {
            const byte* want = Reference(r.timestamp);
            ASSERT_TRUE(want) << c.name;
            ASSERT_EQ(r.width, (u32)W);
            ASSERT_EQ(r.height, (u32)H);
            EXPECT_GE(LumaPsnr(want, W, r.data.data(), (int)r.stride, W, H), PsnrFloor)
                << c.name << " frame " << (r.timestamp - firstTimestamp) / 3000;
            // A picture after a gap is a key frame and says how many frames were skipped.
            u32 n = (r.timestamp - firstTimestamp) / 3000;
            if (&r != &got[0] && n != previous + 1) {
                EXPECT_EQ(r.flags, 1u) << c.name;
                EXPECT_NE(r.seqDiff, 0) << c.name;
            }
            previous = n;
        }
    }
}

// Rebuilt H.264 access units go into an Annex B file while the gap rules allow (after a loss,
// from the next IDR on).
struct H264Receiver : UDepacketizer {
    void FrameComplete(const byte* data, int len, u32 timestamp, bool afterGap) override
    {
        bool idr = false;
        AnnexBSplitter split(data, (size_t)len);
        const byte* unit;
        size_t n;
        while (split.Next(&unit, &n)) idr |= n > 0 && (unit[0] & 0x1f) == 5;
        i16 diff;
        if (!gap.Admit((u32)len, afterGap ? 1 : 0, idr, &diff)) return;
        stream.insert(stream.end(), data, data + len);
        timestamps.push_back(timestamp);
    }
    SequenceGap gap;
    std::vector<byte> stream;
    std::vector<u32> timestamps;
};

TEST_F(FfmpegRtpReceiveTest, H264FuAAndStapAInOrderAndWithLoss)
{
    std::vector<std::string> args = Source();
    args.insert(args.end(), {"-c:v", "libx264", "-profile:v", "high", "-tune", "zerolatency", "-b:v", "2M", "-g",
                             std::to_string(Gop), "-x264-params", "repeat-headers=1"});
    std::string error;
    std::vector<RtpPacket> packets = CaptureFfmpegRtp(args, &error);
    ASSERT_TRUE(error.empty()) << error;
    firstTimestamp = packets[0].timestamp;
    bool fuA = false, stapA = false;
    for (const RtpPacket& p : packets) {
        fuA |= !p.payload.empty() && (p.payload[0] & 0x1f) == 28;
        stapA |= !p.payload.empty() && (p.payload[0] & 0x1f) == 24;
    }
    EXPECT_TRUE(fuA) << "ffmpeg sent no FU-A packet";
    EXPECT_TRUE(stapA) << "ffmpeg sent no STAP-A packet";
    for (bool lose : {false, true}) {
        H264Receiver rx;
        H264Depacketizer d(&rx, nullptr, this);
        std::vector<size_t> drop;
        if (lose) drop.push_back(packets.size() / 2);
        for (const Delivered& p : Deliver(packets, drop, {}))
            d.Recv(p.packet->payload.data(), (int)p.packet->payload.size(), p.packet->timestamp, p.seqDiff,
                   p.packet->marker);
        if (!lose) {
            ASSERT_EQ(rx.timestamps.size(), (size_t)Frames - 1);
        }
        else {
            ASSERT_LT(rx.timestamps.size(), (size_t)Frames - 1);
            ASSERT_GE(rx.timestamps.size(), (size_t)Frames - 1 - 2 * Gop);
        }
        std::ofstream(ffmpeg.Path("got.h264"), std::ios::binary)
            .write((const char*)rx.stream.data(), (std::streamsize)rx.stream.size());
        ASSERT_TRUE(ffmpeg.Run({"-f", "h264", "-i", ffmpeg.Path("got.h264"), "-f", "rawvideo",
                                ffmpeg.Path("got.yuv")}))
            << "ffmpeg could not decode the rebuilt stream";
        std::ifstream f(ffmpeg.Path("got.yuv"), std::ios::binary);
        std::vector<byte> got((std::istreambuf_iterator<char>(f)), {});
        ASSERT_EQ(got.size(), rx.timestamps.size() * FrameBytes) << "lose=" << lose;
        for (size_t i = 0; i < rx.timestamps.size(); i++)
            EXPECT_GE(LumaPsnr(Reference(rx.timestamps[i]), W, got.data() + i * FrameBytes, W, W, H), PsnrFloor)
                << "lose=" << lose << " frame " << i;
    }
}

} // namespace
