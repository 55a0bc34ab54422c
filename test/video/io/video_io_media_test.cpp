// The local video session's encoders, the routing of coded and received video among the
// channels, conference mixing and remote video priority.
#include <algorithm>

#include "media/media_names.h"
#include "test/video/io/video_io_fixture.h"

namespace video_io_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

int CountOf(const Calls& calls, const std::string& call) { return (int)std::count(calls.begin(), calls.end(), call); }

TEST_F(VideoIoTest, TheLocalEncoderStartsWithTheCameraAndStopsWithTheSession)
{
    FakeWebcam* cam = Plug("cam1");
    io->StartLocalVideoEncoder(nullptr, "ch", CODEC_VP8, false);
    EXPECT_EQ(io->Session()->localEncoder, nullptr);  // waits for a camera
    io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0);
    Take();
    state.provider->Sample(cam, 640, 360);
    state.provider->Sample(cam, 640, 360);
    // Initialized once, with the camera's start format.
    EXPECT_THAT(Take(), ElementsAre("e1 init 640x360", "e1 encode 640x360 len=345600", "e1 encode 640x360 len=345600"));

    io->StopLocalVideoEncoder(nullptr, "ch", CODEC_VP8);
    EXPECT_THAT(Take(), ElementsAre("e1 close", "cam1 stop"));
    EXPECT_EQ(io->Session(), nullptr);
    state.provider->Sample(cam, 640, 360);  // no session: dropped
    Pass(0);
    EXPECT_THAT(Take(), IsEmpty());
}

// A camera started with the coder of an earlier call, then the new call's channel with another:
// the channel's coder replaces the running encoder, so the channel never gets the other coder's
// frames; the same coder keeps the encoder.
TEST_F(VideoIoTest, TheChannelsCoderReplacesTheEncoderOfACameraAlreadyRunning)
{
    struct Case {
        int before, after;
        Calls expected;
    };
    const Case cases[] = {
        {CODEC_VP8, CODEC_H264, {"e1 close", "e2 create 128", "e2 init 640x360", "e2 encode 640x360 len=345600"}},
        {CODEC_H264, CODEC_VP8, {"e1 close", "e2 create 129", "e2 init 640x360", "e2 encode 640x360 len=345600"}},
        {CODEC_VP8, CODEC_VP8, {"e1 encode 640x360 len=345600"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        state.encoders = 0;
        FakeWebcam* cam = io->Webcams().first ? state.provider->cams[0].get() : Plug("cam1");
        io->StartLocalVideoEncoder(nullptr, "ch", c.before, true);
        io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0);
        state.provider->Sample(cam, 640, 360);
        Take();
        io->StartLocalVideoEncoder(nullptr, "ch", c.after, true);
        state.provider->Sample(cam, 640, 360);
        EXPECT_EQ(Take(), c.expected);
        EXPECT_EQ(io->Session()->localCoder, c.after);
        io->StopLocalVideoEncoder(nullptr, "ch", c.after);
        Pass(0);
        Take();
    }
}

TEST_F(VideoIoTest, AFrameInAnotherPixelFormatIsNeverEncoded)
{
    FakeWebcam* cam = Plug("cam1");
    io->StartLocalVideoEncoder(nullptr, "ch", CODEC_VP8, false);
    io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0);
    Take();
    for (int format : {VIDEO_FORMAT_RGB24, VIDEO_FORMAT_YUV422}) state.provider->Sample(cam, 640, 360, format);
    EXPECT_THAT(Take(), IsEmpty());
}

// A peer that needs another coder asked before the local video ran: its encoder follows the
// camera, unless the coders are equal.
TEST_F(VideoIoTest, ARemoteEncoderAskedEarlyStartsWithTheCameraUnlessTheCodersAreEqual)
{
    struct Case {
        int remoteCoder;
        bool remoteEncoder;
    };
    for (const Case& c : {Case{CODEC_H264, true}, Case{CODEC_VP8, false}}) {
        SCOPED_TRACE(c.remoteCoder);
        io->StartRemoteVideoEncoder(nullptr, "peer", c.remoteCoder);
        EXPECT_TRUE(io->RemoteVideoRunning());
        io->StartLocalVideoEncoder(nullptr, "ch", CODEC_VP8, false);
        if (!io->Webcams().first) Plug("cam1");
        io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0);
        EXPECT_NE(io->Session()->localEncoder, nullptr);
        EXPECT_EQ(io->Session()->remoteEncoder != nullptr, c.remoteEncoder);
        io->StopLocalVideoEncoder(nullptr, "ch", CODEC_VP8);
        Pass(0);
        Take();
    }
}

