// The TURN client against coturn's turnserver on loopback, with turnutils_peer as the UDP echo
// peer behind the relay. The test plays the media channel: its sockets carry what the client
// sends, its timer drives the client (a refresh tick shortened to keep the test short), and it
// hands the server's answers to the client and takes the ChannelData for itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/stun/stun.h"
#include "media/stun/stun_wire.h"
#include "media/stun/turn_message.h"
#include "media/turn/turn.h"
#include "sdk/common/crypto/random.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "test/interop/media/turn/coturn_server.h"
#include "test/media/turn/turn_reports.h"

namespace {

using namespace coturn_test;

typedef std::chrono::steady_clock Clock;

const uint8_t kPeerIp[4] = {127, 0, 0, 3};

// turnutils_peer on kPeerIp: echoes every datagram to its sender.
class EchoPeer {
public:
    EchoPeer()
    {
        uint16_t p;
        int s = UdpSocket(kPeerIp, &p);
        close(s);
        port = p;
        char ip[16];
        snprintf(ip, sizeof(ip), "%d.%d.%d.%d", kPeerIp[0], kPeerIp[1], kPeerIp[2], kPeerIp[3]);
        process.reset(new Process({"turnutils_peer", "-L", ip, "-p", std::to_string(port)}));
        uint16_t probePort;
        int probe = UdpSocket(kClientIp, &probePort);
        sockaddr_in to = Address(kPeerIp, port);
        for (int i = 0; i < 100 && !ready && process->Running(); i++) {
            sendto(probe, "ping", 4, 0, (sockaddr*)&to, sizeof(to));
            pollfd pf = {probe, POLLIN, 0};
            ready = poll(&pf, 1, 50) == 1;
        }
        close(probe);
    }
    uint16_t port = 0;
    bool ready = false;
    std::unique_ptr<Process> process;
};

class TestLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "turn"; }
    const char* GetAppDomain() override { return "coturn"; }
};

// The channel's side of one client: its socket to the server (UDP, or TCP with the stream cut
// into frames), its timer, the reports and the data that came back through the relay.
class Channel final : public TurnUser {
public:
    Channel(IoMux* mux, IInstanceLog* log, uint16_t serverPort, bool tcp, byte index = 0) : serverPort(serverPort), tcp(tcp)
    {
        turn.reset(new Turn(mux, log, this, this, index));
        if (!tcp) {
            fd = UdpSocket(kClientIp, &localPort);
            return;
        }
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Address(kClientIp, 0);
        bind(fd, (sockaddr*)&a, sizeof(a));
        turn->turnTcpConnecting();
        sockaddr_in to = Address(kServerIp, serverPort);
        connected = connect(fd, (sockaddr*)&to, sizeof(to)) == 0;
        socklen_t l = sizeof(a);
        getsockname(fd, (sockaddr*)&a, &l);
        localPort = ntohs(a.sin_port);
    }
    ~Channel()
    {
        turn.reset();
        close(fd);
    }

    void TurnSend(void*, const byte* data, int len) override
    {
        if (tcp) {
            EXPECT_EQ(len, send(fd, data, (size_t)len, MSG_NOSIGNAL));
            return;
        }
        // A channel that follows a 300 sends to the alternate server from then on.
        uint16_t port = followAlternate && turn->alternatePort ? turn->alternatePort : serverPort;
        sockaddr_in to = Address(kServerIp, port);
        sendto(fd, data, (size_t)len, 0, (sockaddr*)&to, sizeof(to));
    }
    void TurnTimerStart(void*, unsigned ms) override
    {
        timerDue = Clock::now() + std::chrono::milliseconds(ms >= 5000 ? refreshMs : ms);
        timerRunning = true;
    }
    void TurnTimerStop(void*) override { timerRunning = false; }
    void TurnAllocated(void*) override { reports.push_back("allocated"); }
    void TurnReleased(void*) override { reports.push_back("released"); }
    void turnFailed(void*, int error, const char* text) override { reports.push_back(TurnFailure(error, text)); }
    // Over UDP, while the test grants them: a socket on a new port takes the old one's place.
    bool TurnNewLocalPort(void*) override
    {
        if (tcp || !newPorts) return false;
        newPorts--;
        close(fd);
        fd = UdpSocket(kClientIp, &localPort);
        return true;
    }

