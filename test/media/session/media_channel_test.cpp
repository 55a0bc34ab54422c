// Media channels on 127.0.0.2 and 127.0.0.3 over real sockets (and, for audio, over the
// in-memory datagram network as well): two channels find each other by ICE host candidates and exchange audio over DTLS-SRTP or a data-channel message over SCTP,
// then close; the outcomes Connect decides at once; the port search.
#include "media/session/media_channel.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/media_config.h"
#include "media/srtp/srtp.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/text/str_ip.h"
#include "test/media/dtls/dtls_pair.h"
#include "test/media/session/channel_owner.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/socket/memory_datagrams.h"

namespace {

const int kPackets = 50;

// A port of 127.0.0.2 that a plain socket holds for the test.
class HeldPort {
public:
    HeldPort(const char* addr, u16 port)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, addr, &a.sin_addr);
        held = bind(fd, (sockaddr*)&a, sizeof a) == 0;
    }
    ~HeldPort() { close(fd); }
    int fd;
    bool held;
};

// A free even port on addr with the next few free as well, as far as a quick look tells.
u16 FreeRange(const char* addr, int count)
{
    for (u16 base = 40000; base < 60000; base = (u16)(base + 2 * count)) {
        std::vector<std::unique_ptr<HeldPort>> held;
        bool all = true;
        for (int i = 0; i < count && all; i++) {
            held.push_back(std::make_unique<HeldPort>(addr, (u16)(base + i)));
            all = held.back()->held;
        }
        if (all) return base;
    }
    return 0;
}

class MediaChannelTest : public LoopTest, public UTimer {
protected:
    void TearDown() override
    {
        delete watchdog;
        a.reset();
        b.reset();
        LoopTest::TearDown();
    }

    // Generous: a loaded machine makes the DTLS keys slowly.
    void Run(unsigned ms = 60000)
    {
        delete watchdog;
        watchdog = new ITimer(mux, this);
        watchdog->Start(ms);
        mux->Run();
        watchdog->Cancel();
    }
    void TimerOnTimeout(ITimer*) override
    {
        ADD_FAILURE() << "the channels did not finish";
        Stop();
    }
    void Stop() { mux->Shutdown(); }
    // A loop that has shut down does not run again: each case of a table gets its own.
    void NewLoop()
    {
        delete watchdog;
        watchdog = nullptr;
        ExpectLoopIdle();
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }

    MediaChannel* Make(ChannelOwner* owner, const char* addr, MediaType type, ISocketContext* context, u16 minPort,
                       u16 maxPort)
    {
        MediaChannelParams p = ChannelParams(mux, datagrams, &tcp, owner, addr, type, minPort, maxPort);
        p.socketContext = context;
        owner->channel = new MediaChannel(p);
        return owner->channel;
    }

    // Two channels that gather, then connect to each other (a controlling) when both are done.
    void Pair(MediaType type, int coder, int pt, bool rtcpMux = false, bool fingerprints = true)
    {
        ctxA = std::make_unique<DtlsContext>();
        ctxB = std::make_unique<DtlsContext>();
        a = std::make_unique<ChannelOwner>();
        b = std::make_unique<ChannelOwner>();
        a->SetCredentials("aaaa", "passwordofaaaaaaaaaaaa", rtcpMux);
        b->SetCredentials("bbbb", "passwordofbbbbbbbbbbbb", rtcpMux);
        auto connect = [this, type, coder, pt, fingerprints] {
            if (!a->gathered || !b->gathered) return;
            remoteA.reset(b->Describe(type, coder, pt));
            remoteB.reset(a->Describe(type, coder, pt));
            if (!fingerprints) {
                free(remoteA->ice->fingerprint);
                free(remoteB->ice->fingerprint);
                remoteA->ice->fingerprint = remoteB->ice->fingerprint = nullptr;
            }
            if (editRemoteA) editRemoteA(remoteA.get());
            a->calls.Call([&] { a->channel->Connect(remoteA.get(), 0, 3); });
            b->calls.Call([&] { b->channel->Connect(remoteB.get(), 1, 3); });
        };
        a->onGathered = connect;
        b->onGathered = connect;
        u16 base = FreeRange("127.0.0.2", 8);
        Make(a.get(), "127.0.0.2", type, ctxA->ctx.get(), base, (u16)(base + 7));
        Make(b.get(), "127.0.0.3", type, ctxB->ctx.get(), base, (u16)(base + 7));
    }

