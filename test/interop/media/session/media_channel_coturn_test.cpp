// A media channel on 127.0.0.2 gathers against coturn on 127.0.0.1: a relayed candidate through
// its TURN server for the RTP and the RTCP component, beside its host candidate (its STUN server
// maps it to its own host address, which is not listed twice); with a wrong TURN password the
// channel keeps the failure as its TURN outcome and gathers without a relay, and a STUN name
// that does not resolve is reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/media_config.h"
#include "media/session/media_channel.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/interop/media/session/held_clock.h"
#include "test/interop/media/session/tinyproxy_peer.h"
#include "test/interop/media/turn/coturn_server.h"
#include "test/media/dtls/dtls_pair.h"
#include "test/media/session/channel_owner.h"

namespace {

using namespace coturn_test;

const char* const kPassword = "turnpassword";

class MediaChannelCoturnTest : public ::testing::Test, public UTimer {
protected:
    void SetUp() override { mux = IoMux::Create(false, 0, false); }
    void TearDown() override
    {
        owner.reset();
        other.reset();
        delete mux;
    }
    void TimerOnTimeout(ITimer*) override
    {
        ADD_FAILURE() << "the channels did not finish";
        for (ChannelOwner* o : {owner.get(), other.get()})
            if (o && o->channel) o->channel->disconnect(nullptr, 1);
    }

    // Gathers with the given servers and password, then closes the channel.
    void Gather(const std::string& stun, const std::string& turn, const char* password)
    {
        owner = std::make_unique<ChannelOwner>();
        owner->SetCredentials("usr1", "passwordpasswordpasswo");
        MediaChannelParams p = ChannelParams(mux, &udp, &tcp, owner.get(), "127.0.0.2", MediaType::Audio, 0, 0);
        p.minPort = firstPort;
        p.maxPort = 41999;
        p.stunServers = stun.c_str();
        p.turnServers = turn.c_str();
        p.turnUsername = kUser;
        p.turnPassword = password;
        ITimer watchdog(mux, this);
        if (holdClock) {
            mux->SetClock(&clock);
            clock.Hold();
        }
        owner->onGathered = [&] {
            clock.Release();
            watchdog.Cancel();
            if (owner->channel->TurnError()) turnCode = owner->channel->TurnError()->code;
            owner->channel->disconnect(nullptr, 1);
        };
        owner->onClosed = [this] { mux->Shutdown(); };
        owner->channel = new MediaChannel(p);
        watchdog.Start(15000);
        mux->Run();
        EXPECT_FALSE(clock.RanOut()) << "the channel had not gathered 10 s after it started";
    }

    // A loop runs once: each further channel of a test gets a new one.
    void NewLoop()
    {
        owner.reset();
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }
    void ExpectRelayed();
    void AudioThroughTheRelay(const std::string& query, bool proxied = false);
    std::vector<const IceCandidate*> OfType(int type)
    {
        std::vector<const IceCandidate*> out;
        for (IceCandidate* c = owner->local.ice->candidates.first; c; c = c->next)
            if (c->type == type) out.push_back(c);
        return out;
    }

    IoMux* mux = nullptr;
    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    std::unique_ptr<ChannelOwner> owner, other;
    int turnCode = -1;
    u16 firstPort = 41000;
    // Through tinyproxy: the client gives its tunnel 400 ms from the TCP connect on, and on a
    // loaded machine tinyproxy took longer to answer. The loop's time stands still until the
    // channel has gathered, so the proxy's answers decide the outcome, not its speed.
    bool holdClock = false;
    HeldClock clock{10000};
};

TEST_F(MediaChannelCoturnTest, RelayedBesideHost)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    std::string at = "127.0.0.1:" + std::to_string(server.port);
    Gather(at, at, kPassword);
    ExpectRelayed();
    EXPECT_FALSE(owner->haveSrflx);
}

// The same with the TURN server reached over TCP.
TEST_F(MediaChannelCoturnTest, RelayedOverTcp)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    std::string at = "127.0.0.1:" + std::to_string(server.port);
    Gather(at, at + "?transport=tcp", kPassword);
    ExpectRelayed();
}

