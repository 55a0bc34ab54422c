// User data over the association: fragments, SACKs with gaps and duplicates, abandoning and
// FORWARD-TSN, delivery by PPID and TSNs across the wrap.
#include <gtest/gtest.h>

#include "test/media/sctp/sctp_fake_peer.h"
#include "test/media/sctp/sctp_pair.h"

namespace {

Packet Bytes(size_t n, int seed)
{
    Packet p(n);
    for (size_t i = 0; i < n; i++) p[i] = (byte)(i * 7 + (size_t)seed);
    return p;
}

// An association established with a scripted far end whose first TSN is initialTsn.
struct Established {
    RecordingSctp a;
    FakePeer peer;
    explicit Established(u32 initialTsn = 1000, bool forwardTsn = true) : peer(0x1234abcd, initialTsn)
    {
        a.DoSctpHandshake(true, 5000, 5000);
        a.Receive(peer.Init(forwardTsn));
        peer.TakeInitAck(a.Take().at(0));
        a.Receive(peer.CookieEcho());
        a.Take();
    }
    // The association's packets: SACKs decoded, DATA decoded.
    std::vector<SentSack> Sacks()
    {
        std::vector<SentSack> s;
        for (const Packet& p : a.Take()) {
            SentSack k;
            if (ReadSentSack(p, &k)) s.push_back(k);
        }
        return s;
    }
};

TEST(SctpData, MessageOf3000BytesInThreeFragments)
{
    Established e;
    Packet m = Bytes(3000, 1);
    e.a.SctpSend(m.data(), m.size(), 42);
    std::vector<Packet> out = e.a.Take();
    ASSERT_EQ(out.size(), 3u);
    const size_t sizes[] = {1200, 1200, 600};
    const u8 flags[] = {SCTP_DATA_BEGINNING, 0, SCTP_DATA_ENDING};
    SentData first;
    ASSERT_TRUE(ReadSentData(out[0], &first));
    for (int i = 0; i < 3; i++) {
        SentData d;
        ASSERT_TRUE(ReadSentData(out[i], &d));
        EXPECT_EQ(d.data.size(), sizes[i]);
        EXPECT_EQ(d.flags, flags[i]);
        EXPECT_EQ(d.fields.tsn, first.fields.tsn + (u32)i);
        EXPECT_EQ(d.fields.sequence, first.fields.sequence);
        EXPECT_EQ(d.fields.ppid, 53u);
        EXPECT_EQ(out[i].size(), 28 + sizes[i]);
    }
    // One cumulative SACK acknowledges the whole message once.
    e.a.Receive(e.peer.Sack(first.fields.tsn + 2, {}));
    EXPECT_EQ(e.a.acked, std::vector<int>{42});
    e.a.Receive(e.peer.Sack(first.fields.tsn + 2, {}));
    EXPECT_EQ(e.a.acked, std::vector<int>{42});
}

TEST(SctpData, GapAbandonsTheMissingMessageAndForwards)
{
    for (bool forwardTsn : {true, false}) {
        Established e(1000, forwardTsn);
        Packet m = Bytes(100, 2);
        for (int n = 1; n <= 4; n++) e.a.SctpSend(m.data(), m.size(), n);
        std::vector<Packet> out = e.a.Take();
        ASSERT_EQ(out.size(), 4u);
        SentData d;
        ReadSentData(out[0], &d);
        u32 t = d.fields.tsn;  // message 1; T + 1 is message 2, T + 2 and T + 3 messages 3 and 4
        e.a.Receive(e.peer.Sack(t, {{2, 3}}));
        EXPECT_EQ(e.a.acked, (std::vector<int>{1, 3, 4})) << forwardTsn;
        out = e.a.Take();
        if (!forwardTsn) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].size(), 24u);
        EXPECT_EQ(FirstChunk(out[0]), SCTP_CHUNK_FORWARD_TSN);
        EXPECT_EQ(GetBe32(out[0].data() + 16), t + 3);
        EXPECT_EQ(GetBe16(out[0].data() + 22), (u16)(d.fields.sequence + 1));
        // Message 2 is gone: acknowledging it later reports nothing.
        e.a.Receive(e.peer.Sack(t + 3, {}));
        EXPECT_EQ(e.a.acked, (std::vector<int>{1, 3, 4}));
    }
}

