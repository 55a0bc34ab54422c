// ffmpeg sends one second of PCMU as plain RTP (and its RTCP) from 127.0.0.3 to a media channel
// on 127.0.0.2 connected without ICE; the channel takes every packet in order with the stream's
// timestamps.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/media_config.h"
#include "media/session/media_channel.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/media/session/channel_owner.h"
#include "test/media/session/test_addresses.h"
#include "test/sdk/common/loop/loop_fixture.h"

extern char** environ;

namespace {

class RtpFfmpegTest : public LoopTest, public UTimer {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        PlatformSetInterfaces({{"en0", "127.0.0.2"}});
    }
    void TearDown() override
    {
        owner.reset();
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    // Gathered: connect without ICE to ffmpeg's address, then start it.
    void Gathered()
    {
        u16 port = owner->channel->Port();
        ASSERT_NE(port, 0);
        u16 peerPort = (u16)(port + 2);
        remote.reset(owner->Describe(MediaType::Audio, 2, 0, false));
        remote->codecs.first->addr = strdup("127.0.0.3");
        remote->codecs.first->port = peerPort;
        owner->channel->Connect(remote.get(), 1, 0);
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
        owner->channel->disconnect(nullptr, 1);
    }

    struct ConfigDeleter {
        void operator()(MediaConfig* c)
        {
            c->Destroy();
            delete c;
        }
    };

    std::unique_ptr<ChannelOwner> owner;
    std::unique_ptr<MediaConfig, ConfigDeleter> remote;
    ITimer* poll = nullptr;
    pid_t pid = 0;
    bool exited = false;
    int ticks = 0;
};

// ffmpeg is the plain-RTP peer of a primary channel connected without ICE.
TEST_F(RtpFfmpegTest, ReceivesPcmuFromFfmpeg)
{
    std::vector<std::string> addrs = MediaTestAddresses();
    ASSERT_EQ(addrs, std::vector<std::string>{"127.0.0.2"});

    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    owner = std::make_unique<ChannelOwner>();
    owner->onGathered = [this] { Gathered(); };
    owner->onClosed = [this] { mux->Shutdown(); };
    MediaChannelParams p = ChannelParams(mux, &udp, &tcp, owner.get(), addrs[0].c_str(), MediaType::Audio, 42000, 42999);
    p.primary = true;
    poll = new ITimer(mux, this);
    owner->channel = new MediaChannel(p);
    poll->Start(50);
    mux->Run();
    ExpectLoopIdle();
    delete poll;

    EXPECT_EQ(owner->results, std::vector<int>{MEDIA_CONNECT_OK});
    EXPECT_EQ(owner->errors, std::vector<std::string>{});
    // 8000 samples, in packets of at most 160 (ffmpeg cuts its frames of 1024 samples into
    // 160-sample packets and a rest); each timestamp follows the samples before it.
    ASSERT_FALSE(owner->received.empty());
    int samples = 0;
    for (size_t i = 0; i < owner->received.size(); i++) {
        int len = (int)owner->received[i].size();
        EXPECT_LE(len, 160);
        EXPECT_EQ(owner->differences[i], 0) << i;
        if (i) {
            EXPECT_EQ(owner->timestamps[i] - owner->timestamps[i - 1], (u32)owner->received[i - 1].size()) << i;
        }
        samples += len;
    }
    EXPECT_EQ(samples, 8000);
}

} // namespace