TEST_F(VideoIoTest, WithARemoteEncoderEachOutputGoesToItsOwnKindOfChannel)
{
    FakeWebcam* cam = Plug("cam1");
    OpenChannel("peer", "p", CODEC_H264, VIDEO_CONN_REMOTE_RTP);  // asks for the H.264 encoder
    OpenChannel("mirror", "m", CODEC_VP8, VIDEO_CONN_LOCAL_VIDEO_STREAM);
    io->StartLocalVideoEncoder(nullptr, "m", CODEC_VP8, false);
    io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0);
    const VideoSession* s = io->Session();
    ASSERT_NE(s->remoteEncoder, nullptr);
    Take();
    state.provider->Sample(cam, 640, 360);
    Calls calls = Take();
    EXPECT_EQ(CountOf(calls, "e1 encode 640x360 len=345600"), 1);
    EXPECT_EQ(CountOf(calls, "e2 encode 640x360 len=345600"), 1);
    static_cast<FakeEncoder*>(s->localEncoder)->Emit(100);
    static_cast<FakeEncoder*>(s->remoteEncoder)->Emit(200);
    EXPECT_THAT(Take(), ElementsAre("mirror send 100 src=1 conf=0", "peer send 200 src=1 conf=0"));
}

// A key-frame request of a peer, and the periodic refresh, reach the remote encoder as well as the
// local one.
TEST_F(VideoIoTest, WithARemoteEncoderKeyFrameRequestsReachBothEncoders)
{
    Plug("cam1");
    VideoIoChannel* peer = OpenChannel("peer", "p", CODEC_H264, VIDEO_CONN_REMOTE_RTP);
    OpenChannel("mirror", "m", CODEC_VP8, VIDEO_CONN_LOCAL_VIDEO_STREAM);
    io->StartLocalVideoEncoder(nullptr, "m", CODEC_VP8, false);
    io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0);
    ASSERT_NE(io->Session()->localEncoder, nullptr);
    ASSERT_NE(io->Session()->remoteEncoder, nullptr);
    Take();
    peer->EventRecv(0, nullptr);
    Calls calls = Take();
    EXPECT_EQ(CountOf(calls, "e1 fir"), 1) << "the local encoder";
    EXPECT_EQ(CountOf(calls, "e2 fir"), 1) << "the remote encoder";
    Pass(1000);
    calls = Take();
    EXPECT_EQ(CountOf(calls, "e1 fir"), 1) << "the refresh, local";
    EXPECT_EQ(CountOf(calls, "e2 fir"), 1) << "the refresh, remote";
}

// While HD pictures go to a remote encoder, the local encoder gets 24-bit and packed 4:2:2 frames
// shrunk to 320x240 I420; a frame shorter than its rows is dropped.
TEST_F(VideoIoTest, WithHdAndARemoteEncoderPackedFramesReachTheLocalEncoderShrunk)
{
    settings.flag2 = true;
    FakeWebcam* cam = Plug("cam1");
    OpenChannel("peer", "p", CODEC_H264, VIDEO_CONN_REMOTE_RTP);
    io->StartLocalVideoEncoder(nullptr, "m", CODEC_VP8, false);
    io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 480, 0);
    ASSERT_NE(io->Session()->remoteEncoder, nullptr);
    Take();
    for (int format : {VIDEO_FORMAT_RGB24, VIDEO_FORMAT_YUV422}) {
        VideoFormat f = I420(640, 480);
        f.format = format;
        f.stride = 640 * (format == VIDEO_FORMAT_RGB24 ? 3 : 2);
        f.frameSize = f.stride * 480;
        std::vector<byte> data((size_t)f.frameSize, 0x80);
        state.provider->sampleUser->WebcamSample(cam, data.data(), (unsigned)data.size(), 0, 0, &f);
    }
    Calls calls = Take();
    EXPECT_EQ(CountOf(calls, "e1 init 320x240"), 1);
    EXPECT_EQ(CountOf(calls, "e1 encode 320x240 len=115200"), 2);
    state.provider->Sample(cam, 640, 480, VIDEO_FORMAT_YUV422);  // the size of an I420 frame
    calls = Take();
    EXPECT_EQ(CountOf(calls, "e1 encode 320x240 len=115200"), 0);
}

