// Two direct media channels on 127.0.0.2 and 127.0.0.3 (the addresses the local-address
// stand-in reports) exchange audio, a telephone event and feedback over real UDP sockets,
// plain and with SRTP keys given to both sides.
#include "media/session/rtp_udp_channel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/media_config.h"
#include "media/rtp/rtcp_read.h"
#include "media/srtp/srtp.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/media/dtls/dtls_pair.h"
#include "test/media/session/media_event_records.h"
#include "test/media/session/test_addresses.h"
#include "test/sdk/common/loop/loop_fixture.h"

namespace {

const byte kKeyA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const byte kKeyB[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const byte kSalt[14] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad};
const int kPackets = 50;

struct Side {
    RtpUdpChannel* channel = nullptr;
    std::string address;
    u16 port = 0;
    bool bound = false, connected = false, closed = false;
    std::vector<std::vector<byte>> received;
    std::string dtmf;
    int pli = 0;
};

class RtpUdpChannelTest : public LoopTest, public URtpUdpChannel, public UTimer {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
    }
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    Side& side(RtpUdpChannel* c) { return c == a.channel ? a : b; }
    void RtpUdpBound(RtpUdpChannel* c, u16 port) override
    {
        Side& s = side(c);
        s.bound = true;
        s.port = port;
        ASSERT_NE(port, 0);
        if (!a.bound || !b.bound) return;
        if (dtls) {
            a.channel->ConnectDtls(b.address.c_str(), b.port, true, ctxA->ctx.get(), ctxB->fingerprint.data(),
                                   (u8)ctxB->fingerprint.size());
            b.channel->ConnectDtls(a.address.c_str(), a.port, false, ctxB->ctx.get(), ctxA->fingerprint.data(),
                                   (u8)ctxA->fingerprint.size());
            return;
        }
        a.channel->Connect(b.address.c_str(), b.port, (u16)(b.port + 1), rtcpMux);
        b.channel->Connect(a.address.c_str(), a.port, (u16)(a.port + 1), rtcpMux);
        sendAll();
    }
    void RtpUdpConnected(RtpUdpChannel* c) override
    {
        side(c).connected = true;
        if (a.connected && b.connected) sendAll();
    }
    void sendAll()
    {
        byte payload[160];
        for (int i = 0; i < kPackets; i++) {
            memset(payload, i, sizeof payload);
            a.channel->Stream().RtpSend(payload, sizeof payload, 160 * i, 0, false);
            b.channel->Stream().RtpSend(payload, sizeof payload, 160 * i, 0, false);
        }
        a.channel->Stream().RtpDtmf('5', 101);
        byte pli[12] = {0x81, RTCP_PSFB, 0, 2};
        b.channel->Stream().RtcpSend(pli, sizeof pli);
    }
    void RtpUdpRecv(RtpUdpChannel* c, const byte* data, int len, u32, i16 diff, bool) override
    {
        side(c).received.emplace_back(data, data + len);
        EXPECT_EQ(diff, 0);
        check();
    }
    void RtpUdpDtmf(RtpUdpChannel* c, char digit, bool) override
    {
        side(c).dtmf += digit;
        check();
    }
    void RtpUdpEvent(RtpUdpChannel* c, unsigned type, void* data) override
    {
        if (type == MEDIA_EVENT_PLI) side(c).pli++;
        std::string error = TakeMediaEvent(type, data);
        if (type == CHANNEL_MEDIA_ERROR) {
            ADD_FAILURE() << error;
        }
        check();
    }
    void RtpUdpClosed(RtpUdpChannel* c) override
    {
        side(c).closed = true;
        if (a.closed && b.closed) {
            watchdog->Cancel();
            mux->Shutdown();
        }
    }
    void TimerOnTimeout(ITimer*) override
    {
        ADD_FAILURE() << "the exchange did not finish";
        closeBoth();
    }
    void check()
    {
        if (a.received.size() == kPackets && b.received.size() == kPackets && b.dtmf == "5" && a.pli == 1)
            closeBoth();
    }
    void closeBoth()
    {
        a.channel->Close();
        b.channel->Close();
    }

    void Exchange(bool srtp)
    {
        std::vector<std::string> addrs = MediaTestAddresses();
        ASSERT_EQ(addrs, (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}));
        a.address = addrs[0];
        b.address = addrs[1];
        UDPSocketProvider udp;
        a.channel = new RtpUdpChannel(mux, &udp, this, a.address.c_str(), 0, 0);
        b.channel = new RtpUdpChannel(mux, &udp, this, b.address.c_str(), 0, 0);
        for (Side* s : {&a, &b}) s->channel->Stream().SetPayload(0, 1, 101, 101);
        if (srtp) {
            auto make = [](const byte* key) { return ISrtpSession::Create(key, kSalt, nullptr); };
            a.channel->Stream().SetSrtp(make(kKeyA), make(kKeyB), make(kKeyA), make(kKeyB));
            b.channel->Stream().SetSrtp(make(kKeyB), make(kKeyA), make(kKeyB), make(kKeyA));
        }
        watchdog = new ITimer(mux, this);
        watchdog->Start(20000);
        mux->Run();
        delete watchdog;
        ExpectLoopIdle();
        delete a.channel;
        delete b.channel;
        for (Side* s : {&a, &b}) {
            ASSERT_EQ(s->received.size(), (size_t)kPackets);
            for (int i = 0; i < kPackets; i++) EXPECT_EQ(s->received[i], std::vector<byte>(160, (byte)i));
        }
    }

    Side a, b;
    bool rtcpMux = false;
    bool dtls = false;
    std::unique_ptr<DtlsContext> ctxA, ctxB; // made for the DTLS test only: certificates take time
    ITimer* watchdog = nullptr;
};

TEST_F(RtpUdpChannelTest, PlainRtp)
{
    Exchange(false);
}

TEST_F(RtpUdpChannelTest, SrtpWithGivenKeys)
{
    Exchange(true);
}

// Keys from a DTLS handshake on the RTP socket, each side checking the other's fingerprint.
TEST_F(RtpUdpChannelTest, DtlsSrtp)
{
    dtls = true;
    ctxA = std::make_unique<DtlsContext>();
    ctxB = std::make_unique<DtlsContext>();
    Exchange(false);
}

TEST_F(RtpUdpChannelTest, SrtpWithRtcpMultiplexing)
{
    rtcpMux = true;
    Exchange(true);
}

} // namespace