// Two servers listed, the first silent: the Allocate goes to both and the second, answering
// first, becomes the channel's server.
TEST_F(MediaChannelCoturnTest, AlternateAnswersFirst)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    std::string silent = "127.0.0.1:" + std::to_string(FreePort());
    Gather("", silent + ",127.0.0.1:" + std::to_string(server.port), kPassword);
    ExpectRelayed();
}

// The process-wide order of two listed servers, switched the way a session switches it after
// gathering no relayed candidate. The first listed name does not resolve, so the lookup error
// names the position it had (1 primary, 2 alternate), and with it as primary no relay is tried.
TEST_F(MediaChannelCoturnTest, OrderAlternatesAfterAGatheringWithoutRelay)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    std::string list = "turn.invalid," + std::string("127.0.0.1:") + std::to_string(server.port);
    struct Step {
        bool switchAfter;  // what a session does when no relayed candidate came
        const char* error;
        bool relay;
    } steps[] = {
        {true, "DNS name of TURN server 1 could not be resolved", false},
        {false, "DNS name of TURN server 2 could not be resolved", true},
        {true, "DNS name of TURN server 2 could not be resolved", true},
        {false, "DNS name of TURN server 1 could not be resolved", false},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        NewLoop();
        // Ports of their own: coturn answers 437 for a while to an Allocate from the ports of
        // an allocation just released.
        firstPort = (u16)(41000 + 10 * n);
        Gather("", list, kPassword);
        EXPECT_EQ(owner->errors, std::vector<std::string>{step.error});
        EXPECT_EQ(owner->haveRelay, step.relay);
        if (step.switchAfter) MediaChannel::SwitchTurnServers();
    }
}

// Two live servers raced over UDP, over TCP and mixed: one of them serves the channel's one
// relayed candidate (its relay port is in a server's range) and the other is dropped.
TEST_F(MediaChannelCoturnTest, TwoServersRace)
{
    Coturn first(kPassword, {}), second(kPassword, {});
    ASSERT_TRUE(first.ready);
    ASSERT_TRUE(second.ready);
    std::string a = "127.0.0.1:" + std::to_string(first.port), b = "127.0.0.1:" + std::to_string(second.port);
    const std::string tcp = "?transport=tcp";
    std::string lists[] = {a + "," + b, a + tcp + "," + b + tcp, a + "," + b + tcp, a + tcp + "," + b};
    int n = 0;
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        NewLoop();
        firstPort = (u16)(41100 + 10 * n++);
        Gather("", list, kPassword);
        ExpectRelayed();
        std::vector<const IceCandidate*> relay = OfType(ICE_CANDIDATE_RELAY);
        ASSERT_EQ(relay.size(), 1u);
        auto within = [&](const Coturn& c) { return relay[0]->rtp >= c.port + 2 && relay[0]->rtp <= c.port + 201; };
        EXPECT_TRUE(within(first) || within(second));
    }
}

// Over TCP through an HTTP proxy that demands Basic credentials: the first CONNECT gets 407, a
// new connection asks again with the proxy's credentials, and the RTCP client's connection
// carries them at once. With a wrong proxy password the second 407 ends the attempt.
TEST_F(MediaChannelCoturnTest, RelayedThroughProxy)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    TinyProxy proxy(server.port, "proxyuser", "proxypassword");
    ASSERT_TRUE(proxy.up);
    holdClock = true;
    Gather("", "127.0.0.1:" + std::to_string(server.port) + "?transport=tcp", kPassword);
    ExpectRelayed();
    EXPECT_EQ(proxy.Connects(), 3);
}

// The system's list begins with entries the channel cannot use: SOCKS and FTP proxies, an
// IPv6 literal on an IPv4 interface, and an HTTP proxy whose name does not resolve; the next
// entry, tinyproxy, carries the tunnel.
TEST_F(MediaChannelCoturnTest, ProxyListSkipsUnusableEntries)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    TinyProxy proxy(server.port, "proxyuser", "proxypassword");
    ASSERT_TRUE(proxy.up);
    auto entry = [&](PlatformProxyType type, const char* host) {
        PlatformProxy p;
        p.type = type;
        p.host = host;
        p.port = proxy.port;
        p.user = "proxyuser";
        p.password = "proxypassword";
        return p;
    };
    PlatformSetProxies({entry(PlatformProxyType::socks, "127.0.0.1"), entry(PlatformProxyType::ftp, "127.0.0.1"),
                        entry(PlatformProxyType::http, "::1"), entry(PlatformProxyType::http, "proxy.invalid"),
                        entry(PlatformProxyType::https, "127.0.0.1")});
    holdClock = true;
    Gather("", "127.0.0.1:" + std::to_string(server.port) + "?transport=tcp", kPassword);
    ExpectRelayed();
    EXPECT_EQ(proxy.Connects(), 3);
}