    struct ConfigDeleter {
        void operator()(MediaConfig* c)
        {
            c->Destroy();
            delete c;
        }
    };

    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    MemoryNetwork memoryNet;
    MemoryDatagramProvider memory{&memoryNet};
    ISocketProvider* datagrams = &udp;  // the channels' UDP provider
    std::unique_ptr<DtlsContext> ctxA, ctxB;
    std::unique_ptr<ChannelOwner> a, b;
    std::unique_ptr<MediaConfig, ConfigDeleter> remoteA, remoteB;
    ITimer* watchdog = nullptr;
    std::function<void(MediaConfig*)> editRemoteA;
};

// Sends kPackets payloads both ways, a telephone event from a and a picture loss indication
// from b, and closes both channels once everything has arrived: disconnect returns with the
// channel still there (DTLS aborted, the sockets being shut down), a second disconnect adds
// nothing, and the owner hears that the channel has closed from a later pass.
void Exchange(ChannelOwner* a, ChannelOwner* b, std::function<void()> stop)
{
    byte payload[160];
    for (int i = 0; i < kPackets; i++) {
        memset(payload, i, sizeof payload);
        a->channel->Endpoint()->Send(payload, sizeof payload, (u32)(160 * i), 0, 0, false);
        b->channel->Endpoint()->Send(payload, sizeof payload, (u32)(160 * i), 0, 0, false);
    }
    a->channel->RtpDtmf('5', 101);
    byte pli[12] = {0x81, 206, 0, 2};
    b->channel->RtcpSend(pli, sizeof pli);
    auto done = [a, b] {
        if (a->received.size() < (size_t)kPackets || b->received.size() < (size_t)kPackets || b->dtmf.empty())
            return;
        if (a->expectPli && a->pli == 0) return;
        // Once: the hook itself stays (a function must not be replaced while it runs).
        if (a->finished) return;
        a->finished = true;
        for (ChannelOwner* o : {a, b}) {
            o->calls.Call([o] {
                o->channel->disconnect(nullptr, 1);
                o->order.push_back("disconnected");
                EXPECT_EQ(o->channel->State(), MediaChannelState::Closing);
                o->channel->disconnect(nullptr, 1);
            });
        }
    };
    a->onMedia = b->onMedia = done;
    a->onClosed = b->onClosed = [a, b, stop] {
        if (!a->channel && !b->channel) stop();
    };
}

void ExpectExchanged(ChannelOwner* a, ChannelOwner* b)
{
    for (ChannelOwner* o : {a, b}) {
        EXPECT_EQ(o->results, std::vector<int>{MEDIA_CONNECT_OK});
        ASSERT_EQ(o->received.size(), (size_t)kPackets);
        for (int i = 0; i < kPackets; i++) {
            EXPECT_EQ(o->received[i], std::vector<byte>(160, (byte)i));
            EXPECT_EQ(o->timestamps[i], (u32)(160 * i));
            EXPECT_EQ(o->differences[i], 0);
        }
        EXPECT_EQ(o->order, (std::vector<std::string>{"disconnected", "closed"}));
    }
    EXPECT_EQ(b->dtmf, "5");
    EXPECT_EQ(a->firstFrom, "127.0.0.3");
    EXPECT_EQ(b->firstFrom, "127.0.0.2");
}

// Audio both ways over SRTP with keys from the DTLS handshake after ICE, RTCP on its own
// component (with its own DTLS endpoint) or multiplexed on RTP's, over loopback sockets and over
// the in-memory network.
TEST_F(MediaChannelTest, AudioOverDtlsSrtp)
{
    for (auto [mux, inMemory] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string(mux ? "multiplexed" : "RTCP on its own port") + (inMemory ? ", in memory" : ""));
        datagrams = inMemory ? &memory : static_cast<ISocketProvider*>(&udp);
        memoryNet.delivered = 0;
        Pair(MediaType::Audio, 2, 0, mux);
        a->expectPli = true;
        a->onResult = b->onResult = [this](int) {
            if (a->results.size() == 1 && b->results.size() == 1) Exchange(a.get(), b.get(), [this] { Stop(); });
        };
        Run();
        ExpectExchanged(a.get(), b.get());
        // Multiplexed, the indication comes in on the RTP socket among the audio packets.
        EXPECT_EQ(a->pli, 1) << "the picture loss indication did not reach RTCP handling";
        for (ChannelOwner* o : {a.get(), b.get()}) {
            EXPECT_EQ(o->errors, std::vector<std::string>{});
            EXPECT_NE(o->local.ice->fingerprint, nullptr);
        }
        if (inMemory) {
            EXPECT_GT(memoryNet.delivered, 2u * kPackets);
        }
        NewLoop();
    }
}