    // One pass: what arrived within waitMs, and the timer if due.
    void Poll(IoMux* mux, int waitMs)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) == 1) {
            byte b[4096];
            ssize_t n = recv(fd, b, sizeof(b), 0);
            if (n > 0 && tcp) {
                stream.insert(stream.end(), b, b + n);
                int len;
                while ((len = Turn::tcpFrameLength(stream.data(), (int)stream.size())) > 0) {
                    Frame(stream.data(), len);
                    stream.erase(stream.begin(), stream.begin() + len);
                }
            }
            else if (n > 0) {
                Frame(b, (int)n);
            }
        }
        if (timerRunning && Clock::now() >= timerDue) {
            timerRunning = false;
            turn->TimerOnTimeout();
        }
        mux->RunExecs();
    }

    // ChannelData is the channel's to take apart; the rest goes to the client.
    void Frame(const byte* f, int len)
    {
        if (len >= 4 && f[0] >= 0x40 && f[0] < 0x80) {
            int n = f[2] << 8 | f[3];
            if (4 + n <= len) received.push_back({(uint16_t)(f[0] << 8 | f[1]), Bytes(f + 4, f + 4 + n)});
            return;
        }
        if (len >= 20) {
            Answer a = {(uint16_t)(f[0] << 8 | f[1]), 0};
            StunAttrReader r(f, (size_t)len);
            while (r.Next() > 0)
                if (r.type == STUN_ATTR_ERROR_CODE && r.length >= 4) a.code = r.value[2] * 100 + r.value[3];
            answers.push_back(a);
        }
        Bytes server = Mapped(kServerIp), local = Mapped(kClientIp);
        EXPECT_TRUE(turn->iceTurnRecv(nullptr, server.data(), serverPort, localPort, local.data(), f, len))
            << TurnMessageName(f);
    }

    bool Saw(uint16_t type, int code) const
    {
        for (const Answer& a : answers)
            if (a.type == type && a.code == code) return true;
        return false;
    }

    struct Answer {
        uint16_t type;
        int code;
    };
    struct Data {
        uint16_t channel;
        Bytes bytes;
    };

    std::unique_ptr<Turn> turn;
    uint16_t serverPort;
    bool tcp;
    int fd = -1;
    uint16_t localPort = 0;
    bool connected = false;
    bool followAlternate = false;
    int newPorts = 0;
    int refreshMs = 5000;
    bool timerRunning = false;
    Clock::time_point timerDue;
    Bytes stream;
    std::vector<std::string> reports;
    std::vector<Answer> answers;
    std::vector<Data> received;
};

// One turnserver with the default options serves the tests that release all they allocate; a
// test that needs other options, or leaves an allocation behind, starts its own.
class CoturnTurnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pw[16];
        random_string(pw, 15, false);
        pw[15] = 0;
        // turnserver takes a password that begins with "0x" for a hex key (and refuses it).
        password = std::string("pw") + pw;
    }
    static void TearDownTestSuite() { shared.reset(); }
    void SetUp() override { mux = IoMux::Create(false, 0, false); }
    void TearDown() override
    {
        mux->RunExecs();
        delete mux;
    }
    // The shared server, started by the first test that asks (again if it has ended).
    static Coturn& Shared()
    {
        if (!shared || !shared->ready || !shared->process->Running()) {
            shared.reset();
            shared = std::make_unique<Coturn>(password, std::vector<std::string>{});
        }
        return *shared;
    }

    std::unique_ptr<Channel> NewChannel(uint16_t serverPort, bool tcp = false, const std::string& pw = "")
    {
        std::unique_ptr<Channel> c(new Channel(mux, &log, serverPort, tcp));
        c->SetTurnCredentials(kUser, (pw.empty() ? password : pw).c_str());
        return c;
    }

    // Runs the channels until done() holds or limitMs passed; false then.
    bool RunUntil(const std::vector<Channel*>& channels, const std::function<bool()>& done, int limitMs = 3000)
    {
        auto end = Clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (Clock::now() > end) return false;
            for (Channel* c : channels) c->Poll(mux, 5);
        }
        return true;
    }
    bool Allocate(Channel& c, u32 flags)
    {
        c.turn->startAllocation(flags);
        return RunUntil({&c}, [&] { return !c.reports.empty(); }) &&
               c.reports == std::vector<std::string>{"allocated"};
    }
    bool Release(Channel& c)
    {
        c.reports.clear();
        c.turn->releaseAllocation();
        return RunUntil({&c}, [&] { return !c.reports.empty(); }) &&
               c.reports == std::vector<std::string>{"released"};
    }
    // Binds the echo peer and sends it text through the relay; true when it came back.
    bool Echo(Channel& c, const EchoPeer& peer, const std::string& text)
    {
        Bytes p = Mapped(kPeerIp);
        if (!c.turn->bind(p.data(), peer.port)) return false;
        if (!RunUntil({&c}, [&] { return c.turn->State() == TurnState::Bound; })) return false;
        c.received.clear();
        for (int i = 0; i < 10 && c.received.empty(); i++) {
            c.turn->stunSend((const byte*)text.data(), (int)text.size(), p.data(), peer.port);
            RunUntil({&c}, [&] { return !c.received.empty(); }, 200);
        }
        return !c.received.empty() && c.received[0].channel == TURN_FIRST_CHANNEL &&
               c.received[0].bytes == Bytes(text.begin(), text.end());
    }

    IoMux* mux = nullptr;
    TestLog log;
    static std::string password;
    static std::unique_ptr<Coturn> shared;
};

