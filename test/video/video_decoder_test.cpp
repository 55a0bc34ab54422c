#include "video/video_decoder.h"

#include <memory>

#include "media/media_names.h"
#include "media_io/video_format.h"
#include "test/video/coder_fixture.h"
#include "video/video_coders.h"

namespace {

struct DecoderUser : UMediaDecoder {
    void DecodeResult(IMediaDecoder*, const void*, int len, u32 timestamp, u32, const VideoFormat* f) override
    {
        formats.push_back(*f);
        lens.push_back(len);
        (void)timestamp;
    }
    void MediaDecoderCloseResult(IMediaDecoder*) override { closed++; }
    std::vector<VideoFormat> formats;
    std::vector<int> lens;
    int closed = 0;
};

class VideoDecoderTest : public CoderTest {
protected:
    void Make(int coder) { decoder.reset(CreateVideoDecoder(mux, &user, &instanceLog, coder)); }
    void Recv(std::vector<byte> p, u32 ts, i16 seqDiff, bool marker)
    {
        decoder->Recv(p.data(), (int)p.size(), ts, seqDiff, marker);
    }
    void TearDown() override
    {
        decoder->Close();
        if (!log.requests.empty()) AnswerEnd(log.requests[0].slot);
        Pass(0);
        EXPECT_EQ(user.closed, 1);
        decoder.reset();
        CoderTest::TearDown();
    }
    DecoderUser user;
    std::unique_ptr<IMediaDecoder> decoder;
};

TEST_F(VideoDecoderTest, H264FramesGoToTheSlotWithTheirGap)
{
    Make(CODEC_H264);
    EXPECT_EQ(decoder->GetCoder(), 128);
    Recv({0x65, 1}, 100, 0, true);
    Recv({0x41, 2}, 200, 0, true);
    Recv({0x41, 3}, 300, 1, true);   // one packet lost before it: not decoded
    Recv({0x65, 4}, 400, 0, true);
    Recv({0x41, 5}, 500, 0, true);
    ASSERT_EQ(log.requests.size(), 3u);
    EXPECT_EQ(log.requests[0].data, (std::vector<byte>{0, 0, 0, 1, 0x65, 1}));
    EXPECT_EQ(log.requests[0].from, 2);
    EXPECT_EQ(log.requests[0].to, 0);
    EXPECT_EQ(log.requests[0].seqDiff, 0);
    EXPECT_EQ(log.requests[1].timestamp, 200u);
    EXPECT_EQ(log.requests[2].timestamp, 400u);
    EXPECT_EQ(log.requests[2].seqDiff, 1);  // decoding waits for a key frame
}

TEST_F(VideoDecoderTest, VpxPictureComesBackWithItsFormat)
{
    Make(CODEC_VP8);
    EXPECT_EQ(decoder->GetCoder(), 129);
    Recv({0x10, 0x00, 1}, 100, 0, true);
    Recv({0x10, 0x01, 2}, 200, 0, true);
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests[0].data, (std::vector<byte>{0x00, 1}));
    EXPECT_EQ(log.requests[0].from, 1);
    std::vector<byte> picture(1280 * 720 * 3 / 2);
    VideoTranscoderResult(log.requests[0].slot, 100, 6000, 0, (u32)picture.size(), picture.data(), 1280, 720, 1280, 1);
    VideoTranscoderResult(log.requests[0].slot, 200, 6000, 0, 96, picture.data(), 8, 8, 8, 0);
    ASSERT_EQ(user.formats.size(), 2u);
    const VideoFormat& f = user.formats[0];
    EXPECT_EQ(f.width, 1280);
    EXPECT_EQ(f.planeHeight, 720);
    EXPECT_EQ(f.frameSize, 720 * 1920);
    EXPECT_EQ(f.hd, 1);
    EXPECT_EQ(f.bitrateKbps, 700);
    EXPECT_EQ(f.bitrate, 700000);
    EXPECT_EQ(f.format, 7);
    EXPECT_EQ(f.fpsNum, 15);
    EXPECT_EQ(f.aspectX, 16);
    EXPECT_EQ(f.aspectY, 9);
    EXPECT_EQ(user.formats[1].hd, 0);
    EXPECT_EQ(user.formats[1].bitrateKbps, 350);
    EXPECT_EQ(user.formats[1].aspectX, 4);
}

TEST_F(VideoDecoderTest, Vp9NamedStreamUsesTheVp8Layout)
{
    Make(CODEC_VP9);
    EXPECT_EQ(decoder->GetCoder(), 130);
    Recv({0x90, 0x80, 0x05, 0x00, 1}, 100, 0, true);
    Recv({0x10, 0x01}, 200, 0, true);
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests[0].data, (std::vector<byte>{0x00, 1}));
    EXPECT_EQ(log.requests[0].from, 0);
}

} // namespace
