// ffmpeg sends one second of PCMU as plain RTP (and its RTCP) from 127.0.0.3 to a direct
// channel on 127.0.0.2; the channel takes every packet in order with the stream's timestamps.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/media_config.h"
#include "media/session/rtp_udp_channel.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/media/session/media_event_records.h"
#include "test/media/session/test_addresses.h"
#include "test/sdk/common/loop/loop_fixture.h"

extern char** environ;

namespace {

class RtpFfmpegTest : public LoopTest, public URtpUdpChannel, public UTimer {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        PlatformSetInterfaces({{"en0", "127.0.0.2"}});
    }
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    void RtpUdpBound(RtpUdpChannel* c, u16 port) override
    {
        ASSERT_NE(port, 0);
        u16 peerPort = (u16)(port + 2);
        c->Connect("127.0.0.3", peerPort, (u16)(peerPort + 1), false);
        std::string url = "rtp://127.0.0.2:" + std::to_string(port) + "?localaddr=127.0.0.3&localrtpport=" +
                          std::to_string(peerPort) + "&localrtcpport=" + std::to_string(peerPort + 1) +
                          "&pkt_size=172";
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                         "-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=8000",
                                         "-ac", "1", "-c:a", "pcm_mulaw", "-payload_type", "0", "-ssrc", "4660",
                                         "-f", "rtp", url};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ), 0);
    }
    void RtpUdpConnected(RtpUdpChannel*) override {}
    void RtpUdpRecv(RtpUdpChannel*, const byte* data, int len, u32 timestamp, i16 diff, bool) override
    {
        lengths.push_back(len);
        timestamps.push_back(timestamp);
        differences.push_back(diff);
    }
    void RtpUdpDtmf(RtpUdpChannel*, char, bool) override {}
    void RtpUdpEvent(RtpUdpChannel*, unsigned type, void* data) override
    {
        std::string error = TakeMediaEvent(type, data);
        if (type == CHANNEL_MEDIA_ERROR) {
            ADD_FAILURE() << error;
        }
    }
    void RtpUdpClosed(RtpUdpChannel*) override { mux->Shutdown(); }
    // Polls the peer; once it has ended, one more pass takes what it sent last.
    void TimerOnTimeout(ITimer*) override
    {
        if (++ticks > 400) { // 20 s: the bind or the peer hangs
            ADD_FAILURE() << "ffmpeg did not finish";
            if (pid) kill(pid, SIGKILL);
        }
        if (!pid && ticks <= 400) {
            poll->Start(50);
            return;
        }
        if (pid && !exited) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            poll->Start(50);
            return;
        }
        channel->Close();
    }

    RtpUdpChannel* channel = nullptr;
    ITimer* poll = nullptr;
    pid_t pid = 0;
    bool exited = false;
    int ticks = 0;
    std::vector<int> lengths;
    std::vector<u32> timestamps;
    std::vector<i16> differences;
};

TEST_F(RtpFfmpegTest, ReceivesPcmuFromFfmpeg)
{
    std::vector<std::string> addrs = MediaTestAddresses();
    ASSERT_EQ(addrs, std::vector<std::string>{"127.0.0.2"});
    std::string local = addrs[0];

    UDPSocketProvider udp;
    poll = new ITimer(mux, this);
    channel = new RtpUdpChannel(mux, &udp, this, local.c_str(), 0, 0);
    channel->Stream().SetPayload(0, 1, 0, 0);
    poll->Start(50);
    mux->Run();
    ExpectLoopIdle();
    delete channel;
    delete poll;

    // 8000 samples, in packets of at most 160 (ffmpeg cuts its frames of 1024 samples into
    // 160-sample packets and a rest); each timestamp follows the samples before it.
    ASSERT_FALSE(lengths.empty());
    int samples = 0;
    for (size_t i = 0; i < lengths.size(); i++) {
        EXPECT_LE(lengths[i], 160);
        EXPECT_EQ(differences[i], 0) << i;
        if (i) {
            EXPECT_EQ(timestamps[i] - timestamps[i - 1], (u32)lengths[i - 1]) << i;
        }
        samples += lengths[i];
    }
    EXPECT_EQ(samples, 8000);
}

} // namespace