std::string CoturnTurnTest::password;
std::unique_ptr<Coturn> CoturnTurnTest::shared;

// The RTP client allocates with EVEN-PORT and the reservation of the next port, the RTCP client
// takes that port with the token; the RTP client binds the echo peer, data goes out and comes
// back as ChannelData, refresh cycles pass, and the release is confirmed.
TEST_F(CoturnTurnTest, AllocateBindRelayRefreshReleaseOverUdp)
{
    Coturn& server = Shared();
    ASSERT_TRUE(server.ready) << "see " << server.work << "/turn.log";
    EchoPeer peer;
    ASSERT_TRUE(peer.ready);

    auto rtp = NewChannel(server.port);
    rtp->refreshMs = 200;
    ASSERT_TRUE(Allocate(*rtp, 0x11000180)) << testing::PrintToString(rtp->reports);
    EXPECT_TRUE(rtp->Saw(0x0113, 401));
    EXPECT_EQ(Mapped(kServerIp), Bytes(rtp->turn->relayedAddress, rtp->turn->relayedAddress + 16));
    EXPECT_EQ(0, rtp->turn->relayedPort % 2);
    EXPECT_EQ(Mapped(kClientIp), Bytes(rtp->turn->mappedAddress, rtp->turn->mappedAddress + 16));
    EXPECT_EQ(rtp->localPort, rtp->turn->mappedPort);

    auto rtcp = NewChannel(server.port);
    memcpy(rtcp->turn->reservationToken, rtp->turn->reservationToken, 8);
    ASSERT_TRUE(Allocate(*rtcp, 0x11000800)) << testing::PrintToString(rtcp->reports);
    EXPECT_EQ(rtp->turn->relayedPort + 1, rtcp->turn->relayedPort);

    ASSERT_TRUE(Echo(*rtp, peer, "over the relay"));
    // Two refresh cycles: each a Refresh and the peer's ChannelBind again, both answered.
    size_t answers = rtp->answers.size();
    ASSERT_TRUE(RunUntil({rtp.get(), rtcp.get()}, [&] { return rtp->answers.size() >= answers + 4; }));
    EXPECT_TRUE(rtp->Saw(0x0104, 0));
    EXPECT_TRUE(rtp->Saw(0x0109, 0));
    EXPECT_EQ(TurnBinding::Bound, rtp->turn->Peers()[0].binding);
    EXPECT_TRUE(rtp->reports.size() == 1) << testing::PrintToString(rtp->reports);
    rtp->received.clear();
    ASSERT_TRUE(Echo(*rtp, peer, "after refreshes"));

    EXPECT_TRUE(Release(*rtp));
    EXPECT_TRUE(Release(*rtcp));
}

// Over TCP: the same allocation, binding and echo, with every frame cut out of the stream.
TEST_F(CoturnTurnTest, AllocateBindRelayReleaseOverTcp)
{
    Coturn& server = Shared();
    ASSERT_TRUE(server.ready) << "see " << server.work << "/turn.log";
    EchoPeer peer;
    ASSERT_TRUE(peer.ready);
    auto c = NewChannel(server.port, true);
    ASSERT_TRUE(c->connected);
    EXPECT_TRUE(c->turn->isActive());
    ASSERT_TRUE(Allocate(*c, 0x11000000)) << testing::PrintToString(c->reports);
    // Five bytes: a padded frame, whose padding the server must strip.
    ASSERT_TRUE(Echo(*c, peer, "5byte"));
    c->received.clear();
    ASSERT_TRUE(Echo(*c, peer, "eight by"));
    EXPECT_TRUE(Release(*c));
}

// The error paths: a wrong password (401), a nonce gone stale (438, renewed without harm), a
// redirect (300: followed once when the channel follows it, a failure when it does not), the
// quota of one allocation per user (486) and a denied peer (403 for its ChannelBind only).
TEST_F(CoturnTurnTest, WrongPassword)
{
    Coturn& server = Shared();
    ASSERT_TRUE(server.ready);
    auto c = NewChannel(server.port, false, "not-" + password);
    c->turn->startAllocation(0x11000000);
    ASSERT_TRUE(RunUntil({c.get()}, [&] { return c->reports.size() >= 2; }));
    EXPECT_EQ((std::vector<std::string>{"released", "failed 401 Unauthorized"}), c->reports);
}