// What the memory network carries, for the filters of the tests.
bool IsStunSuccess(const MemoryDatagram& d) { return d.data.size() >= 20 && d.data[0] == 0x01 && d.data[1] == 0x01; }

std::string Transaction(const MemoryDatagram& d) { return std::string((const char*)d.data.data() + 4, 16); }

// A Binding request carrying USE-CANDIDATE (attribute 0x0025).
bool IsNomination(const MemoryDatagram& d)
{
    const std::vector<byte>& p = d.data;
    if (p.size() < 20 || p[0] != 0x00 || p[1] != 0x01) return false;
    for (size_t at = 20; at + 4 <= p.size();) {
        u16 type = (u16)(p[at] << 8 | p[at + 1]), len = (u16)(p[at + 2] << 8 | p[at + 3]);
        if (type == 0x0025) return true;
        at += 4 + ((len + 3u) & ~3u);
    }
    return false;
}

// The first flight of a DTLS client: a ClientHello record of epoch 0 with handshake message
// sequence 0 (a ClientHello carrying the server's cookie has sequence 1).
bool IsFirstClientHello(const MemoryDatagram& d)
{
    const std::vector<byte>& p = d.data;
    return p.size() > 25 && p[0] == 22 && p[3] == 0 && p[4] == 0 && p[13] == 1 && p[17] == 0 && p[18] == 0;
}

// A peer whose own check succeeded first starts its handshake before our agent has chosen the
// pair: b (controlled, the DTLS client) concludes as soon as a nominates, and the answers to a's
// nomination are held back until b's ClientHello has reached a. That first ClientHello is the
// only one a gets (a peer such as aiortc repeats it only after 1 s): a keeps it and answers it
// once its agent concludes, and the handshake completes.
TEST_F(MediaChannelTest, ClientHelloBeforeThePairIsChosen)
{
    datagrams = &memory;
    const str::ip_addr addrA = str::text_to_ip("127.0.0.2", nullptr, nullptr);
    std::vector<std::string> nominations;
    int firstHellos = 0, heldAnswers = 0;
    memoryNet.pass = [&](const MemoryDatagram& d) {
        bool toA = !memcmp(d.to.b, addrA.b, 16);
        if (!toA && IsNomination(d)) nominations.push_back(Transaction(d));
        if (!toA) return true;
        // Only the first: b's own retransmissions would hide a first flight left unanswered.
        if (IsFirstClientHello(d) && ++firstHellos > 1) return false;
        bool answersNomination = IsStunSuccess(d) && std::find(nominations.begin(), nominations.end(),
                                                                Transaction(d)) != nominations.end();
        if (answersNomination && firstHellos == 0) {
            heldAnswers++;
            return false;
        }
        return true;
    };
    Pair(MediaType::Audio, 2, 0, true);
    a->onResult = b->onResult = [this](int) {
        if (a->results.size() == 1 && b->results.size() == 1) Exchange(a.get(), b.get(), [this] { Stop(); });
    };
    Run();
    memoryNet.pass = nullptr;
    ExpectExchanged(a.get(), b.get());
    EXPECT_GE(heldAnswers, 1) << "a concluded before b's ClientHello came";
    EXPECT_GE(firstHellos, 1);
}

// Without the peer's fingerprint the path found by ICE carries plain RTP: the connect succeeds
// and a "No Encryption" warning follows.
TEST_F(MediaChannelTest, AudioWithoutFingerprint)
{
    Pair(MediaType::Audio, 2, 0, false, false);
    a->onResult = b->onResult = [this](int) {
        if (a->results.size() == 1 && b->results.size() == 1) Exchange(a.get(), b.get(), [this] { Stop(); });
    };
    Run();
    ExpectExchanged(a.get(), b.get());
    for (ChannelOwner* o : {a.get(), b.get()}) EXPECT_EQ(o->errors, std::vector<std::string>{"No Encryption"});
}

