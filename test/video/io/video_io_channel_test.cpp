// One video channel: registration, coder changes, feedback events, its close, and the conference
// mix it sends.
#include <algorithm>
#include <vector>

#include "media/media_names.h"
#include "test/video/io/video_io_fixture.h"
#include "video/io/video_mix.h"

namespace video_io_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(VideoMixTest, ACameraPictureBesideASmallerOneIsCentredOnTheRight)
{
    const VideoFormat f1 = I420(640, 480), f2 = I420(320, 240);
    int width = 0, height = 0;
    ASSERT_TRUE(MixSize(&f1, &f2, &width, &height));
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 480);
    std::vector<byte> left(f1.frameSize, 10), right(f2.frameSize, 200);
    std::fill(right.begin() + 320 * 240, right.end(), 90);  // its chroma
    std::vector<byte> mix(MixBufferSize(width, height));
    const MixSource l = {left.data(), left.size(), &f1}, r = {right.data(), right.size(), &f2};
    ASSERT_TRUE(MixPictures(mix.data(), mix.size(), width, height, l, &r));
    auto y = [&](int row, int col) { return mix[(size_t)row * width + col]; };
    auto u = [&](int row, int col) { return mix[(size_t)width * height + (size_t)row * (width / 2) + col]; };
    EXPECT_EQ(y(0, 0), 10);
    EXPECT_EQ(y(479, 639), 10);
    EXPECT_EQ(y(119, 640), 50);  // ground above the right picture
    EXPECT_EQ(y(120, 640), 200);
    EXPECT_EQ(y(359, 959), 200);
    EXPECT_EQ(y(360, 959), 50);
    EXPECT_EQ(u(59, 320), 127);
    EXPECT_EQ(u(60, 320), 90);
    EXPECT_EQ(u(179, 479), 90);
    EXPECT_EQ(u(180, 479), 127);
}

// Sizes are checked against the buffers: a picture larger than its data, or a mix buffer smaller
// than the mix, is refused and nothing is written.
TEST(VideoMixTest, PicturesThatDoNotLieInTheirBuffersAreRefused)
{
    const VideoFormat f1 = I420(64, 48), f2 = I420(32, 24);
    std::vector<byte> left(f1.frameSize, 10), right(f2.frameSize, 200), mix(MixBufferSize(96, 48), 1);
    struct Case {
        const char* what;
        size_t leftLen, rightLen, mixLen;
        int mixWidth;
        VideoFormat leftFormat;
    };
    VideoFormat narrowStride = f1;
    narrowStride.stride = 32;
    VideoFormat tallPlane = f1;
    tallPlane.planeHeight = 96;
    for (const Case& c : {Case{"left short", left.size() - 1, right.size(), mix.size(), 96, f1},
                          Case{"right short", left.size(), right.size() - 1, mix.size(), 96, f1},
                          Case{"mix short", left.size(), right.size(), mix.size() - 1, 96, f1},
                          Case{"mix narrow", left.size(), right.size(), mix.size(), 80, f1},
                          Case{"stride below width", left.size(), right.size(), mix.size(), 96, narrowStride},
                          Case{"plane taller than data", left.size(), right.size(), mix.size(), 96, tallPlane}}) {
        const MixSource l = {left.data(), c.leftLen, &c.leftFormat}, r = {right.data(), c.rightLen, &f2};
        EXPECT_FALSE(MixPictures(mix.data(), c.mixLen, c.mixWidth, 48, l, &r)) << c.what;
        EXPECT_EQ(mix[0], 1) << c.what;
    }
}

TEST(VideoMixTest, OddSizesStayWithinTheirPlanes)
{
    const VideoFormat f1 = I420(7, 5), f2 = I420(3, 3);
    std::vector<byte> left(7 * 5 + 2 * 3 * 2, 10), right(3 * 3 + 2 * 1 * 1, 200);
    int width = 0, height = 0;
    ASSERT_TRUE(MixSize(&f1, &f2, &width, &height));
    std::vector<byte> mix(MixBufferSize(width, height));
    const MixSource l = {left.data(), left.size(), &f1}, r = {right.data(), right.size(), &f2};
    EXPECT_TRUE(MixPictures(mix.data(), mix.size(), width, height, l, &r));
}