TEST_F(MediaChannelCoturnTest, ProxyRefusesItsCredentials)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    TinyProxy proxy(server.port, "proxyuser", "proxypassword");
    ASSERT_TRUE(proxy.up);
    PlatformProxy wrong;
    wrong.type = PlatformProxyType::http;
    wrong.host = "127.0.0.1";
    wrong.port = proxy.port;
    wrong.user = "proxyuser";
    wrong.password = "not the password";
    PlatformSetProxies({wrong});
    holdClock = true;
    Gather("", "127.0.0.1:" + std::to_string(server.port) + "?transport=tcp", kPassword);
    EXPECT_EQ(owner->gathered, 1);
    EXPECT_FALSE(owner->haveRelay);
    // The refusal ends the attempt, never the client's connect timer.
    EXPECT_EQ(turnCode, MEDIA_ERROR_TURN | TURN_FAILED_SHUTDOWN) << "the proxy logged " << proxy.Connects() << " CONNECT requests";
    EXPECT_EQ(proxy.Connects(), 2);
}

void MediaChannelCoturnTest::ExpectRelayed()
{
    EXPECT_EQ(owner->gathered, 1);
    EXPECT_TRUE(owner->haveRelay);
    std::vector<const IceCandidate*> relay = OfType(ICE_CANDIDATE_RELAY);
    ASSERT_EQ(relay.size(), 1u);
    EXPECT_STREQ(relay[0]->addr, "127.0.0.1");
    EXPECT_STREQ(relay[0]->r_addr, "127.0.0.2");
    EXPECT_NE(relay[0]->rtp, 0);
    EXPECT_NE(relay[0]->rtcp, 0);
    EXPECT_EQ(OfType(ICE_CANDIDATE_HOST).size(), 1u);
    EXPECT_EQ(turnCode, 0);  // the empty record of a successful allocation
}

TEST_F(MediaChannelCoturnTest, WrongTurnPassword)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    std::string at = "127.0.0.1:" + std::to_string(server.port);
    Gather("stun.invalid", at, "not the password");
    EXPECT_EQ(owner->gathered, 1);
    EXPECT_FALSE(owner->haveRelay);
    EXPECT_TRUE(OfType(ICE_CANDIDATE_RELAY).empty());
    EXPECT_EQ(turnCode, MEDIA_ERROR_TURN | 0x401);
    EXPECT_EQ(owner->errors, std::vector<std::string>{"DNS name of STUN server 1 could not be resolved"});
}

// A channel that may only use its relay finds a host-only peer through coturn: the checks, the
// DTLS handshake and the audio of one side travel as ChannelData through the relay, reached over
// UDP or over TCP.
TEST_F(MediaChannelCoturnTest, AudioThroughTheRelay)
{
    AudioThroughTheRelay("");
}

TEST_F(MediaChannelCoturnTest, AudioThroughTheRelayOverTcp)
{
    AudioThroughTheRelay("?transport=tcp");
}

TEST_F(MediaChannelCoturnTest, AudioThroughTheRelayThroughProxy)
{
    AudioThroughTheRelay("?transport=tcp", true);
}