TEST_F(CoturnTurnTest, StaleNonceIsRenewed)
{
    Coturn server(password, {"--stale-nonce=1"});
    ASSERT_TRUE(server.ready);
    auto c = NewChannel(server.port);
    c->refreshMs = 300;
    ASSERT_TRUE(Allocate(*c, 0x11000000));
    ASSERT_TRUE(RunUntil({c.get()}, [&] { return c->Saw(0x0114, 438); }, 5000));
    size_t answers = c->answers.size();
    ASSERT_TRUE(RunUntil({c.get()}, [&] { return c->answers.size() > answers && c->answers.back().type == 0x0104; }));
    EXPECT_EQ((std::vector<std::string>{"allocated"}), c->reports);
    EXPECT_TRUE(Release(*c));
}

TEST_F(CoturnTurnTest, Redirect)
{
    Coturn& target = Shared();
    ASSERT_TRUE(target.ready);
    Coturn redirecting(password, {"--alternate-server=127.0.0.1:" + std::to_string(target.port)});
    ASSERT_TRUE(redirecting.ready);

    auto stays = NewChannel(redirecting.port);
    stays->turn->startAllocation(0x11000000);
    ASSERT_TRUE(RunUntil({stays.get()}, [&] { return stays->reports.size() >= 2; }));
    EXPECT_EQ((std::vector<std::string>{"released", "failed 300 Try Alternate"}), stays->reports);
    EXPECT_EQ(target.port, stays->turn->alternatePort);

    auto follows = NewChannel(redirecting.port);
    follows->followAlternate = true;
    ASSERT_TRUE(Allocate(*follows, 0x11000000)) << testing::PrintToString(follows->reports);
    EXPECT_TRUE(follows->Saw(0x0113, 300));
    EXPECT_TRUE(Release(*follows));
}

TEST_F(CoturnTurnTest, QuotaOfOneAllocation)
{
    Coturn server(password, {"--user-quota=1"});
    ASSERT_TRUE(server.ready);
    auto first = NewChannel(server.port);
    ASSERT_TRUE(Allocate(*first, 0x11000000));
    auto second = NewChannel(server.port);
    second->turn->startAllocation(0x11000000);
    ASSERT_TRUE(RunUntil({first.get(), second.get()}, [&] { return second->reports.size() >= 2; }));
    EXPECT_EQ((std::vector<std::string>{"released", "failed 486 Allocation Quota Reached"}), second->reports);
    EXPECT_TRUE(Release(*first));
}

// A client that lost its allocation without releasing it (a restart on the same local port):
// the server still holds one for the 5-tuple and answers 437. Without a new local port that
// fails the allocation; with one the Allocate starts again from there and succeeds.
TEST_F(CoturnTurnTest, AllocationMismatchMovesToANewLocalPort)
{
    // A server of its own: the allocation it loses stays there.
    Coturn server(password, {});
    ASSERT_TRUE(server.ready);
    auto c = NewChannel(server.port);
    ASSERT_TRUE(Allocate(*c, 0x11000000));
    uint16_t reused = c->localPort;
    c->turn.reset(new Turn(mux, &log, c.get(), c.get(), 0));
    mux->RunExecs();

    c->reports.clear();
    c->turn->startAllocation(0x11000000);
    ASSERT_TRUE(RunUntil({c.get()}, [&] { return c->reports.size() >= 2; }));
    EXPECT_EQ((std::vector<std::string>{"released", "failed 437 Allocation Mismatch"}), c->reports);

    c->reports.clear();
    c->answers.clear();
    c->newPorts = 1;
    ASSERT_TRUE(Allocate(*c, 0x11000000)) << testing::PrintToString(c->reports);
    EXPECT_TRUE(c->Saw(0x0113, 437));
    EXPECT_EQ(0, c->newPorts);
    EXPECT_NE(reused, c->localPort);
    EXPECT_EQ(c->localPort, c->turn->mappedPort);
    EXPECT_TRUE(Release(*c));
}

TEST_F(CoturnTurnTest, DeniedPeer)
{
    Coturn server(password, {"--denied-peer-ip=127.0.0.66"});
    ASSERT_TRUE(server.ready);
    auto c = NewChannel(server.port);
    ASSERT_TRUE(Allocate(*c, 0x11000000));
    const uint8_t denied[4] = {127, 0, 0, 66};
    Bytes p = Mapped(denied);
    ASSERT_TRUE(c->turn->bind(p.data(), 9));
    ASSERT_TRUE(RunUntil({c.get()}, [&] { return c->Saw(0x0119, 403); }));
    EXPECT_EQ(TurnBinding::Failed, c->turn->Peers()[0].binding);
    EXPECT_EQ((std::vector<std::string>{"allocated"}), c->reports);
    EXPECT_TRUE(Release(*c));
}

} // namespace
