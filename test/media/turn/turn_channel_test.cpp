// Channel bindings of the TURN client, its peer table and the ChannelData it frames, against a
// scripted server.
#include <string>
#include <vector>

#include "media/stun/turn_message.h"
#include "test/media/turn/turn_fixture.h"

namespace turn_test {
namespace {

const Bytes kPeerA = Mapped(127, 0, 0, 5);
const Bytes kPeerB = Mapped(127, 0, 0, 6);
const Bytes kData = {'h', 'e', 'l', 'l', 'o'};

// The peer a ChannelBind names, read back from XOR-PEER-ADDRESS (IPv4 only here).
Bytes PeerOf(const Request& r)
{
    const Bytes& v = r.attrs.at(TURN_ATTR_XOR_PEER_ADDRESS);
    Bytes a = Mapped(0, 0, 0, 0);
    for (int i = 0; i < 4; i++) a[12 + i] = v[4 + i] ^ r.raw[4 + i];
    return a;
}

class TurnChannelTest : public TurnTest {
protected:
    void Send(const Bytes& peer, u16 port, const Bytes& data = kData)
    {
        turn->stunSend(data.data(), (int)data.size(), peer.data(), port);
    }
    // The one data frame sent since the last look.
    Bytes SentData()
    {
        std::vector<Bytes> s = channel.Take();
        EXPECT_EQ(1u, s.size());
        return s.empty() ? Bytes(4) : s[0];
    }
    // Allocated, peer A bound to 0x4000, nothing sent since.
    void BindA()
    {
        Allocate();
        ASSERT_TRUE(turn->bind(kPeerA.data(), 7000));
        Deliver(server.Success(Sent(true)));
        ASSERT_EQ(TurnState::Bound, turn->State());
    }
    // Sends data to a peer and answers the ChannelBind that a new peer's first data sends.
    u16 ChannelOfNewPeer(const Bytes& peer, u16 port)
    {
        Send(peer, port);
        std::vector<Bytes> s = channel.Take();
        EXPECT_EQ(3u, s.size());  // the ChannelBind twice, then the data
        if (s.size() != 3) return 0;
        Request bind(s[0]);
        EXPECT_EQ(peer, PeerOf(bind));
        Deliver(server.Success(bind));
        EXPECT_EQ(bind.Channel(), Be16(s[2].data()));
        return bind.Channel();
    }
};

// A bind sends the peer's ChannelBind at once (twice) and again on each tick until answered;
// data then goes as ChannelData on its channel; every refresh cycle sends the Refresh and
// binds each bound peer again.
TEST_F(TurnChannelTest, BindAndRefreshCycle)
{
    Allocate();
    ASSERT_TRUE(turn->bind(kPeerA.data(), 7000));
    EXPECT_EQ(TurnState::Binding, turn->State());
    EXPECT_EQ(100, channel.timer);
    Request bind = Sent(true);
    EXPECT_EQ(TURN_CHANNEL_BIND_REQUEST, bind.type);
    EXPECT_EQ(0x4000, bind.Channel());
    EXPECT_EQ((Bytes{0x40, 0x00, 0, 0}), bind.attrs[TURN_ATTR_CHANNEL_NUMBER]);
    EXPECT_EQ(kPeerA, PeerOf(bind));
    EXPECT_EQ(7000, Be16(bind.attrs[TURN_ATTR_XOR_PEER_ADDRESS].data() + 2) ^ 0x2112);
    EXPECT_TRUE(server.Authentic(bind));

    turn->TimerOnTimeout();
    EXPECT_EQ(bind.raw, Sent(false).raw);
    EXPECT_TRUE(Deliver(server.Success(bind)));
    EXPECT_EQ(TurnState::Bound, turn->State());
    EXPECT_EQ(5000, channel.timer);

    Send(kPeerA, 7000);
    EXPECT_EQ((Bytes{0x40, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'}), SentData());

    turn->TimerOnTimeout();
    EXPECT_EQ(TurnState::Refreshing, turn->State());
    std::vector<Bytes> cycle = channel.Take();
    ASSERT_EQ(2u, cycle.size());
    Request refresh(cycle[0]), rebind(cycle[1]);
    EXPECT_EQ(TURN_REFRESH_REQUEST, refresh.type);
    EXPECT_EQ(0x4000, rebind.Channel());
    Deliver(server.Success(rebind));
    EXPECT_EQ(TurnState::RefreshPending, turn->State());
    Deliver(server.Lifetime(refresh, 600));
    EXPECT_EQ(TurnState::Bound, turn->State());
    EXPECT_EQ(100, channel.timer);
}

// Channel numbers: one per peer from 0x4000, the table doubling from 4 entries; after a reset a
// freed entry takes a new peer only 601 s after its last binding, before that the table grows.
TEST_F(TurnChannelTest, PeerTable)
{
    BindA();
    EXPECT_EQ(0x4001, ChannelOfNewPeer(kPeerB, 7000));
    EXPECT_EQ(0x4002, ChannelOfNewPeer(kPeerA, 7001));  // another port is another peer
    Send(kPeerA, 7000);
    EXPECT_EQ(0x4000, Be16(SentData().data()));  // known and bound: data only

    turn->resetPeers();
    clock.ms += 600999;
    EXPECT_EQ(0x4003, ChannelOfNewPeer(Mapped(127, 0, 0, 7), 1));
    EXPECT_EQ(4u, turn->PeerCapacity());
    EXPECT_EQ(0x4004, ChannelOfNewPeer(Mapped(127, 0, 0, 8), 1));
    EXPECT_EQ(8u, turn->PeerCapacity());
    clock.ms += 1;
    EXPECT_EQ(0x4000, ChannelOfNewPeer(Mapped(127, 0, 0, 9), 1));
    // A freed peer that comes back binds its old entry again.
    EXPECT_EQ(0x4001, ChannelOfNewPeer(kPeerB, 7000));
    EXPECT_EQ(5u, turn->Peers().size());
}

// A refused ChannelBind marks only its peer, and data keeps its channel; the refusal is an
// answer too, so the wait for the bindings ends and refreshes go on. A stale nonce in a refresh
// cycle binds again under a new transaction. Answers for channels the client never gave out,
// and late answers for freed entries, bind nothing.
TEST_F(TurnChannelTest, ChannelBindAnswers)
{
    Allocate();
    ASSERT_TRUE(turn->bind(kPeerB.data(), 7000));
    Request bindB = Sent(true);
    EXPECT_TRUE(Deliver(server.Error(bindB, 403)));
    EXPECT_EQ(TurnBinding::Failed, turn->Peers()[0].binding);
    EXPECT_EQ(TurnState::Bound, turn->State());
    EXPECT_EQ(5000, channel.timer);
    Send(kPeerB, 7000);
    EXPECT_EQ(0x4000, Be16(SentData().data()));
    EXPECT_TRUE(Reports().empty());

    ASSERT_EQ(0x4001, ChannelOfNewPeer(kPeerA, 7000));
    turn->TimerOnTimeout();
    std::vector<Bytes> s = channel.Take();
    ASSERT_EQ(2u, s.size());  // the Refresh and A's ChannelBind; B stays refused
    Request rebindA(s[1]);
    EXPECT_EQ(0x4001, rebindA.Channel());
    server.nonce = "nonce-2";
    EXPECT_TRUE(Deliver(server.Error(rebindA, 438)));
    Request again = Sent(true);
    EXPECT_EQ(0x4001, again.Channel());
    EXPECT_NE(rebindA.TransactionBytes(), again.TransactionBytes());
    EXPECT_TRUE(server.Authentic(again));

    Request other(again.raw);
    other.raw[19] = 0x05;
    EXPECT_TRUE(Deliver(server.Success(other)));
    EXPECT_EQ(TurnState::Refreshing, turn->State());
    EXPECT_EQ(TurnBinding::NotBound, turn->Peers()[1].binding);

    Bytes answerA = server.Success(again);
    turn->resetPeers();
    EXPECT_EQ(TurnState::RefreshPending, turn->State());
    EXPECT_TRUE(Deliver(answerA));
    EXPECT_EQ(TurnBinding::Free, turn->Peers()[1].binding);
}

// Data sent while the allocation is sought waits (the latest message only) and goes out as
// ChannelData, after its peer's ChannelBind, once the allocation exists; while the
// credentials are being checked no ChannelBind goes out, since the server would refuse it for
// good. Without an allocation nothing is sent.
TEST_F(TurnChannelTest, DataWaitsForTheAllocation)
{
    Send(kPeerA, 7000);
    EXPECT_TRUE(channel.Take().empty());
    turn->startAllocation(0x11000000);
    Request first = Sent(true);
    Send(kPeerB, 7000, {'o', 'l', 'd'});
    Send(kPeerA, 7000);
    EXPECT_TRUE(channel.Take().empty());
    Deliver(server.Error(first, 401));
    Request second = Sent(true);
    Send(kPeerA, 7000);
    EXPECT_TRUE(channel.Take().empty());
    Deliver(server.Allocated(second));
    std::vector<Bytes> s = channel.Take();
    ASSERT_EQ(3u, s.size());
    Request bind(s[0]);
    EXPECT_EQ(kPeerA, PeerOf(bind));
    EXPECT_EQ((Bytes{0x40, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'}), s[2]);
    Reset();
}

// Over TCP: requests go out once, and ChannelData is padded to a multiple of 4 while its
// length field counts the data only.
TEST_F(TurnChannelTest, TcpFraming)
{
    turn->turnTcpConnecting();
    EXPECT_EQ(400, channel.timer);
    turn->startAllocation(0x06000000);
    Request first = Sent(false);
    EXPECT_EQ(0x06000000u, first.Value32(TURN_ATTR_REQUESTED_TRANSPORT));
    Deliver(server.Error(first, 401));
    Deliver(server.Allocated(Sent(false)));
    ASSERT_TRUE(turn->bind(kPeerA.data(), 7000));
    Deliver(server.Success(Sent(false)));
    for (size_t n : {0, 1, 4, 5}) {
        Send(kPeerA, 7000, Bytes(n, 0xAB));
        Bytes frame = SentData();
        Bytes expected = {0x40, 0x00, 0x00, (uint8_t)n};
        expected.resize(4 + n, 0xAB);
        expected.resize(4 + (n + 3) / 4 * 4, 0);
        EXPECT_EQ(expected, frame) << n;
    }
    Reset();
}

// Frames of a TCP stream: a STUN message is 20 bytes plus its length field, ChannelData 4 plus
// its length rounded up to 4 (a first byte of 0x80 and above counts as STUN); 0 while the
// frame is not complete.
TEST(TurnTcpFrame, Length)
{
    struct Case {
        Bytes head;
        int available;
        int expected;
    } cases[] = {
        {{0x40, 0x00, 0x00, 0x05}, 11, 0},   {{0x40, 0x00, 0x00, 0x05}, 12, 12},
        {{0x40, 0x00, 0x00, 0x04}, 8, 8},    {{0x7f, 0xff, 0xff, 0xff}, 65540, 65540},
        {{0x01, 0x13, 0x00, 0x10}, 35, 0},   {{0x01, 0x13, 0x00, 0x10}, 40, 36},
        {{0x80, 0x00, 0x00, 0x08}, 28, 28},  {{0xff, 0x00, 0x00, 0x00}, 20, 20},
        {{0x40, 0x00, 0x00}, 3, 0},
    };
    for (const Case& c : cases) {
        Bytes buffer = c.head;
        buffer.resize((size_t)c.available, 0);
        EXPECT_EQ(c.expected, Turn::tcpFrameLength(buffer.data(), c.available))
            << std::hex << (int)c.head[0] << " " << std::dec << c.available;
    }
}

} // namespace
} // namespace turn_test