TEST_F(VideoIoTest, AMixOfAnotherPixelFormatIsRefusedAndNotEncoded)
{
    VideoIoChannel* c = OpenChannel("a", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    Take();
    VideoFormat f = I420(64, 48);
    f.format = VIDEO_FORMAT_YUV422;
    std::vector<byte> data(64 * 48 * 2, 0);
    const MixSource own = {data.data(), data.size(), &f};
    c->Mix(own, nullptr, 0, 0);
    EXPECT_THAT(Take(), ElementsAre("e1 create 129", "e1 init 128x48"));  // the encoder is made, nothing encoded
}

TEST_F(VideoIoTest, ASecondOpenRegistersOnceAndTheSameCoderChangesNothing)
{
    VideoIoChannel* a = OpenChannel("a", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    a->Open();
    OpenChannel("b", "b", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    EXPECT_TRUE(a->conference);
    Take();
    a->Initialize(nullptr, "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP, false);
    EXPECT_THAT(Take(), IsEmpty());
    a->Initialize(nullptr, "a", CODEC_VP9, VIDEO_CONN_REMOTE_RTP, false);
    EXPECT_THAT(Take(), ElementsAre("d1 close", "d3 create 130"));
}

TEST_F(VideoIoTest, CloseCompletesOnlyAfterTheDecoderAndEncoderClosed)
{
    VideoIoChannel* c = OpenChannel("a", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    const VideoFormat f = I420(32, 24);
    std::vector<byte> data(f.frameSize, 0);
    c->Transcoding(data.data(), (int)data.size(), 0, 0, &f);  // makes its encoder
    Take();
    Call([&] { c->Close(); });
    EXPECT_THAT(Take(), ElementsAre("e1 close", "d1 close"));
    Pass(0);
    Pass(0);
    EXPECT_THAT(Take(), ElementsAre("a close complete"));
    std::vector<byte> payload(10, 0);
    c->RtpRecv(payload.data(), payload.size(), 0, 0, true);  // after Close: ignored
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(VideoIoTest, AChannelWithoutCodersClosesFromALaterPass)
{
    ChannelUser bare("bare");
    auto* c = static_cast<VideoIoChannel*>(io->CreateChannel(&bare));
    Call([&] {
        c->Open();
        c->Close();
    });
    Pass(0);
    Calls calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "bare close complete"), 1);
    delete c;
}

TEST_F(VideoIoTest, ACoderWithoutASlotIsReportedAndADecoderThatGetsOneAsksForAKeyFrame)
{
    VideoIoChannel* c = OpenChannel("a", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    const VideoFormat f = I420(32, 24);
    std::vector<byte> data(f.frameSize, 0);
    c->Transcoding(data.data(), (int)data.size(), 0, 0, &f);  // makes its encoder
    FakeEncoder* encoder = state.encoderList.at(0);
    FakeDecoder* decoder = state.decoderList.at(0);
    Take();
    encoder->Slot(false);
    decoder->Slot(false);
    EXPECT_THAT(Take(), ElementsAre("a error 0x5000d No video coder free: the picture to send waits for one",
                                    "a error 0x5000d No video coder free: the picture received waits for one"));
    // A new encoder starts with a key frame; a decoder starts mid-stream.
    encoder->Slot(true);
    decoder->Slot(true);
    EXPECT_THAT(Take(), ElementsAre("a fir"));
    // The coders of an earlier coder choice are no longer the channel's.
    c->Initialize(nullptr, "a", CODEC_VP9, VIDEO_CONN_REMOTE_RTP, false);
    Take();
    encoder->Slot(false);
    decoder->Slot(true);
    EXPECT_THAT(Take(), IsEmpty());
}

// A conference that forms while a peer's stream runs: the channel's decoder begins mid-stream
// and asks the peer for a key frame once; a channel whose decoding begins with its stream does not.
TEST_F(VideoIoTest, ADecoderThatBeginsMidStreamAsksForAKeyFrameOnce)
{
    const u8 packet[16] = {0x10};
    VideoIoChannel* a = OpenChannel("a", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    a->RtpRecv(packet, sizeof packet, 0, 1, true);
    a->RtpRecv(packet, sizeof packet, 3000, 1, true);
    VideoIoChannel* b = OpenChannel("b", "b", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    ASSERT_TRUE(a->conference && b->conference);
    Take();
    for (u32 ts : {6000u, 9000u}) {
        a->RtpRecv(packet, sizeof packet, ts, 1, true);
        b->RtpRecv(packet, sizeof packet, ts, 1, true);
    }
    Calls calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a fir"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b fir"), 0);
}

TEST_F(VideoIoTest, FeedbackEventsActOnlyOnPeerChannels)
{
    FakeWebcam* cam = Plug("cam1");
    (void)cam;
    io->StartLocalVideoEncoder(nullptr, "a", CODEC_VP8, false);
    io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 480, 0);
    VideoIoChannel* peer = OpenChannel("peer", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    VideoIoChannel* local = OpenChannel("local", "l", CODEC_VP8, VIDEO_CONN_LOCAL_VIDEO_STREAM);
    Take();
    local->EventRecv(0, nullptr);
    EXPECT_THAT(Take(), IsEmpty());
    // A picture loss asks the camera's encoder for a key frame as a full intra request does;
    // the others are for a shared application's encoder only.
    struct Case {
        int event;
        Calls expected;
    };
    for (const Case& c : {Case{0, {"e1 fir"}}, Case{1, {"e1 fir"}}, Case{2, {}}, Case{3, {}}, Case{7, {}}}) {
        peer->EventRecv(c.event, nullptr);
        EXPECT_EQ(Take(), c.expected) << c.event;
    }
}

// Without a camera, a peer in another coder gets a transcoded copy of the other peer's picture:
// its key-frame requests reach the encoder of that copy.
TEST_F(VideoIoTest, APeersKeyFrameRequestReachesTheEncoderOfItsTranscodedCopy)
{
    VideoIoChannel* a = OpenChannel("a", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    VideoIoChannel* b = OpenChannel("b", "b", CODEC_H264, VIDEO_CONN_REMOTE_RTP);
    ASSERT_TRUE(a->conference);
    std::vector<byte> payload(10, 0);
    a->RtpRecv(payload.data(), payload.size(), 0, 0, true);
    state.decoderList[0]->Picture(320, 240, 1);
    Calls made = Take();
    ASSERT_NE(std::find(made.begin(), made.end(), "e1 create 128"), made.end()) << testing::PrintToString(made);
    for (int event : {0, 1}) {
        b->EventRecv(event, nullptr);
        EXPECT_THAT(Take(), ElementsAre("e1 fir")) << event;
    }
}

TEST_F(VideoIoTest, TheKeyFrameRefreshRunsAfterOneSecondThenEveryFive)
{
    Plug("cam1");
    io->StartLocalVideoEncoder(nullptr, "a", CODEC_VP8, false);
    io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 480, 0);
    OpenChannel("peer", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    Take();
    Pass(1000);
    EXPECT_THAT(Take(), ElementsAre("e1 fir"));
    Pass(4999);
    EXPECT_THAT(Take(), IsEmpty());
    Pass(1);
    EXPECT_THAT(Take(), ElementsAre("e1 fir"));
}

}  // namespace
}  // namespace video_io_test