TEST(SctpData, SacksWithGapsAndDelivery)
{
    // TSN steps from the far end's initial TSN; the wrap from 0xFFFFFFFF to 0 lies inside.
    for (u32 initial : {1000u, 0xFFFFFFFEu}) {
        Established e(initial);
        u32 t = initial - 1;
        e.a.Receive(e.peer.Data(t + 1, 3, 0, 53, Bytes(10, 1)));
        e.a.Receive(e.peer.Data(t + 3, 3, 2, 53, Bytes(10, 3)));
        std::vector<SentSack> s = e.Sacks();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].cumulative, t + 1);
        EXPECT_TRUE(s[0].gaps.empty());
        EXPECT_EQ(s[1].cumulative, t + 1);
        EXPECT_EQ(s[1].gaps, (std::vector<std::pair<u16, u16>>{{2, 2}}));
        EXPECT_EQ(s[1].window, 81920u - 10);
        EXPECT_EQ(e.a.received, std::vector<Packet>{Bytes(10, 1)});
        e.a.Receive(e.peer.Data(t + 2, 3, 1, 53, Bytes(10, 2)));
        s = e.Sacks();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].cumulative, t + 3);
        EXPECT_EQ(e.a.received, (std::vector<Packet>{Bytes(10, 1), Bytes(10, 2), Bytes(10, 3)}));
        // A duplicate still queued is reported in the following SACKs; an old one gets none.
        e.a.Receive(e.peer.Data(t + 5, 3, 4, 53, Bytes(10, 5)));
        e.a.Receive(e.peer.Data(t + 5, 3, 4, 53, Bytes(10, 5)));
        e.a.Receive(e.peer.Data(t + 2, 3, 1, 53, Bytes(10, 2)));
        s = e.Sacks();
        ASSERT_EQ(s.size(), 1u);
        e.a.Receive(e.peer.Data(t + 6, 3, 5, 53, Bytes(10, 6)));
        s = e.Sacks();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].duplicates, std::vector<u32>{t + 5});
        EXPECT_EQ(s[0].gaps, (std::vector<std::pair<u16, u16>>{{2, 3}}));
    }
}

TEST(SctpData, FragmentsReassembledAndBrokenOnesDiscarded)
{
    Established e;
    u32 t = 999;
    // A message in three fragments arriving out of order.
    e.a.Receive(e.peer.Data(t + 3, SCTP_DATA_ENDING, 0, 53, Bytes(5, 3)));
    e.a.Receive(e.peer.Data(t + 1, SCTP_DATA_BEGINNING, 0, 53, Bytes(5, 1)));
    EXPECT_TRUE(e.a.received.empty());
    e.a.Receive(e.peer.Data(t + 2, 0, 0, 53, Bytes(5, 2)));
    Packet whole = Bytes(5, 1);
    for (int i : {2, 3}) {
        Packet p = Bytes(5, i);
        whole.insert(whole.end(), p.begin(), p.end());
    }
    EXPECT_EQ(e.a.received, std::vector<Packet>{whole});
    // A message whose middle never comes: FORWARD-TSN beyond it discards its fragments and
    // delivers the complete message after it.
    e.a.Receive(e.peer.Data(t + 4, SCTP_DATA_BEGINNING, 1, 53, Bytes(5, 4)));
    e.a.Receive(e.peer.Data(t + 6, SCTP_DATA_ENDING, 1, 53, Bytes(5, 6)));
    e.a.Receive(e.peer.Data(t + 7, 3, 2, 53, Bytes(5, 7)));
    e.a.Take();
    e.a.Receive(e.peer.ForwardTsn(t + 5));
    EXPECT_EQ(e.a.received, (std::vector<Packet>{whole, Bytes(5, 7)}));
    std::vector<SentSack> s = e.Sacks();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].cumulative, t + 7);
    EXPECT_EQ(s[0].window, 81920u - 15);  // sent before the delivery that follows it
}