// A peer certificate that does not match the fingerprint of the record fails the handshake:
// the channel reports DtlsFailed (the session must answer the Connect) after the DTLS error.
TEST_F(MediaChannelTest, WrongFingerprintFailsTheConnect)
{
    editRemoteA = [](MediaConfig* remote) {
        char* f = remote->ice->fingerprint;
        size_t n = strlen(f);
        ASSERT_GT(n, 0u);
        f[n - 1] = f[n - 1] == 'A' ? 'B' : 'A';
    };
    Pair(MediaType::Audio, 2, 0, true);
    a->onResult = [this](int) {
        for (ChannelOwner* o : {a.get(), b.get()})
            if (o->channel) o->channel->disconnect(nullptr, 1);
    };
    a->onClosed = b->onClosed = [this] {
        if (!a->channel && !b->channel) Stop();
    };
    Run();
    EXPECT_EQ(a->results, std::vector<int>{MEDIA_CONNECT_DTLS_FAILED});
    EXPECT_EQ(a->errors, std::vector<std::string>{"DTLS failed with error code 3"});
}

// A remote record with twelve candidates: the first ten are taken.
TEST_F(MediaChannelTest, TenRemoteCandidates)
{
    a = std::make_unique<ChannelOwner>();
    a->SetCredentials("aaaa", "passwordofaaaaaaaaaaaa");
    a->onGathered = [this] {
        ChannelOwner peer;
        peer.SetCredentials("bbbb", "passwordofbbbbbbbbbbbb");
        for (int i = 0; i < 12; i++) {
            IceCandidate* c = new IceCandidate();
            c->addr = strdup(("127.0.0." + std::to_string(10 + i)).c_str());
            c->rtp = (u16)(20000 + 2 * i);
            c->rtcp = (u16)(20001 + 2 * i);
            c->rtp_prio = c->rtcp_prio = 100;
            peer.addIceCandidate(c);
        }
        remoteA.reset(peer.Describe(MediaType::Audio, 2, 0));
        a->channel->Connect(remoteA.get(), 1, 0);
        EXPECT_EQ(a->channel->IceAgent()->Remote().count, 10);
        EXPECT_EQ(a->channel->IceAgent()->Remote().candidates[9].rtpPort, 20018);
        a->channel->disconnect(nullptr, 1);
    };
    a->onClosed = [this] { Stop(); };
    u16 base = FreeRange("127.0.0.2", 8);
    Make(a.get(), "127.0.0.2", MediaType::Audio, nullptr, base, (u16)(base + 7));
    Run();
    EXPECT_EQ(a->results, std::vector<int>{});
}

// The path without ICE: both channels primary, each given the other's address in its remote
// codec; plain RTP, or SRTP with keys agreed elsewhere.
TEST_F(MediaChannelTest, AudioWithoutIce)
{
    static const byte keyA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static const byte keyB[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    static const byte salt[14] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad};
    for (bool srtp : {false, true}) {
        SCOPED_TRACE(srtp ? "SRTP" : "plain");
        a = std::make_unique<ChannelOwner>();
        b = std::make_unique<ChannelOwner>();
        auto connect = [this, srtp] {
            if (!a->gathered || !b->gathered) return;
            remoteA.reset(b->Describe(MediaType::Audio, 2, 0, false));
            remoteB.reset(a->Describe(MediaType::Audio, 2, 0, false));
            remoteA->codecs.first->addr = strdup("127.0.0.3");
            remoteA->codecs.first->port = b->channel->Port();
            remoteB->codecs.first->addr = strdup("127.0.0.2");
            remoteB->codecs.first->port = a->channel->Port();
            if (srtp) {
                auto make = [](const byte* key) { return ISrtpSession::Create(key, salt, nullptr); };
                a->channel->Stream().SetSrtp(make(keyA), make(keyB), make(keyA), make(keyB));
                b->channel->Stream().SetSrtp(make(keyB), make(keyA), make(keyB), make(keyA));
            }
            a->channel->Connect(remoteA.get(), 0, 0);
            b->channel->Connect(remoteB.get(), 1, 0);
        };
        a->onGathered = b->onGathered = connect;
        a->onResult = b->onResult = [this](int) {
            if (a->results.size() == 1 && b->results.size() == 1) Exchange(a.get(), b.get(), [this] { Stop(); });
        };
        u16 base = FreeRange("127.0.0.2", 8);
        MediaChannelParams p = ChannelParams(mux, &udp, &tcp, a.get(), "127.0.0.2", MediaType::Audio, base,
                                             (u16)(base + 7));
        p.primary = true;
        a->channel = new MediaChannel(p);
        p = ChannelParams(mux, &udp, &tcp, b.get(), "127.0.0.3", MediaType::Audio, base, (u16)(base + 7));
        p.primary = true;
        b->channel = new MediaChannel(p);
        Run();
        ExpectExchanged(a.get(), b.get());
        NewLoop();
    }
}

