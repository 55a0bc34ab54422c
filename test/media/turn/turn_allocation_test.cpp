// The allocation of the TURN client against a scripted server: the credentials exchange, the
// answers it takes and refuses, its errors, its timers and the release.
#include <string>
#include <vector>

#include "media/stun/stun_wire.h"
#include "media/stun/turn_message.h"
#include "platform/log/platform_log.h"
#include "test/media/turn/turn_fixture.h"

namespace turn_test {
namespace {

// The RTP client's first Allocate: no credentials, UDP and EVEN-PORT 0x80, sent twice; the 401
// makes it present credentials under a new transaction; the success sets the addresses and the
// token and is reported from a later loop pass; refreshes follow every 5 s; a release is a
// Refresh with LIFETIME 0, twice, confirmed by the server.
TEST_F(TurnTest, AllocateRefreshRelease)
{
    turn->startAllocation(0x11000180);
    EXPECT_TRUE(turn->isActive());
    EXPECT_EQ(100, channel.timer);
    Request first = Sent(true);
    EXPECT_EQ(TURN_ALLOCATE_REQUEST, first.type);
    EXPECT_EQ(36u, first.raw.size());
    EXPECT_EQ(0x11000000u, first.Value32(TURN_ATTR_REQUESTED_TRANSPORT));
    EXPECT_EQ(Bytes{0x80}, first.attrs[TURN_ATTR_EVEN_PORT]);
    EXPECT_FALSE(first.Has(STUN_ATTR_MESSAGE_INTEGRITY));

    EXPECT_TRUE(Deliver(server.Error(first, 401)));
    EXPECT_EQ(TurnState::Authorizing, turn->State());
    Request second = Sent(true);
    EXPECT_TRUE(server.Authentic(second));
    EXPECT_NE(first.TransactionBytes(), second.TransactionBytes());
    EXPECT_TRUE(second.Has(TURN_ATTR_EVEN_PORT));

    EXPECT_TRUE(Deliver(server.Allocated(second)));
    EXPECT_TRUE(channel.reports.empty()) << "reported inside the call";
    EXPECT_EQ((std::vector<std::string>{"allocated"}), Reports());
    EXPECT_FALSE(turn->isActive());
    EXPECT_EQ(Mapped(127, 0, 0, 9), Bytes(turn->relayedAddress, turn->relayedAddress + 16));
    EXPECT_EQ(50000, turn->relayedPort);
    EXPECT_EQ(Mapped(127, 0, 0, 2), Bytes(turn->mappedAddress, turn->mappedAddress + 16));
    EXPECT_EQ(40000, turn->mappedPort);
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8}), Bytes(turn->reservationToken, turn->reservationToken + 8));
    EXPECT_EQ(5000, channel.timer);

    // A late copy of the Allocate's answer changes nothing.
    EXPECT_TRUE(Deliver(server.Allocated(second)));
    EXPECT_TRUE(Reports().empty());

    turn->TimerOnTimeout();
    Request refresh = Sent(false);
    EXPECT_EQ(TURN_REFRESH_REQUEST, refresh.type);
    EXPECT_FALSE(refresh.Has(TURN_ATTR_LIFETIME));
    EXPECT_TRUE(server.Authentic(refresh));
    EXPECT_EQ(5000, channel.timer);
    EXPECT_TRUE(Deliver(server.Lifetime(refresh, 600)));
    EXPECT_EQ(TurnState::Allocated, turn->State());

    turn->releaseAllocation();
    EXPECT_EQ(TurnState::Releasing, turn->State());
    Request release = Sent(true);
    EXPECT_EQ(0u, release.Value32(TURN_ATTR_LIFETIME));
    EXPECT_TRUE(server.Authentic(release));
    EXPECT_TRUE(Deliver(server.Lifetime(release, 0)));
    EXPECT_EQ(TurnState::Idle, turn->State());
    EXPECT_EQ(-1, channel.timer);
    EXPECT_EQ((std::vector<std::string>{"released"}), Reports());
    // Idle: nothing is taken any more.
    EXPECT_FALSE(Deliver(server.Lifetime(release, 0)));
}

