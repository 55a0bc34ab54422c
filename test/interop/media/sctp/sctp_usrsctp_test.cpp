// The association and its data channel against usrsctp: the handshake from either side and
// simultaneous open, DCEP both ways, a 3000-byte message each way, SACK gaps and FORWARD-TSN in
// both directions, heartbeats both ways, and a capture that tshark checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "media/sctp/dcep.h"
#include "media/sctp/sctp_packet.h"
#include "test/interop/media/sctp/loop_sctp.h"
#include "test/interop/media/sctp/usrsctp_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

enum class Start { UsrsctpConnects, WeConnect, Simultaneous };

std::vector<byte> Bytes(size_t n, int seed)
{
    std::vector<byte> p(n);
    for (size_t i = 0; i < n; i++) p[i] = (byte)(i * 13 + (size_t)seed);
    return p;
}

// The DATA_CHANNEL_OPEN usrsctp sends when it started the association.
struct TheirOpen {
    u16 stream = 1;
    u8 channelType = 0;  // reliable and ordered
    std::string label = "chat";
};

// Our association and usrsctp joined through the loop; usrsctp answers DCEP like a browser and
// opens the channel itself when it connected.
struct Link {
    IoMux* loop = IoMux::Create(false, 0, false);
    std::unique_ptr<LoopSctp> ours;
    std::unique_ptr<UsrsctpPeer> theirs;
    std::vector<UsrsctpPeer::Item> messages;  // user messages usrsctp received
    bool theirOpenAcked = false;  // usrsctp's DATA_CHANNEL_OPEN was answered
    u16 ackStream = 0xFFFF;       // the stream the answer came on
    std::function<bool(const std::vector<byte>&)> dropToUs;

    Link(Start start, int sendDrop = 0, int receiveDrop = 0, TheirOpen their = TheirOpen())
    {
        ours.reset(new LoopSctp(loop, sendDrop, receiveDrop));
        theirs.reset(new UsrsctpPeer(loop, start == Start::WeConnect));
        ours->out = [this](const byte* p, size_t n) { theirs->Input(p, n); };
        theirs->onItem = [this, start, their](const UsrsctpPeer::Item& item) {
            if (item.commUp) {
                if (start != Start::WeConnect) {
                    std::vector<byte> open(DCEP_OPEN_HEADER_SIZE + their.label.size());
                    ByteWriter w(open.data(), open.size());
                    DcepOpen o;
                    o.channelType = their.channelType;
                    o.label = (const byte*)their.label.data();
                    o.labelLength = (u16)their.label.size();
                    DcepWriteOpen(&w, o);
                    theirs->Send(open, SCTP_PPID_DCEP, their.stream);
                }
                return;
            }
            if (item.packet) {
                if (!dropToUs || !dropToUs(item.bytes)) ours->Receive(item.bytes.data(), item.bytes.size());
                return;
            }
            if (item.ppid == SCTP_PPID_DCEP && !item.bytes.empty()) {
                if (item.bytes[0] == DCEP_OPEN) theirs->Send({DCEP_ACK}, SCTP_PPID_DCEP, item.stream);
                else {
                    theirOpenAcked = item.bytes == std::vector<byte>{DCEP_ACK};
                    ackStream = item.stream;
                }
                return;
            }
            messages.push_back(item);
        };
        if (start != Start::UsrsctpConnects) ours->DoSctpHandshake(false, 5000, 5000);
        else ours->DoSctpHandshake(true, 5000, 5000);
        if (start != Start::WeConnect) theirs->Connect();
    }
    ~Link()
    {
        theirs.reset();
        ours.reset();
        delete loop;
    }
};