// Application sharing: the data channel opens over SCTP in DTLS, a message crosses and is
// acknowledged.
TEST_F(MediaChannelTest, DataChannelMessage)
{
    Pair(MediaType::AppSharing, 192, 5000);
    const std::string message = "a message over the data channel";
    a->onResult = [&](int reason) {
        if (reason == MEDIA_CONNECT_OK)
            a->channel->Endpoint()->Send((const byte*)message.data(), (int)message.size(), 0, 7, 3, false);
    };
    a->onMedia = [this] {
        if (a->acked.empty()) return;
        a->channel->disconnect(nullptr, 1);
        b->channel->disconnect(nullptr, 1);
    };
    a->onClosed = b->onClosed = [this] {
        if (!a->channel && !b->channel) Stop();
    };
    Run();
    EXPECT_EQ(a->results, std::vector<int>{MEDIA_CONNECT_OK});
    EXPECT_EQ(b->results, std::vector<int>{MEDIA_CONNECT_OK});
    ASSERT_EQ(b->received.size(), 1u);
    EXPECT_EQ(std::string(b->received[0].begin(), b->received[0].end()), message);
    EXPECT_EQ(a->acked, std::vector<unsigned>{7});
}

// Outcomes that Connect decides itself come from a later loop pass, with their error events.
TEST_F(MediaChannelTest, OutcomesDecidedByConnect)
{
    struct Case {
        const char* name;
        MediaType type;
        bool remote;
        int coder;  // -1: no codec at all
        bool primary;
        const char* codecAddr;
        int result;
        std::vector<std::string> errors;
    } cases[] = {
        {"no remote", MediaType::Audio, false, 2, false, nullptr, MEDIA_CONNECT_NO_REMOTE_CONFIG, {}},
        {"no codec", MediaType::Audio, true, -1, false, nullptr, MEDIA_CONNECT_NO_CODER, {"No Media Codec found"}},
        {"codec 0", MediaType::Audio, true, 0, false, nullptr, MEDIA_CONNECT_NO_CODER, {"No Media Codec found"}},
        {"unknown", MediaType::Audio, true, 8, false, nullptr, MEDIA_CONNECT_UNKNOWN_CODER, {"No suitable Media Codec found"}},
        {"unknown sharing", MediaType::AppSharing, true, 193, false, nullptr, MEDIA_CONNECT_UNKNOWN_CODER,
         {"No suitable Media Codec found"}},
        {"no ICE, not primary", MediaType::Audio, true, 2, false, "127.0.0.3", MEDIA_CONNECT_NOT_REACHABLE, {}},
        {"no ICE, primary", MediaType::Audio, true, 2, true, "127.0.0.3", MEDIA_CONNECT_OK, {}},
    };
    u16 base = FreeRange("127.0.0.2", 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a = std::make_unique<ChannelOwner>();
        MediaChannelParams p = ChannelParams(mux, &udp, &tcp, a.get(), "127.0.0.2", c.type, base, (u16)(base + 7));
        p.primary = c.primary;
        a->onGathered = [&] {
            if (c.remote) {
                remoteA.reset(a->Describe(c.type, c.coder, 0, false));
                if (c.coder < 0) delete remoteA->codecs.first;
                if (c.codecAddr) remoteA->codecs.first->addr = strdup(c.codecAddr);
            }
            a->calls.Call([&] { a->channel->Connect(c.remote ? remoteA.get() : nullptr, 1, 0); });
            EXPECT_TRUE(a->results.empty());
        };
        a->onResult = [&](int) { a->calls.Call([&] { a->channel->disconnect(nullptr, 1); }); };
        a->onClosed = [this] { Stop(); };
        a->channel = new MediaChannel(p);
        Run();
        EXPECT_EQ(a->results, std::vector<int>{c.result});
        EXPECT_EQ(a->errors, c.errors);
        remoteA.reset();
        NewLoop();
    }
}

