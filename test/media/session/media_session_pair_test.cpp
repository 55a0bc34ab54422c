// Two of our sessions on 127.0.0.2 and 127.0.0.3 (each excludes the other's addresses) connected
// to each other through ICE and DTLS: audio RTP over SRTP both ways, and for application
// sharing messages over the SCTP data channel both ways with their acknowledgements; then the
// close, answered once per session after its sockets are gone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appsharing/endpoint/app_sharing_endpoint.h"
#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/media/session/media_config_copy.h"
#include "test/media/session/media_user.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

const int kFrames = 20;


struct Side {
    const char* address;
    const char* exclude;
    u8 peerIceRole; // 0: this side controls
    int peerDtlsRole; // 1: this side is the DTLS server
    std::unique_ptr<ISSLSocketContext> context{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    RecordingMediaUser user;
    IMedia* media = nullptr;
    MediaConfig* local = nullptr;
    bool connected = false;
    bool closed = false;
};

class MediaSessionPairTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
        provider.reset(CreateMediaProvider({nullptr, AppSharingEndpointFactory::Instance()}));
    }
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    Side& other(Side& s) { return &s == &a ? b : a; }

    void Run(MediaType mediaType)
    {
        type = mediaType;
        for (Side* s : {&a, &b}) {
            s->context->SetDTLS(true);
            s->user.audio = {2, 1};
            s->user.sharing = {192};
            s->user.onEvent = [this, s](IMedia*, const std::string& e) { onEvent(*s, e); };
            s->media = provider->CreateMedia(mux, &s->user, nullptr, ToInt(mediaType));
            s->media->Initialize(&udp, &tcp, s->context.get(), 45000, 45999, nullptr, nullptr, nullptr, nullptr,
                                 ToInt(mediaType), false, false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr,
                                 bothAddresses ? nullptr : s->exclude, nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
        }
        Watchdog watchdog(mux, 30);
        mux->Run();
        ExpectLoopIdle();
        for (Side* s : {&a, &b}) {
            EXPECT_EQ(s->user.events, (std::vector<std::string>{"init", "connect null", "close"})) << s->address;
            delete s->media;
        }
    }

    void onEvent(Side& s, const std::string& e)
    {
        if (e == "init") {
            s.local = s.user.locals.back();
            if (!bothAddresses) {
                ASSERT_STREQ(s.local->addr, s.address);
            }
            ASSERT_NE(s.local->ice, nullptr);
            EXPECT_NE(s.local->ice->fingerprint, nullptr) << "the session gave its bare context a certificate";
            EXPECT_GE(s.local->ice->count, 1);
            if (a.local && b.local) {
                for (Side* x : {&a, &b}) x->media->Connect(CopyMediaConfig(other(*x).local), x->peerIceRole, x->peerDtlsRole);
            }
        }
        else if (e == "connect null") {
            s.connected = true;
            if (a.connected && b.connected) sendAll();
        }
        else if (e == "close") {
            s.closed = true;
            if (a.closed && b.closed) mux->Shutdown();
        }
        check();
    }

    void sendAll()
    {
        byte frame[160];
        for (Side* s : {&a, &b}) {
            for (int i = 0; i < kFrames; i++) {
                memset(frame, i, sizeof frame);
                if (type == MediaType::Audio) s->media->RtpSend(frame, sizeof frame, (u32)(160 * i), 0, 0, false);
                else {
                    std::string message = std::string(s->address) + " " + std::to_string(i);
                    s->media->SctpSend((const byte*)message.data(), (int)message.size(), (unsigned)i);
                }
            }
        }
    }

    void check()
    {
        if (closing) return;
        for (Side* s : {&a, &b}) {
            if (type == MediaType::Audio && s->user.rtp.size() < kFrames) return;
            if (type != MediaType::Audio && (s->user.sctp.size() < kFrames || s->user.acks.size() < kFrames)) return;
        }
        closing = true;
        for (Side* s : {&a, &b}) {
            if (type == MediaType::Audio)
                for (int i = 0; i < kFrames; i++) EXPECT_EQ(s->user.rtp[i], std::vector<byte>(160, (byte)i));
            else
                for (int i = 0; i < kFrames; i++) {
                    EXPECT_EQ(s->user.sctp[i], std::string(other(*s).address) + " " + std::to_string(i));
                    EXPECT_EQ(s->user.acks[i], (unsigned)i);
                }
            s->media->Close();
            s->media->Close();
        }
    }

    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    std::unique_ptr<IMediaProvider> provider;
    // 127.0.0.1 serves sharing sessions too, so each side excludes it with the other's address.
    Side a{"127.0.0.2", "127.0.0.3,127.0.0.1", 0, 1};
    Side b{"127.0.0.3", "127.0.0.2,127.0.0.1", 1, 2};
    MediaType type = MediaType::Audio;
    bool bothAddresses = false;
    bool closing = false;
};

TEST_F(MediaSessionPairTest, AudioOverSrtp)
{
    Run(MediaType::Audio);
}

// Each session has a channel on both addresses: one success is reported, the other channel's
// checks are abandoned, and both channels close.
TEST_F(MediaSessionPairTest, AudioWithTwoChannelsEach)
{
    bothAddresses = true;
    Run(MediaType::Audio);
}

TEST_F(MediaSessionPairTest, SharingOverSctp)
{
    Run(MediaType::AppSharing);
}

} // namespace