TEST(SctpUsrsctp, HandshakeChannelAndMessagesFromEitherStart)
{
    for (Start start : {Start::UsrsctpConnects, Start::WeConnect, Start::Simultaneous}) {
        SCOPED_TRACE((int)start);
        Link l(start);
        std::vector<byte> big = Bytes(3000, 1), small = Bytes(10, 2);
        SocketScript script(l.loop);
        script.When([&] { return !l.ours->results.empty() && l.ours->Established(); },
                    [&] {
                        l.ours->SctpSend(big.data(), big.size(), 1);
                        l.ours->SctpSend(small.data(), small.size(), 2);
                        l.theirs->Send(big, 53, 1);
                        l.theirs->Send(small, 51, 1);
                    })
            .When([&] { return l.messages.size() == 2 && l.ours->received.size() == 2 && l.ours->acked.size() == 2; },
                  nullptr);
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(l.ours->results, std::vector<int>{0});
        if (start != Start::WeConnect) {
            EXPECT_TRUE(l.theirOpenAcked);
        }
        EXPECT_EQ(l.messages[0].bytes, big);
        EXPECT_EQ(l.messages[1].bytes, small);
        EXPECT_EQ(l.messages[0].ppid, 53u);
        EXPECT_EQ(l.ours->received[0], big);
        EXPECT_EQ(l.ours->received[1], small);
        EXPECT_EQ(l.ours->acked, (std::vector<int>{1, 2}));
        // Our 3000-byte message left as 1200, 1200 and 600 bytes with B, none and E.
        std::vector<std::pair<size_t, int>> fragments;
        for (const auto& [p, outgoing] : l.ours->capture) {
            if (!outgoing || p[SCTP_HEADER_SIZE] != SCTP_CHUNK_DATA || GetBe32(p.data() + 24) != 53) continue;
            fragments.emplace_back(GetBe16(p.data() + 14) - 16u, p[13]);
        }
        std::vector<std::pair<size_t, int>> expected = {{1200, 2}, {1200, 0}, {600, 1}, {10, 3}};
        EXPECT_EQ(fragments, expected);

        if (start != Start::WeConnect) continue;
        // tshark decodes the exchange and finds every checksum good.
        std::string pcap = "/tmp/hublio-sctp-" + std::to_string(getpid()) + ".pcap";
        ASSERT_TRUE(l.ours->WritePcap(pcap));
        std::string cmd = "tshark -r " + pcap + " -o 'sctp.checksum:CRC 32c' -T fields -e sctp.checksum.status 2>/dev/null";
        FILE* f = popen(cmd.c_str(), "r");
        char line[256];
        int good = 0;
        std::string other;
        while (fgets(line, sizeof(line), f)) {
            if (std::string(line) == "1\n") good++;
            else other += line;
        }
        pclose(f);
        remove(pcap.c_str());
        EXPECT_EQ(other, "");
        EXPECT_EQ(good, (int)l.ours->capture.size());
    }
}

// usrsctp opens the channel (as a browser that started the association does), with several
// channel types and streams: we acknowledge on its stream, take its strings and binary messages,
// and send ours on that stream.
TEST(SctpUsrsctp, TheirChannelOpenAnsweredOnItsStream)
{
    struct Case {
        u16 stream;
        u8 channelType;
        const char* label;
    } cases[] = {
        {1, 0x00, "chat"},    // reliable, ordered
        {3, 0x80, "events"},  // reliable, unordered
        {6, 0x01, ""},        // partially reliable by retransmissions, no label
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.stream);
        TheirOpen their;
        their.stream = t.stream;
        their.channelType = t.channelType;
        their.label = t.label;
        Link l(Start::UsrsctpConnects, 0, 0, their);
        const std::string text = "hello from usrsctp";
        std::vector<byte> textBytes(text.begin(), text.end()), binary = Bytes(2500, 7), ours = Bytes(1500, 9);
        SocketScript script(l.loop);
        script.When([&] { return !l.ours->results.empty() && l.theirOpenAcked; },
                    [&] {
                        l.theirs->Send(textBytes, SCTP_PPID_STRING, t.stream, (t.channelType & 0x80) != 0);
                        l.theirs->Send(binary, SCTP_PPID_BINARY, t.stream, (t.channelType & 0x80) != 0);
                        l.ours->SctpSend(ours.data(), ours.size(), 1);
                    })
            .When([&] { return l.ours->received.size() == 2 && l.messages.size() == 1 && l.ours->acked.size() == 1; },
                  nullptr);
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(l.ours->results, std::vector<int>{0});
        EXPECT_EQ(l.ours->ChannelState(), SctpChannelState::Open);
        EXPECT_EQ(l.ackStream, t.stream);
        // Unordered messages may overtake each other.
        std::vector<std::vector<byte>> expected = {textBytes, binary}, got = l.ours->received;
        if (got.size() == 2 && got[0] != expected[0]) std::swap(got[0], got[1]);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(l.messages[0].bytes, ours);
        EXPECT_EQ(l.messages[0].stream, t.stream);
        EXPECT_EQ(l.messages[0].ppid, (u32)SCTP_PPID_BINARY);
        // We opened no channel of our own.
        for (const auto& [p, outgoing] : l.ours->capture)
            EXPECT_FALSE(outgoing && p[SCTP_HEADER_SIZE] == SCTP_CHUNK_DATA && GetBe32(p.data() + 24) == SCTP_PPID_DCEP &&
                         p[28] == DCEP_OPEN);
    }
}

