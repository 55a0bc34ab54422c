#include <memory>

#include "media/media_names.h"
#include "media_io/video_format.h"
#include "test/video/coder_fixture.h"
#include "video/key_frame_hold_off.h"
#include "video/video_coders.h"
#include "video/video_encoder_h264.h"
#include "video/video_encoder_vpx.h"

namespace {

struct EncoderUser : UMediaEncoder {
    void EncodeResult(IMediaEncoder*, const void*, int len, u32 timestamp, u32) override
    {
        results.push_back({len, timestamp});
    }
    void MediaEncoderCloseResult(IMediaEncoder*) override { closed++; }
    struct Result {
        int len;
        u32 timestamp;
    };
    std::vector<Result> results;
    int closed = 0;
};

VideoFormat Format(bool appSharing, int kbps)
{
    VideoFormat f{};
    f.width = f.planeWidth = 64;
    f.height = f.planeHeight = 32;
    f.stride = 64;
    f.bitrateKbps = kbps;
    f.bitrate = kbps * 1000;
    f.format = VIDEO_FORMAT_I420;
    f.appSharing = appSharing;
    f.fpsNum = 30;
    f.fpsDen = 1;
    return f;
}

class VideoEncoderTest : public CoderTest {
protected:
    void TearDown() override
    {
        if (encoder) {
            encoder->Close();
            if (!log.requests.empty()) AnswerEnd(log.requests[0].slot);
            Pass(0);
            EXPECT_EQ(user.closed, 1);
            encoder.reset();
        }
        CoderTest::TearDown();
    }
    // Closes the encoder of an earlier case, so that a table's next case starts anew.
    void Remake()
    {
        if (!encoder) return;
        encoder->Close();
        if (!log.requests.empty()) AnswerEnd(log.requests[0].slot);
        Pass(0);
        encoder.reset();
        user.closed = 0;
        log.requests.clear();
    }
    void Make(int coder, bool appSharing, int kbps = 350)
    {
        encoder.reset(CreateVideoEncoder(mux, &user, &instanceLog, coder));
        format = Format(appSharing, kbps);
        encoder->Initialize(&format);
    }
    void Sample(u32 ts) { encoder->EncodeSample(picture.data(), (int)picture.size(), ts, 33, &format); }
    u32 LastFlags() const { return log.requests.back().flags; }
    // A coded frame of len bytes comes back for the newest request.
    void Result(int len, bool key)
    {
        std::vector<byte> data((size_t)len, 0);
        VideoTranscoderResult(log.requests.back().slot, log.requests.back().timestamp, 33, 0, (u32)len, data.data(), 64,
                              32, 64, key ? 1 : 0);
    }
    VideoEncoderVPX* Vpx() { return static_cast<VideoEncoderVPX*>(encoder.get()); }