// An outcome that Connect posted and a close asked for in the same call: the posted outcome runs
// first and reports nothing, then the owner hears of the close, once.
TEST_F(MediaChannelTest, ACloseBeforeThePostedOutcomeReportsOnlyTheClose)
{
    u16 base = FreeRange("127.0.0.2", 8);
    a = std::make_unique<ChannelOwner>();
    MediaChannelParams p = ChannelParams(mux, &udp, &tcp, a.get(), "127.0.0.2", MediaType::Audio, base, (u16)(base + 7));
    a->onGathered = [&] {
        a->calls.Call([&] {
            a->channel->Connect(nullptr, 1, 0);
            a->channel->disconnect(nullptr, 1);
        });
    };
    a->onClosed = [this] { Stop(); };
    a->channel = new MediaChannel(p);
    Run();
    EXPECT_TRUE(a->results.empty());
    EXPECT_EQ(a->order, std::vector<std::string>{"closed"});
}

// The port search: a busy RTP port moves RTP on; a busy RTCP port moves the pair to the next
// even port; a range without room ends gathering without candidates.
TEST_F(MediaChannelTest, PortSearch)
{
    struct Case {
        std::vector<int> busy;  // offsets from the first port
        int last;               // offset of the last port
        int rtp;                // offset of the RTP port, -1: none
    } cases[] = {
        {{}, 3, 0},
        {{0}, 3, 1},
        {{1}, 5, 2},
        {{0, 1, 2, 3}, 3, -1},
        {{1, 3}, 3, -1},
    };
    u16 base = FreeRange("127.0.0.2", 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.busy));
        std::vector<std::unique_ptr<HeldPort>> held;
        for (int off : c.busy) held.push_back(std::make_unique<HeldPort>("127.0.0.2", (u16)(base + off)));
        a = std::make_unique<ChannelOwner>();
        a->onGathered = [this] { a->channel->disconnect(nullptr, 1); };
        a->onClosed = [this] { Stop(); };
        Make(a.get(), "127.0.0.2", MediaType::Audio, nullptr, base, (u16)(base + c.last));
        u16 port = 0;
        a->onGathered = [&] {
            port = a->channel->Port();
            EXPECT_TRUE(a->channel->GatheringFinished());
            a->channel->disconnect(nullptr, 1);
        };
        Run();
        EXPECT_EQ(a->gathered, 1);
        if (c.rtp < 0) EXPECT_EQ(a->local.ice->count, 0);
        else {
            EXPECT_EQ(port, base + c.rtp);
            ASSERT_EQ(a->local.ice->count, 1);
            EXPECT_EQ(a->local.ice->candidates.first->rtp, base + c.rtp);
            EXPECT_EQ(a->local.ice->candidates.first->rtcp, base + c.rtp + 1);
        }
        NewLoop();
    }
}

} // namespace

namespace {

// A TCP peer on 127.0.0.3 for the RTP-over-TCP channel, driven by the test's timer.
class TcpPeer {
public:
    bool Connect(u16 port)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.3", &a.sin_addr);
        if (bind(fd, (sockaddr*)&a, sizeof a)) return false;
        inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
        a.sin_port = htons(port);
        return connect(fd, (sockaddr*)&a, sizeof a) == 0 || errno == EINPROGRESS;
    }
    void Send(const std::vector<byte>& bytes) { EXPECT_EQ(send(fd, bytes.data(), bytes.size(), 0), (ssize_t)bytes.size()); }
    // Reads what has arrived; false once the channel has closed the connection.
    bool Read()
    {
        byte b[2048];
        ssize_t n;
        while ((n = recv(fd, b, sizeof b, 0)) > 0) received.insert(received.end(), b, b + n);
        return n != 0;
    }
    ~TcpPeer()
    {
        if (fd >= 0) close(fd);
    }
    int fd = -1;
    std::vector<byte> received;
};