void MediaChannelCoturnTest::AudioThroughTheRelay(const std::string& query, bool proxied)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    std::unique_ptr<TinyProxy> proxy;
    if (proxied) proxy = std::make_unique<TinyProxy>(server.port, "proxyuser", "proxypassword");
    ASSERT_TRUE(!proxy || proxy->up);
    std::string at = "127.0.0.1:" + std::to_string(server.port) + query;
    DtlsContext ctxA, ctxB;
    owner = std::make_unique<ChannelOwner>();
    other = std::make_unique<ChannelOwner>();
    ChannelOwner* a = owner.get();
    ChannelOwner* b = other.get();
    a->SetCredentials("aaaa", "passwordofaaaaaaaaaaaa");
    b->SetCredentials("bbbb", "passwordofbbbbbbbbbbbb");
    std::unique_ptr<MediaConfig, void (*)(MediaConfig*)> remoteA(nullptr, [](MediaConfig* c) { c->Destroy(); delete c; });
    std::unique_ptr<MediaConfig, void (*)(MediaConfig*)> remoteB(nullptr, [](MediaConfig* c) { c->Destroy(); delete c; });
    auto connect = [&] {
        if (!a->gathered || !b->gathered) return;
        remoteA.reset(b->Describe(MediaType::Audio, 2, 0));
        remoteB.reset(a->Describe(MediaType::Audio, 2, 0));
        a->channel->Connect(remoteA.get(), 0, 3);
        b->channel->Connect(remoteB.get(), 1, 3);
    };
    a->onGathered = b->onGathered = connect;
    const int packets = 20;
    auto send = [&](int) {
        if (a->results.size() != 1 || b->results.size() != 1) return;
        if (a->results[0] != MEDIA_CONNECT_OK || b->results[0] != MEDIA_CONNECT_OK) {
            a->channel->disconnect(nullptr, 1);
            b->channel->disconnect(nullptr, 1);
            return;
        }
        byte payload[160];
        for (int i = 0; i < packets; i++) {
            memset(payload, i, sizeof payload);
            a->channel->Endpoint()->Send(payload, sizeof payload, (u32)(160 * i), 0, 0, false);
            b->channel->Endpoint()->Send(payload, sizeof payload, (u32)(160 * i), 0, 0, false);
        }
    };
    a->onResult = b->onResult = send;
    a->onMedia = b->onMedia = [&] {
        if (a->received.size() < (size_t)packets || b->received.size() < (size_t)packets) return;
        // Once: the hook itself stays (a function must not be replaced while it runs).
        if (a->finished) return;
        a->finished = true;
        a->channel->disconnect(nullptr, 1);
        b->channel->disconnect(nullptr, 1);
    };
    a->onClosed = b->onClosed = [&] {
        if (!a->channel && !b->channel) mux->Shutdown();
    };
    ITimer watchdog(mux, this);
    MediaChannelParams p = ChannelParams(mux, &udp, &tcp, a, "127.0.0.2", MediaType::Audio, 41000, 41999);
    p.socketContext = ctxA.ctx.get();
    p.turnServers = at.c_str();
    p.turnUsername = kUser;
    p.turnPassword = kPassword;
    p.turnOnly = true;
    a->channel = new MediaChannel(p);
    p = ChannelParams(mux, &udp, &tcp, b, "127.0.0.3", MediaType::Audio, 41000, 41999);
    p.socketContext = ctxB.ctx.get();
    b->channel = new MediaChannel(p);
    // Generous: on a loaded machine the allocations, checks and handshake through the relay took
    // over 20 s; a passing call ends as soon as both sides have every packet.
    watchdog.Start(60000);
    mux->Run();
    watchdog.Cancel();
    EXPECT_EQ(a->results, std::vector<int>{MEDIA_CONNECT_OK});
    EXPECT_EQ(b->results, std::vector<int>{MEDIA_CONNECT_OK});
    ASSERT_EQ(a->received.size(), (size_t)packets);
    ASSERT_EQ(b->received.size(), (size_t)packets);
    for (int i = 0; i < packets; i++) {
        EXPECT_EQ(a->received[i], std::vector<byte>(160, (byte)i));
        EXPECT_EQ(b->received[i], std::vector<byte>(160, (byte)i));
    }
    // a has only its relayed candidate; b hears a from the relay's address.
    EXPECT_EQ(a->local.ice->count, 1);
    EXPECT_EQ(b->firstFrom, "127.0.0.1");
    // Through the proxy: the 407, the request with credentials, the RTCP client's own.
    if (proxy) {
        EXPECT_EQ(proxy->Connects(), 3);
    }
}

} // namespace