// We lose our own second message on its way: usrsctp reports the gap, we abandon the message
// and skip it with FORWARD-TSN, and usrsctp delivers the ordered messages after it.
TEST(SctpUsrsctp, OurLossSkippedWithForwardTsn)
{
    Link l(Start::WeConnect);
    int dataSent = 0, forwards = 0;
    l.ours->drop = [&](const byte* p, size_t) {
        if (p[SCTP_HEADER_SIZE] == SCTP_CHUNK_FORWARD_TSN) forwards++;
        return p[SCTP_HEADER_SIZE] == SCTP_CHUNK_DATA && GetBe32(p + 24) == 53 && ++dataSent == 2;
    };
    SocketScript script(l.loop);
    script.When([&] { return !l.ours->results.empty(); },
                [&] {
                    for (int i = 1; i <= 5; i++) {
                        std::vector<byte> m = Bytes(100, i);
                        l.ours->SctpSend(m.data(), m.size(), i);
                    }
                })
        .When([&] { return l.messages.size() == 4 && l.ours->acked.size() == 4; }, nullptr);
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(l.ours->acked, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_GE(forwards, 1);
    for (int i : {0, 1, 2, 3}) EXPECT_EQ(l.messages[(size_t)i].bytes, Bytes(100, i < 1 ? 1 : i + 2));
}

// usrsctp sends unordered messages without retransmission; one is lost on its way to us: our
// SACK shows the gap, usrsctp abandons the message and moves our cumulative TSN on with
// FORWARD-TSN, and the later messages are delivered.
TEST(SctpUsrsctp, TheirLossSkippedWithForwardTsn)
{
    Link l(Start::WeConnect);
    int dataSeen = 0, forwardsSeen = 0;
    std::vector<u16> gapsSent;
    l.dropToUs = [&](const std::vector<byte>& p) {
        ByteReader r(p.data(), p.size());
        SctpHeader h;
        SctpReadHeader(&r, &h);
        SctpChunk c;
        bool drop = false;
        while (SctpNextChunk(&r, &c)) {
            if (c.type == SCTP_CHUNK_FORWARD_TSN) forwardsSeen++;
            if (c.type == SCTP_CHUNK_DATA && GetBe32(c.value.Begin() + 8) == 53 && ++dataSeen == 2) drop = true;
        }
        return drop;
    };
    SocketScript script(l.loop);
    script.When([&] { return !l.ours->results.empty(); },
                [&] {
                    for (int i = 1; i <= 5; i++) l.theirs->Send(Bytes(200, i), 53, 1, true);
                })
        .When([&] { return l.ours->received.size() == 4 && forwardsSeen > 0; }, nullptr);
    ASSERT_TRUE(script.Run());
    std::vector<std::vector<byte>> expected = {Bytes(200, 1), Bytes(200, 3), Bytes(200, 4), Bytes(200, 5)};
    EXPECT_EQ(l.ours->received, expected);
    // Our SACKs showed the gap.
    int sacksWithGaps = 0;
    for (const auto& [p, outgoing] : l.ours->capture)
        if (outgoing && p[SCTP_HEADER_SIZE] == SCTP_CHUNK_SACK && GetBe16(p.data() + 24) > 0) sacksWithGaps++;
    EXPECT_GE(sacksWithGaps, 1);
}

// Heartbeats both ways: ours, after 6.3 s without a packet, are answered by usrsctp, which takes
// our Heartbeat Info parameter; then usrsctp's are answered. usrsctp keeps the timer it armed at the
// association with its 30 s default, so its first heartbeat comes about 30 s in whatever interval
// is set later: the script allows 60 s.
TEST(SctpUsrsctp, HeartbeatsBothWays)
{
    Link l(Start::WeConnect);
    auto count = [&](u8 type, bool outgoing) {
        int n = 0;
        for (const auto& [p, out] : l.ours->capture)
            if (out == outgoing && p[SCTP_HEADER_SIZE] == type) n++;
        return n;
    };
    SocketScript script(l.loop, 60);
    script.When([&] { return !l.ours->results.empty(); }, nullptr)
        .When([&] { return count(SCTP_CHUNK_HEARTBEAT, true) >= 1 && count(SCTP_CHUNK_HEARTBEAT_ACK, false) >= 1; },
              [&] { l.theirs->HeartbeatEvery(100); })
        .When([&] { return count(SCTP_CHUNK_HEARTBEAT, false) >= 1 && count(SCTP_CHUNK_HEARTBEAT_ACK, true) >= 1; }, nullptr);
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(l.ours->Alive());
}

}  // namespace