std::vector<byte> RtpPacket(u16 sequence, byte fill, size_t payload)
{
    const byte header[12] = {0x80, 0, (byte)(sequence >> 8), (byte)sequence, 0, 0, 0, 160, 0, 0, 0x12, 0x34};
    std::vector<byte> p(12 + payload, fill);
    memcpy(p.data(), header, sizeof header);
    return p;
}

std::vector<byte> Framed(const std::vector<byte>& packet)
{
    std::vector<byte> f(2 + packet.size());
    f[0] = (byte)(packet.size() >> 8);
    f[1] = (byte)packet.size();
    std::copy(packet.begin(), packet.end(), f.begin() + 2);
    return f;
}

class RtpOverTcpTest : public MediaChannelTest {};

// RFC 4571 on the accepted connection: a zero length is skipped, a frame split over two writes
// arrives once complete, the channel's own RTP goes out framed, and a length beyond the receive
// buffer ends the connection.
TEST_F(RtpOverTcpTest, FramesBothWays)
{
    a = std::make_unique<ChannelOwner>();
    TcpPeer peer;
    int step = 0;
    struct Ticker : UTimer {
        std::function<void()> f;
        void TimerOnTimeout(ITimer*) override { f(); }
    } ticker;
    ITimer driver(mux, &ticker);
    std::vector<byte> first = RtpPacket(1, 0xA1, 160), second = RtpPacket(2, 0xA2, 100);
    ticker.f = [&] {
        peer.Read();
        std::vector<byte> one = Framed(first), two = Framed(second);
        if (step == 0) {
            std::vector<byte> start(2, 0);
            start.reserve(52);
            start.insert(start.end(), one.begin(), one.begin() + 50);
            peer.Send(start);
            step = 1;
        } else if (step == 1) {
            std::vector<byte> rest(one.begin() + 50, one.end());
            rest.insert(rest.end(), two.begin(), two.end());
            peer.Send(rest);
            step = 2;
        } else if (step == 2 && a->received.size() == 2) {
            byte payload[40];
            memset(payload, 0x5A, sizeof payload);
            a->channel->Endpoint()->Send(payload, sizeof payload, 320, 0, 0, false);
            step = 3;
        } else if (step == 3 && peer.received.size() >= 2 + 12 + 40) {
            peer.Send({0x20, 0x01});
            step = 4;
        } else if (step == 4 && !peer.Read()) {
            a->channel->disconnect(nullptr, 1);
            return;
        }
        driver.Start(20);
    };
    a->onGathered = [&] {
        remoteA.reset(a->Describe(MediaType::Audio, 2, 0, false));
        remoteA->codecs.first->addr = strdup("127.0.0.3");
        remoteA->codecs.first->port = 9;
        a->channel->Connect(remoteA.get(), 1, 0);
    };
    a->onResult = [&](int) {
        ASSERT_TRUE(peer.Connect(a->channel->Port()));
        driver.Start(20);
    };
    a->onClosed = [this] { Stop(); };
    MediaChannelParams p = ChannelParams(mux, &udp, &tcp, a.get(), "127.0.0.2", MediaType::Audio, 0, 0);
    p.rtpOverTcp = true;
    p.primary = true;
    a->channel = new MediaChannel(p);
    Run();
    driver.Cancel();
    EXPECT_EQ(step, 4);
    EXPECT_EQ(a->results, std::vector<int>{MEDIA_CONNECT_OK});
    ASSERT_EQ(a->received.size(), 2u);
    EXPECT_EQ(a->received[0], std::vector<byte>(160, 0xA1));
    EXPECT_EQ(a->received[1], std::vector<byte>(100, 0xA2));
    ASSERT_GE(peer.received.size(), 2u + 12 + 40);
    EXPECT_EQ(peer.received[0], 0);
    EXPECT_EQ(peer.received[1], 12 + 40);
    EXPECT_EQ(peer.received[2], 0x80);
    EXPECT_EQ(std::vector<byte>(peer.received.begin() + 14, peer.received.begin() + 54), std::vector<byte>(40, 0x5A));
}

} // namespace