// A success answer to a request that carried credentials counts only with a MESSAGE-INTEGRITY
// made with the long-term key; without credentials none is needed. An answer that does not
// count leaves everything as it was, its realm and nonce included.
TEST_F(TurnTest, SuccessAnswersToCredentialsMustCarryTheirIntegrity)
{
    struct Case {
        const char* name;
        ScriptedServer::Integrity integrity;
        bool credentials;  // the answer is to an Allocate with credentials
        bool accepted;
    } cases[] = {
        {"valid integrity", ScriptedServer::Valid, true, true},
        {"no integrity", ScriptedServer::Missing, true, false},
        {"integrity of another password", ScriptedServer::WrongKey, true, false},
        {"no credentials asked, no integrity", ScriptedServer::Missing, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        turn->startAllocation(0x11000000);
        Request r = Sent(true);
        if (c.credentials) {
            Deliver(server.Error(r, 401));
            r = Sent(true);
        }
        Deliver(server.Success(
            r,
            [&](Message& m) {
                m.Address(0x0016, {127, 0, 0, 7}, 50002, r.Transaction()).Attr(0x0015, {'f', 'o', 'r', 'g', 'e', 'd'});
            },
            c.integrity));
        EXPECT_EQ(c.accepted ? TurnState::Allocated : TurnState::Authorizing, turn->State());
        EXPECT_EQ(c.accepted ? 50002 : 0, turn->relayedPort);
        if (!c.accepted) {
            // The nonce of the next request is still the server's.
            turn->TimerOnTimeout();
            EXPECT_TRUE(server.Authentic(Sent(false)));
        }
        Reset();
    }

    // Refresh and ChannelBind always carry credentials.
    Allocate();
    byte peer[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 5};
    ASSERT_TRUE(turn->bind(peer, 7000));
    Request bind = Sent(true);
    EXPECT_TRUE(Deliver(server.Success(bind, ScriptedServer::Missing)));
    EXPECT_EQ(TurnBinding::NotBound, turn->Peers()[0].binding);
    EXPECT_TRUE(Deliver(server.Success(bind)));
    EXPECT_EQ(TurnBinding::Bound, turn->Peers()[0].binding);
    EXPECT_EQ(TurnState::Bound, turn->State());
    turn->TimerOnTimeout();
    std::vector<Bytes> cycle = channel.Take();
    ASSERT_EQ(2u, cycle.size());
    Request refresh(cycle[0]);
    EXPECT_EQ(TURN_REFRESH_REQUEST, refresh.type);
    EXPECT_TRUE(Deliver(server.Success(refresh, ScriptedServer::Missing)));
    EXPECT_EQ(TurnState::Refreshing, turn->State());
    EXPECT_TRUE(Deliver(server.Success(refresh)));
    EXPECT_EQ(TurnState::Binding, turn->State());
}

// Error answers to the Allocate and what the client makes of them.
TEST_F(TurnTest, AllocateErrors)
{
    struct Case {
        const char* name;
        // Answers to the successive Allocates; 0 ends the script.
        int codes[8];
        bool shortCode;  // the last ERROR-CODE has no phrase
        std::vector<std::string> reports;
        int newPorts = 0;    // the channel can give this many
        int portsAsked = 0;
    } cases[] = {
        {"wrong password: a second 401", {401, 401}, false, {"released", "failed 401 Unauthorized"}},
        {"quota", {401, 486}, false, {"released", "failed 486 Allocation Quota Reached"}},
        {"forbidden before credentials", {403}, false, {"released", "failed 403 Forbidden"}},
        {"code without phrase", {401, 401}, true, {"released", "failed 2 Abnormal release after allocation"}},
        // A redirect is followed once; a server that keeps redirecting fails the allocation.
        {"redirected twice", {300, 300}, false, {"released", "failed 300 Try Alternate"}},
        {"redirected, then allocated", {300, 401, 0}, false, {"allocated"}},
        // A stale nonce renews it under the same transaction.
        {"stale nonce", {401, 438, 0}, false, {"allocated"}},
        // The 5-tuple holds an allocation already: the Allocate starts again from a new local
        // port, at most three times.
        {"mismatch, then allocated from a new port", {401, 437, 401, 0}, false, {"allocated"}, 1, 1},
        {"mismatch before credentials", {437, 401, 0}, false, {"allocated"}, 1, 1},
        {"mismatch, no new port", {401, 437}, false, {"released", "failed 437 Allocation Mismatch"}, 0, 1},
        {"mismatch on every port", {401, 437, 401, 437, 401, 437, 401, 437}, false,
         {"released", "failed 437 Allocation Mismatch"}, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.nonce = "nonce-1";
        channel.newPorts = c.newPorts;
        channel.portsAsked = 0;
        turn->startAllocation(0x11000000);
        Request r = Sent(true);
        size_t n = 0;
        while (n < 8 && c.codes[n]) {
            int code = c.codes[n++];
            bool last = n == 8 || !c.codes[n];
            Bytes transaction = r.TransactionBytes();
            if (code == 438) server.nonce = "nonce-2";
            Bytes answer = server.Error(r, code, true, last && c.shortCode);
            if (code == 300) {
                Message m((uint16_t)(r.type | 0x0110), r.Transaction());
                answer = m.Attr(0x0009, {0, 0, 3, 0, 'M', 'o', 'v', 'e'}).Address(0x8023, {127, 0, 0, 4}, 3479).Done();
            }
            EXPECT_TRUE(Deliver(answer));
            if (last && !c.reports.empty() && c.reports[0] != "allocated") break;
            r = Sent(true);
            EXPECT_EQ(code == 438, r.TransactionBytes() == transaction) << "transaction after " << code;
            EXPECT_EQ(code != 300 && code != 437, r.Has(STUN_ATTR_MESSAGE_INTEGRITY)) << "credentials after " << code;
            if (code == 300) {
                EXPECT_EQ(Mapped(127, 0, 0, 4), Bytes(turn->alternateAddress, turn->alternateAddress + 16));
                EXPECT_EQ(3479, turn->alternatePort);
            }
        }
        if (c.reports[0] == "allocated") {
            EXPECT_TRUE(server.Authentic(r));
            Deliver(server.Allocated(r));
        }
        EXPECT_EQ(c.reports, Reports());
        EXPECT_EQ(c.portsAsked, channel.portsAsked);
        Reset();
    }
}

// Once allocated, an Allocate error answers a late copy of the Allocate that succeeded (over
// UDP each goes out twice): the allocation stays.
TEST_F(TurnTest, LateAllocateErrorKeepsTheAllocation)
{
    Request allocate = Allocate();
    EXPECT_TRUE(Deliver(server.Error(allocate, 437, false)));
    EXPECT_EQ(TurnState::Allocated, turn->State());
    EXPECT_TRUE(Reports().empty());
}

// Refresh errors: a stale nonce renews it with a new transaction; any other error, or none in
// the answer, ends the allocation with the server's reason.
TEST_F(TurnTest, RefreshErrors)
{
    struct Case {
        int code;
        bool shortCode;
        std::vector<std::string> reports;
    } cases[] = {
        {438, false, {}},
        {437, false, {"released", "failed 437 Allocation Mismatch"}},
        {437, true, {"released", "failed 3 Abnormal release after refresh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Allocate();
        turn->TimerOnTimeout();
        Request refresh = Sent(false);
        server.nonce = "nonce-3";
        EXPECT_TRUE(Deliver(server.Error(refresh, c.code, true, c.shortCode)));
        EXPECT_EQ(c.reports, Reports());
        if (c.code == 438) {
            Request again = Sent(true);
            EXPECT_TRUE(server.Authentic(again));
            EXPECT_NE(refresh.TransactionBytes(), again.TransactionBytes());
            EXPECT_EQ(100, channel.timer);
            turn->releaseAllocation();
            Deliver(server.Lifetime(Sent(true), 0));
            EXPECT_EQ((std::vector<std::string>{"released"}), Reports());
        }
        server.nonce = "nonce-1";
        Reset();
    }
}

// Silence: the allocation fails 500 ms after the start (2000 ms in slow mode), a TCP
// connection that does not come up after 400 ms (1900 ms), and a release that is never
// confirmed is given up after ten ticks (25 in slow mode).
TEST_F(TurnTest, SilentServer)
{
    struct Case {
        const char* name;
        u32 flags;
        bool tcp;
        bool allocated;  // silence after the allocation, while releasing
        int firstTimer;
        int ticks;
        size_t sent;  // messages sent meanwhile
        std::vector<std::string> reports;
    } cases[] = {
        {"udp slow", 0x11080000, false, false, 100, 20, 21, {"released", "failed 1 Allocation failed"}},
        {"udp", 0x11000000, false, false, 100, 5, 6, {"released", "failed 1 Allocation failed"}},
        {"release", 0x11000000, false, true, 100, 11, 12, {"released"}},
        // Last: the client stays on TCP.
        {"tcp connect", 0, true, false, 400, 1, 0, {"released", "failed 0 Server not reached"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allocated) {
            Allocate(c.flags);
            turn->releaseAllocation();
        }
        else if (c.tcp) {
            turn->turnTcpConnecting();
            EXPECT_TRUE(turn->isActive());
        }
        else {
            turn->startAllocation(c.flags);
        }
        EXPECT_EQ(c.firstTimer, channel.timer);
        int ticks = 0;
        while (turn->State() != TurnState::Idle && ticks < 100) {
            EXPECT_EQ(ticks ? 100 : c.firstTimer, channel.timer);
            turn->TimerOnTimeout();
            ticks++;
        }
        EXPECT_EQ(c.ticks, ticks);
        EXPECT_EQ(c.sent, channel.Take().size());
        EXPECT_EQ(-1, channel.timer);
        EXPECT_EQ(c.reports, Reports());
        // A late expiry does nothing.
        turn->TimerOnTimeout();
        EXPECT_TRUE(channel.Take().empty());
        EXPECT_EQ(-1, channel.timer);
    }
}

// A TCP connection that closes: a failure while the allocation is sought or held, the end of
// a release otherwise. Over TCP every request goes out once.
TEST_F(TurnTest, TcpShutdown)
{
    turn->turnTcpConnecting();
    turn->startAllocation(0x11000000);
    Sent(false);
    turn->turnTcpShutdown();
    EXPECT_EQ((std::vector<std::string>{"released", "failed 4 Abnormal shutdown"}), Reports());

    turn->turnTcpConnecting();
    turn->startAllocation(0x11000000);
    Request r = Sent(false);
    Deliver(server.Error(r, 401));
    Deliver(server.Allocated(Sent(false)));
    EXPECT_EQ((std::vector<std::string>{"allocated"}), Reports());
    turn->releaseAllocation();
    Sent(false);
    turn->turnTcpShutdown();
    EXPECT_EQ((std::vector<std::string>{"released"}), Reports());
}

// Answers that are not for this client, or not whole, are not taken as TURN answers or change
// nothing.
TEST_F(TurnTest, ForeignAnswers)
{
    turn->startAllocation(0x11000000);
    Request r = Sent(true);
    Bytes answer = server.Error(r, 401);
    Bytes otherTransaction = answer;
    otherTransaction[10] ^= 1;
    EXPECT_TRUE(Deliver(otherTransaction));  // an Allocate answer, though not ours
    EXPECT_EQ(TurnState::Allocating, turn->State());
    Bytes cut(answer.begin(), answer.end() - 4);
    EXPECT_FALSE(Deliver(cut));
    Bytes binding = answer;
    binding[1] = 0x01;  // a Binding response
    EXPECT_FALSE(Deliver(binding));
    EXPECT_FALSE(turn->isTurnResponse(answer.data(), 3));
    EXPECT_TRUE(channel.Take().empty());
    EXPECT_TRUE(Deliver(answer));
    EXPECT_EQ(TurnState::Authorizing, turn->State());
}

// The password is never written to the log, whatever the client does with it.
TEST_F(TurnTest, PasswordIsNotLogged)
{
    log.logFlags = ~(u64)0;
    uint64_t first = PlatformLogNextId();
    Allocate(0x11000180);
    byte peer[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 5};
    turn->bind(peer, 7000);
    turn->TimerOnTimeout();
    turn->releaseAllocation();
    bool anyLine = false;
    for (const PlatformLogMessage& m : PlatformLogRead(first)) {
        anyLine |= m.text.find("TURN(") != std::string::npos;
        EXPECT_EQ(std::string::npos, m.text.find(kPassword)) << m.text;
    }
    EXPECT_TRUE(anyLine);
    Reset();
}

} // namespace
} // namespace turn_test