TEST(SctpData, DeliveryByPayloadType)
{
    Established e;
    struct Case {
        u32 ppid;
        bool delivered;
    };
    const Case cases[] = {{51, true}, {52, true}, {53, true}, {54, false}, {0, false}};
    u32 tsn = 1000;
    for (const Case& k : cases) {
        e.a.received.clear();
        u32 t = tsn++;
        e.a.Receive(e.peer.Data(t, 3, (u16)t, k.ppid, Bytes(3, (int)k.ppid)));
        EXPECT_EQ(e.a.received.size(), k.delivered ? 1u : 0u) << k.ppid;
    }
}

TEST(SctpData, DataChannelOpenFromTheFarEnd)
{
    Established e;
    Packet open = {3, 0x81, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 'c', 'h', 'n'};
    e.a.Receive(e.peer.Data(1000, 3, 0, 50, open, 4));
    EXPECT_EQ(e.a.results, std::vector<int>{0});
    std::vector<Packet> out = e.a.Take();
    ASSERT_EQ(out.size(), 2u);  // SACK, DATA_CHANNEL_ACK
    SentData ack;
    ASSERT_TRUE(ReadSentData(out[1], &ack));
    EXPECT_EQ(ack.data, Packet{2});
    EXPECT_EQ(ack.fields.stream, 4);
    EXPECT_EQ(ack.fields.ppid, 50u);
    // User messages follow on the channel's stream.
    Packet m = {1, 2, 3};
    e.a.SctpSend(m.data(), m.size(), 1);
    out = e.a.Take();
    SentData d;
    ASSERT_TRUE(ReadSentData(out.at(0), &d));
    EXPECT_EQ(d.fields.stream, 4);
}

// Both ends opened a channel (a browser opens its own, whoever started the association): ours
// went out on stream 0, the far end's comes on stream 3. Our messages move to its stream, whose
// sequence numbers start at 0, or it would hold them behind the numbers stream 0 used.
TEST(SctpData, FarEndsChannelOnAnotherStreamStartsItsSequenceAtZero)
{
    Established e;
    Packet m = {1, 2, 3};
    e.a.SctpSend(m.data(), m.size(), 1);
    e.a.SctpSend(m.data(), m.size(), 2);
    e.a.Take();
    Packet open = {3, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    e.a.Receive(e.peer.Data(1000, 3, 0, 50, open, 3));
    e.a.SctpSend(m.data(), m.size(), 3);
    std::vector<std::pair<u16, u16>> sent;  // stream, sequence of each DATA
    for (const Packet& p : e.a.Take()) {
        SentData d;
        if (ReadSentData(p, &d)) sent.push_back({d.fields.stream, d.fields.sequence});
    }
    EXPECT_EQ(sent, (std::vector<std::pair<u16, u16>>{{3, 0}, {3, 1}}));
}

TEST(SctpData, ReceiveQueueBoundedByTheWindow)
{
    Established e;
    // Beginnings without their ends fill the queue; what exceeds the window is not taken.
    u32 tsn = 1001;  // leaves a gap at 1000 so nothing is delivered
    for (int i = 0; i < 80; i++) e.a.Receive(e.peer.Data(tsn++, SCTP_DATA_BEGINNING, 0, 53, Bytes(1200, i)));
    std::vector<SentSack> s = e.Sacks();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back().window, 81920u - 68 * 1200);
    EXPECT_EQ(s.size(), 68u);
}

TEST(SctpData, SackWithBogusBlocksStopsAtTheFirst)
{
    Established e;
    Packet m = Bytes(10, 1);
    for (int n = 1; n <= 3; n++) e.a.SctpSend(m.data(), m.size(), n);
    SentData d;
    ReadSentData(e.a.Take().at(0), &d);
    u32 t = d.fields.tsn;
    // Blocks beyond what was sent, overlapping or out of order are not taken.
    e.a.Receive(e.peer.Sack(t - 1, {{1, 1}, {2, 60000}}));
    e.a.Receive(e.peer.Sack(t - 1, {{3, 3}, {2, 2}}));
    EXPECT_EQ(e.a.acked, std::vector<int>{3});
}

}  // namespace