// Three peers: every channel is in the conference; each camera frame is mixed once per other
// participant's stored picture, a peer with remote video priority is forwarded instead of mixed,
// and the conference ends when only one peer is left.
TEST_F(VideoIoTest, ConferenceRoutingOfThreeChannelsWithRemoteVideoPriority)
{
    FakeWebcam* cam = Plug("cam1");
    io->StartLocalVideoEncoder(nullptr, "a", CODEC_VP8, false);
    io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 480, 0);
    VideoIoChannel* a = OpenChannel("a", "a", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    EXPECT_FALSE(a->conference);
    VideoIoChannel* b = OpenChannel("b", "b", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    VideoIoChannel* c = OpenChannel("c", "c", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    EXPECT_TRUE(a->conference && b->conference && c->conference);
    ASSERT_EQ(state.decoderList.size(), 3u);
    Take();

    // No pictures yet: each channel sends its camera picture twice as wide, with an encoder of its own.
    state.provider->Sample(cam, 640, 480);
    Calls calls = Take();
    EXPECT_EQ(CountOf(calls, "e1 encode 640x480 len=460800"), 1);  // the local encoder
    for (const char* e : {"e2", "e3", "e4"}) {
        EXPECT_EQ(CountOf(calls, std::string(e) + " init 1280x480"), 1) << e;
        EXPECT_EQ(CountOf(calls, std::string(e) + " encode 1280x480 len=1228800"), 1) << e;
    }

    // b and c deliver a picture each; a mixes with both, b and c with each other's.
    state.decoderList[1]->Picture(320, 240, 200);
    state.decoderList[2]->Picture(320, 240, 100);
    Take();
    state.provider->Sample(cam, 640, 480);
    calls = Take();
    EXPECT_EQ(CountOf(calls, "e2 encode 960x480 len=921600"), 2);
    EXPECT_EQ(CountOf(calls, "e3 encode 960x480 len=921600"), 1);
    EXPECT_EQ(CountOf(calls, "e4 encode 960x480 len=921600"), 1);
    EXPECT_EQ(CountOf(calls, "e2 init 960x480"), 0);  // an existing encoder is not initialized again

    // b gets priority: a and c stop mixing, b's packets go to them as they are.
    io->RemoteVideoPriority(nullptr, "b", true);
    EXPECT_EQ(io->RemoteVideoPriorityCount(), 1);
    EXPECT_THAT(Take(), ElementsAre("b fir"));
    EXPECT_STREQ(a->PriorityChannelId(), "b");
    state.provider->Sample(cam, 640, 480);
    calls = Take();
    EXPECT_EQ(CountOf(calls, "e2 encode 960x480 len=921600") + CountOf(calls, "e4 encode 960x480 len=921600"), 0);
    EXPECT_EQ(CountOf(calls, "e3 encode 960x480 len=921600"), 1);
    std::vector<byte> payload(10, 0);
    b->RtpRecv(payload.data(), payload.size(), 0, 0, true);
    EXPECT_THAT(Take(), ElementsAre("a forward 10", "c forward 10"));
    a->RtpRecv(payload.data(), payload.size(), 0, 0, true);
    EXPECT_THAT(Take(), ElementsAre("d1 recv 10"));  // decoded for the mixes, not forwarded

    // c leaves: still a conference. b leaves: a alone, no longer mixing, priority forgotten.
    Call([&] { c->Close(); });
    EXPECT_TRUE(a->conference);
    Call([&] { b->Close(); });
    EXPECT_FALSE(a->conference);
    EXPECT_EQ(a->PriorityChannelId(), nullptr);
    EXPECT_EQ(io->RemoteVideoPriorityCount(), 0);
}

TEST_F(VideoIoTest, ACopyForTheRemoteSideWithAnotherCoderIsDecodedAndEncodedAgain)
{
    VideoIoChannel* peer = OpenChannel("peer", "x", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    OpenChannel("mirror", "x", CODEC_H264, VIDEO_CONN_REMOTE_VIDEO_STREAM);
    EXPECT_TRUE(peer->decodeStream);
    Take();
    std::vector<byte> payload(10, 0);
    peer->RtpRecv(payload.data(), payload.size(), 0, 0, true);
    EXPECT_THAT(Take(), ElementsAre("d1 recv 10"));  // decoded, not forwarded
    state.decoderList[0]->Picture(320, 240, 1);
    // The mirror encodes the picture with its own coder.
    EXPECT_THAT(Take(), ElementsAre("e1 create 128", "e1 init 320x240", "e1 encode 320x240 len=115200"));
}

}  // namespace
}  // namespace video_io_test