    std::vector<byte> picture = std::vector<byte>(64 * 32 * 3 / 2, 0x80);
    VideoFormat format;
    EncoderUser user;
    std::unique_ptr<IMediaEncoder> encoder;
};

TEST_F(VideoEncoderTest, H264KeyFrameOnceForSeveralRequests)
{
    Make(CODEC_H264, false, 700);
    EXPECT_EQ(encoder->GetCoder(), 128);
    Sample(1);
    encoder->FullIntraRequest();
    encoder->FullIntraRequest();
    Sample(2);
    Sample(3);
    encoder->FullIntraRequest();
    encoder->EncodeSample(nullptr, 0, 4, 33, &format);  // marks it served
    Sample(5);
    ASSERT_EQ(log.requests.size(), 4u);
    EXPECT_EQ(log.requests[0].flags, 700u << 16);
    EXPECT_EQ(log.requests[1].flags, 700u << 16 | 1);
    EXPECT_EQ(log.requests[2].flags, 700u << 16);
    EXPECT_EQ(log.requests[3].flags, 700u << 16);
    EXPECT_EQ(log.requests[0].to, 2);
    Result(100, true);
    ASSERT_EQ(user.results.size(), 1u);
    EXPECT_EQ(user.results[0].len, 100);
}

// The first request is served at once, those inside the hold-off once when it ends: a camera's
// encoder holds off 300 ms (a peer's picture loss is answered quickly), a shared application's 3 s.
TEST_F(VideoEncoderTest, KeyFrameHoldOff)
{
    struct Case {
        int coder;
        bool appSharing;
        unsigned holdOffMs;
    };
    for (const Case& c : {Case{CODEC_VP8, false, 300}, Case{CODEC_VP8, true, 3000},
                          Case{CODEC_H264, false, 300}}) {
        SCOPED_TRACE(testing::Message() << c.coder << " sharing=" << c.appSharing);
        Remake();
        Make(c.coder, c.appSharing);
        Sample(1);
        EXPECT_EQ(LastFlags() & 1, 0u);
        if (c.coder == CODEC_VP8 && !c.appSharing) {
            EXPECT_EQ(LastFlags(), 350u << 16 | 63u << 10 | 4u << 4);
        }
        encoder->FullIntraRequest();
        Sample(2);
        EXPECT_EQ(LastFlags() & 1, 1u);
        Pass(c.holdOffMs / 3);
        for (int i = 0; i < 5; i++) encoder->FullIntraRequest();  // inside the hold-off
        Sample(3);
        EXPECT_EQ(LastFlags() & 1, 0u);
        Pass(c.holdOffMs - c.holdOffMs / 3 - 1);
        Sample(4);
        EXPECT_EQ(LastFlags() & 1, 0u);
        Pass(1);  // the hold-off ends: one key frame for the five
        Sample(5);
        EXPECT_EQ(LastFlags() & 1, 1u);
        Sample(6);
        EXPECT_EQ(LastFlags() & 1, 0u);
        Pass(c.holdOffMs);  // no request waited: no key frame
        Sample(7);
        EXPECT_EQ(LastFlags() & 1, 0u);
        encoder->EncodeSample(nullptr, 0, 8, 33, &format);
    }
}

// The key frame that served requests held back starts the hold-off again: a request soon after it
// waits for the hold-off's end.
TEST_F(VideoEncoderTest, VpxHoldOffRestartsWithTheDeferredKeyFrame)
{
    for (bool appSharing : {false, true}) {
        SCOPED_TRACE(appSharing ? "sharing" : "camera");
        const unsigned holdOff = appSharing ? KeyFrameHoldOff::sharingMs : KeyFrameHoldOff::cameraMs;
        Remake();
        Make(CODEC_VP8, appSharing);
        encoder->FullIntraRequest();
        Sample(1);
        EXPECT_EQ(LastFlags() & 1, 1u);
        Pass(holdOff / 3);
        encoder->FullIntraRequest();      // held back
        Pass(holdOff - holdOff / 3);      // the hold-off ends: the deferred key frame
        Sample(2);
        EXPECT_EQ(LastFlags() & 1, 1u);
        Pass(holdOff / 3);
        encoder->FullIntraRequest();  // inside the new hold-off
        Sample(3);
        EXPECT_EQ(LastFlags() & 1, 0u) << "the hold-off did not restart with the deferred key frame";
        Pass(holdOff - holdOff / 3 - 1);
        Sample(4);
        EXPECT_EQ(LastFlags() & 1, 0u);
        Pass(1);
        Sample(5);
        EXPECT_EQ(LastFlags() & 1, 1u);
        encoder->EncodeSample(nullptr, 0, 6, 33, &format);
    }
}

TEST_F(VideoEncoderTest, VpxEmptySampleClearsForcedKeyFrame)
{
    Make(CODEC_VP9, false);
    EXPECT_EQ(encoder->GetCoder(), 130);
    encoder->FullIntraRequest();
    encoder->EncodeSample(nullptr, 0, 1, 33, &format);
    Sample(2);
    EXPECT_EQ(LastFlags() & 1, 0u);
    EXPECT_EQ(log.requests.back().to, 0);  // VP9 travels as raw
}

TEST_F(VideoEncoderTest, NackInsideTheKeyFrameForcesOne)
{
    struct Case {
        u16 last, first, pid, blp;
        bool key;
    } cases[] = {
        {110, 100, 90, 1 << 13, true},     // PID + 14 inside
        {110, 100, 96, 1 << 3, true},      // PID + 4 inside
        {110, 100, 96, 1 << 2, false},     // PID + 3 outside
        {110, 100, 105, 0, true},
        {110, 100, 110, 0, true},          // exactly the last
        {110, 100, 100, 0, true},          // exactly the first
        {110, 100, 111, 0, false},         // just past the last
        {94, 80, 78, 1 << 15, true},       // PID + 16 is the last
        {110, 100, 95, 1 << 15, false},    // PID + 16 just past it
        {100, 100, 100, 0xffff, false},    // no range known
        {5, 65530, 65533, 0, true},        // wrapped range
        {5, 65530, 65520, 1 << 9, true},   // 65530 via BLP
        {5, 65530, 10, 0xffff, false},
        {5, 65530, 5, 0, true},            // the last of a wrapped range
    };
    for (const Case& c : cases) {
        Make(CODEC_VP8, false);
        byte record[8] = {0, 0, 0, 50, (byte)(c.last >> 8), (byte)c.last, (byte)(c.first >> 8), (byte)c.first};
        encoder->KeyFrameSequences(record);
        byte nack[4] = {(byte)(c.pid >> 8), (byte)c.pid, (byte)(c.blp >> 8), (byte)c.blp};
        encoder->RtpNackMessage(nack);
        encoder->RtpNackMessage(nullptr);
        Sample(1);
        EXPECT_EQ(LastFlags() & 1, c.key ? 1u : 0u) << c.pid << " " << c.blp;
        encoder->Close();
        AnswerEnd(log.requests.back().slot);
        encoder.reset();
        user.closed = 0;
        log.requests.clear();
    }
}

TEST_F(VideoEncoderTest, SharingModeDropsOverBudget)
{
    Make(CODEC_VP8, true, 1000);
    EXPECT_EQ(Vpx()->QMin(), 12u);
    EXPECT_EQ(Vpx()->QMax(), 45u);
    // 10 frames/s of 30 kB: 2400 kbit/s, 300 kB in the last second against a 187.5 kB limit.
    u32 ts = 1000;
    int sent = 0;
    for (int i = 0; i < 40; i++, ts += 100) {
        size_t before = log.requests.size();
        Sample(ts);
        if (log.requests.size() > before) {
            Result(30000, false);
            sent++;
        }
    }
    EXPECT_LT(sent, 40);
    EXPECT_GT(sent, 10);
    // Bounds relax by one for a small result, down to (40, 52).
    Sample(ts += 1000000);
    Result(1500, false);
    EXPECT_EQ(Vpx()->QMin(), 12u);
    EXPECT_EQ(Vpx()->QMax(), 45u);
}

TEST_F(VideoEncoderTest, SharingKeyFrameLimitsAndRamp)
{
    Make(CODEC_VP8, true, 1000);
    Sample(1000);
    EXPECT_EQ(LastFlags() & 4, 4u);  // bounds applied at the start
    Result(85000, true);             // the last key frame was large
    encoder->FullIntraRequest();
    Sample(2000);
    EXPECT_EQ(LastFlags() & 1, 1u);
    EXPECT_EQ(LastFlags() >> 4 & 0x3f, 60u);
    EXPECT_EQ(LastFlags() >> 10 & 0x3f, 63u);
    Result(1500, true);  // small: bounds relax to (59, 62) and it becomes the last key frame
    EXPECT_EQ(Vpx()->QMin(), 59u);
    EXPECT_EQ(Vpx()->QMax(), 62u);
    Pass(5000);  // first ramp step
    EXPECT_EQ(Vpx()->QMin(), 50u);
    EXPECT_EQ(Vpx()->QMax(), 60u);
    Sample(3000);
    EXPECT_EQ(LastFlags() & 5, 0u);  // new bounds, no key frame
    Pass(7500);
    EXPECT_EQ(Vpx()->QMin(), 40u);
    Pass(10000);
    EXPECT_EQ(Vpx()->QMin(), 25u);
    Sample(4000);
    EXPECT_EQ(LastFlags() & 1, 1u);  // this step asks for a key frame; small last key frame keeps (25, 50)
    EXPECT_EQ(LastFlags() >> 4 & 0x3f, 25u);
}

} // namespace
