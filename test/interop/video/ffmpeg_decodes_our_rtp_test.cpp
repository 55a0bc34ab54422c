// Our VP8 and H.264 frames of the moving picture, cut into RTP payloads by the video endpoint and
// sent over loopback UDP to ffmpeg reading an SDP description: ffmpeg reassembles and decodes
// every picture, each above the PSNR floor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/media_names.h"
#include "sdk/common/loop/iomux.h"
#include "test/interop/ffmpeg_tool.h"
#include "test/interop/video/moving_stream.h"
#include "test/video/rtp/endpoint_channel.h"
#include "video/rtp/video_endpoint.h"

extern char** environ;

namespace {

using namespace moving_stream;

std::vector<byte> RtpPacket(const EndpointChannel::Packet& p)
{
    std::vector<byte> b(12);
    b[0] = 0x80;
    b[1] = (byte)((p.marker ? 0x80 : 0) | 96);
    PutBe16(&b[2], p.seq);
    PutBe32(&b[4], p.timestamp);
    PutBe32(&b[8], 0x1234abcd);
    b.insert(b.end(), p.payload.begin(), p.payload.end());
    return b;
}

// An even loopback port whose successor is free too (RTP and RTCP), 0 when none was found.
u16 FreePortPair()
{
    for (int attempt = 0; attempt < 50; attempt++) {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bool ok = bind(s, (sockaddr*)&a, sizeof a) == 0 && getsockname(s, (sockaddr*)&a, &len) == 0;
        close(s);
        u16 port = ntohs(a.sin_port);
        if (!ok || port % 2 || port > 65000) continue;
        int t = socket(AF_INET, SOCK_DGRAM, 0);
        a.sin_port = htons((u16)(port + 1));
        ok = bind(t, (sockaddr*)&a, sizeof a) == 0;
        close(t);
        if (ok) return port;
    }
    return 0;
}

// True once some socket listens on UDP port (any address).
bool UdpPortBound(u16 port)
{
    std::ifstream in("/proc/net/udp");
    std::string line;
    char want[8];
    snprintf(want, sizeof want, ":%04X", port);
    std::getline(in, line);
    while (std::getline(in, line)) {
        size_t local = line.find(':', line.find(':') + 1);  // after "sl:", the local address's port
        if (local != std::string::npos && line.compare(local, 5, want) == 0) return true;
    }
    return false;
}

class FfmpegDecodesOurRtpTest : public ::testing::TestWithParam<int> {};

TEST_P(FfmpegDecodesOurRtpTest, EveryPictureAboveTheFloor)
{
    const int to = GetParam();
    const bool vp8 = to == TRANSCODING_VP8;
    std::vector<TranscodeResults::Result> frames = Encode(to);
    ASSERT_EQ(frames.size(), (size_t)Frames) << "coded frames missing";

    IoMux* mux = IoMux::Create(false, 0, false);
    EndpointChannel ch;
    {
        VideoEndpoint ep(mux, vp8 ? CODEC_VP8 : CODEC_H264, &ch, nullptr);
        for (const auto& f : frames) ep.Send(f.data.data(), (int)f.data.size(), f.timestamp, 0, 1, false);
    }
    delete mux;
    ASSERT_GT(ch.sent.size(), frames.size());

    Ffmpeg ffmpeg;
    u16 port = FreePortPair();
    ASSERT_NE(port, 0) << "no free pair of UDP ports on loopback";
    std::string sdp = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=hublio\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=video " +
                      std::to_string(port) + " RTP/AVP 96\r\n" +
                      (vp8 ? "a=rtpmap:96 VP8/90000\r\n" : "a=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\n");
    std::ofstream(ffmpeg.Path("ours.sdp")) << sdp;
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-protocol_whitelist", "file,udp,rtp", "-i", ffmpeg.Path("ours.sdp"),
                                     "-fps_mode", "passthrough", "-f", "rawvideo", ffmpeg.Path("got.yuv")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ), 0);

    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!UdpPortBound(port) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(UdpPortBound(port)) << "ffmpeg did not listen on its RTP port within 60 s";

    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in rtp{};
    rtp.sin_family = AF_INET;
    rtp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rtp.sin_port = htons(port);
    // About the frames' own pace, so that ffmpeg's socket never overflows while it probes.
    for (const auto& p : ch.sent) {
        std::vector<byte> b = RtpPacket(p);
        sendto(s, b.data(), b.size(), 0, (sockaddr*)&rtp, sizeof rtp);
        std::this_thread::sleep_for(std::chrono::microseconds(p.marker ? 20000 : 500));
    }
    // A BYE on the RTCP port ends ffmpeg's input, so that it drains its decoder; it waits a second
    // for the last packets to be read, since ffmpeg ends on it at once. ffmpeg reads an RTCP
    // packet only from 12 bytes on, hence the reason text.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    sockaddr_in rtcp = rtp;
    rtcp.sin_port = htons((u16)(port + 1));
    const byte bye[] = {0x81, 203, 0x00, 0x02, 0x12, 0x34, 0xab, 0xcd, 3, 'e', 'n', 'd'};
    int status = 0;
    bool exited = false;
    while (!exited && std::chrono::steady_clock::now() < until) {
        sendto(s, bye, sizeof bye, 0, (sockaddr*)&rtcp, sizeof rtcp);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    close(s);
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "ffmpeg did not finish decoding within 60 s";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ffmpeg failed on our RTP stream";
    ExpectPictures(ffmpeg.Path("got.yuv"));
}

INSTANTIATE_TEST_SUITE_P(Coders, FfmpegDecodesOurRtpTest,
                         ::testing::Values((int)TRANSCODING_VP8, (int)TRANSCODING_H264),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == TRANSCODING_VP8 ? "Vp8" : "H264"; });

} // namespace
