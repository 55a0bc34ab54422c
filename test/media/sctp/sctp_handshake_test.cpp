// The association's handshake, validation of received packets and liveness, between two
// associations and against a scripted far end.
#include <gtest/gtest.h>

#include <algorithm>

#include "test/media/sctp/sctp_fake_peer.h"
#include "test/media/sctp/sctp_pair.h"

namespace {

TEST(SctpHandshake, InitIsExactlyAsBuilt)
{
    RecordingSctp a;
    a.DoSctpHandshake(false, 5000, 5000);
    std::vector<Packet> out = a.Take();
    ASSERT_EQ(out.size(), 1u);
    const Packet& p = out[0];
    ASSERT_EQ(p.size(), 52u);
    EXPECT_TRUE(SctpChecksumValid(p.data(), p.size()));
    EXPECT_EQ(GetBe32(p.data() + 4), 0u);  // verification tag
    ByteReader r(p.data(), p.size());
    SctpHeader h;
    SctpReadHeader(&r, &h);
    SctpChunk c;
    ASSERT_TRUE(SctpNextChunk(&r, &c));
    EXPECT_EQ(c.type, SCTP_CHUNK_INIT);
    EXPECT_EQ(c.length, 40);
    SctpInitFields f;
    ASSERT_TRUE(SctpReadInit(&c.value, &f));
    EXPECT_NE(f.initiateTag, 0u);
    EXPECT_EQ(f.initialTsn, f.initiateTag);
    EXPECT_EQ(f.aRwnd, 81920u);
    EXPECT_EQ(f.outboundStreams, 10);
    EXPECT_EQ(f.inboundStreams, 65535);
    const byte params[] = {0xC0, 0x00, 0x00, 0x04, 0x80, 0x08, 0x00, 0x05, 0xC0, 0, 0, 0, 0x00, 0x0C, 0x00, 0x06, 0x00, 0x05, 0, 0};
    ASSERT_EQ(c.value.Remaining(), sizeof(params));
    EXPECT_EQ(Packet(c.value.Current(), c.value.Current() + sizeof(params)), Packet(params, params + sizeof(params)));
    EXPECT_EQ(a.handshakeTimer, 250);
}

TEST(SctpHandshake, OpensTheDataChannelFromEitherStart)
{
    struct Case {
        const char* name;
        bool aServer, bServer;
        int responderWaits;  // handshake expiries of b before a starts
        bool crossed;        // both INITs cross
    };
    const Case cases[] = {
        {"client to server", false, true, 0, false},
        {"server whose peer waits too", true, true, 1, false},
        {"simultaneous open", false, false, 0, true},
    };
    for (const Case& k : cases) {
        RecordingSctp a, b;
        b.DoSctpHandshake(k.bServer, 5000, 5000);
        a.DoSctpHandshake(k.aServer, 5000, 5000);
        if (k.responderWaits) {
            EXPECT_EQ(a.State(), SctpState::WaitingForInit) << k.name;
            EXPECT_EQ(a.Take().size(), 0u) << k.name;
            EXPECT_EQ(a.handshakeTimer, 1000) << k.name;
            a.TimerOnTimeout(SctpRtc::handshakeTimer);
        }
        Exchange(a, b);
        EXPECT_TRUE(a.Established() && b.Established()) << k.name;
        if (k.crossed) {
            // Neither end started alone: both wait for the other's channel, the higher tag less
            // long, and it opens its own when none came.
            EXPECT_EQ(a.ChannelState(), SctpChannelState::Closed) << k.name;
            EXPECT_EQ(b.ChannelState(), SctpChannelState::Closed) << k.name;
            int shorter = (int)SctpRtc::channelOpenWait;
            ASSERT_EQ(std::min(a.handshakeTimer, b.handshakeTimer), shorter) << k.name;
            ASSERT_EQ(std::max(a.handshakeTimer, b.handshakeTimer), 2 * shorter) << k.name;
            (a.handshakeTimer == shorter ? a : b).TimerOnTimeout(SctpRtc::handshakeTimer);
            Exchange(a, b);
        }
        EXPECT_TRUE(a.ChannelState() == SctpChannelState::Open && b.ChannelState() == SctpChannelState::Open) << k.name;
        EXPECT_EQ(a.results, std::vector<int>{0}) << k.name;
        EXPECT_EQ(b.results, std::vector<int>{0}) << k.name;
        EXPECT_EQ(a.handshakeTimer, -1) << k.name;
        EXPECT_EQ(b.handshakeTimer, -1) << k.name;
        // The channel carries messages both ways.
        Packet hello = {'h', 'i'};
        a.SctpSend(hello.data(), hello.size(), 7);
        b.SctpSend(hello.data(), hello.size(), 8);
        Exchange(a, b);
        EXPECT_EQ(a.received, std::vector<Packet>{hello}) << k.name;
        EXPECT_EQ(b.received, std::vector<Packet>{hello}) << k.name;
        EXPECT_EQ(a.acked, std::vector<int>{7}) << k.name;
        EXPECT_EQ(b.acked, std::vector<int>{8}) << k.name;
    }
}

// The peer started the handshake before our own start (DTLS reported late): the start keeps
// it, whether it would have served or started, and only the peer opens the channel.
TEST(SctpHandshake, LateStartKeepsTheHandshakeThePeerStarted)
{
    struct Case {
        const char* name;
        bool server;
        bool established;  // the start comes once established, else once the INIT was answered
    } cases[] = {
        {"serve, INIT answered", true, false},
        {"start, INIT answered", false, false},
        {"serve, established", true, true},
        {"start, established", false, true},
    };
    for (const Case& k : cases) {
        RecordingSctp a, b;
        b.DoSctpHandshake(false, 5000, 5000);
        if (k.established) {
            Exchange(a, b);
            ASSERT_TRUE(a.Established()) << k.name;
        }
        else {
            for (const Packet& p : b.Take()) a.Receive(p);
            ASSERT_EQ(a.sent.size(), 1u) << k.name;
        }
        size_t before = a.sent.size();
        a.DoSctpHandshake(k.server, 5000, 5000);
        EXPECT_EQ(a.sent.size(), before) << k.name;
        EXPECT_EQ(a.handshakeTimer, -1) << k.name;
        int opens = 0;
        Exchange(a, b, [&](const Packet& p, bool) {
            SentData d;
            if (FirstChunk(p) == SCTP_CHUNK_DATA && ReadSentData(p, &d) && d.fields.ppid == 50 && d.data.size() > 0 &&
                d.data[0] == 3)
                opens++;
            return true;
        });
        EXPECT_TRUE(a.Established() && b.Established()) << k.name;
        EXPECT_EQ(opens, k.established ? 0 : 1) << k.name;
        EXPECT_EQ(a.results, std::vector<int>{0}) << k.name;
        EXPECT_EQ(b.results, std::vector<int>{0}) << k.name;
        Packet hello = {'h', 'i'};
        b.SctpSend(hello.data(), hello.size(), 3);
        a.SctpSend(hello.data(), hello.size(), 4);
        Exchange(a, b);
        EXPECT_EQ(a.received, std::vector<Packet>{hello}) << k.name;
        EXPECT_EQ(b.received, std::vector<Packet>{hello}) << k.name;
        EXPECT_EQ(a.acked, std::vector<int>{4}) << k.name;
        EXPECT_EQ(b.acked, std::vector<int>{3}) << k.name;
    }
}

TEST(SctpHandshake, DataChannelOpenAndAckAsSent)
{
    RecordingSctp a, b;
    b.DoSctpHandshake(true, 5000, 5000);
    a.DoSctpHandshake(false, 5000, 5000);
    Packet open, ack;
    Exchange(a, b, [&](const Packet& p, bool fromA) {
        if (FirstChunk(p) == SCTP_CHUNK_DATA) (fromA ? open : ack) = p;
        return true;
    });
    ASSERT_EQ(open.size(), 40u);
    ASSERT_EQ(ack.size(), 32u);
    SentData o, k;
    ASSERT_TRUE(ReadSentData(open, &o));
    ASSERT_TRUE(ReadSentData(ack, &k));
    EXPECT_EQ(o.flags, SCTP_DATA_BEGINNING | SCTP_DATA_ENDING);
    EXPECT_EQ(o.fields.ppid, 50u);
    EXPECT_EQ(o.fields.stream, 0);
    EXPECT_EQ(o.data, (Packet{3, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(k.fields.ppid, 50u);
    EXPECT_EQ(k.data, Packet{2});
    EXPECT_EQ(GetBe16(ack.data() + SCTP_HEADER_SIZE + 2), 17);
}

// Our channel's stream follows our DTLS role (RFC 8832 6): even as the client, odd as the
// server, and the peer's answer and our messages use it.
TEST(SctpHandshake, OwnChannelOnTheStreamOfTheDtlsRole)
{
    for (bool server : {false, true}) {
        RecordingSctp a, b;
        b.DoSctpHandshake(true, 5000, 5000);
        a.DoSctpHandshake(server, 5000, 5000);
        if (server) a.TimerOnTimeout(SctpRtc::handshakeTimer);  // waited for b's INIT in vain
        std::vector<int> streams;
        auto record = [&](const Packet& p, bool fromA) {
            SentData d;
            if (fromA && FirstChunk(p) == SCTP_CHUNK_DATA && ReadSentData(p, &d)) streams.push_back(d.fields.stream);
            return true;
        };
        Exchange(a, b, record);
        ASSERT_EQ(a.ChannelState(), SctpChannelState::Open) << server;
        Packet hello = {'h', 'i'};
        a.SctpSend(hello.data(), hello.size(), 1);
        Exchange(a, b, record);
        EXPECT_EQ(streams, std::vector<int>(2, server ? 1 : 0)) << server;
        EXPECT_EQ(b.received, std::vector<Packet>{hello}) << server;
    }
}

TEST(SctpHandshake, UnansweredInitGivesUpAfterNineSends)
{
    // An initiator, and a responder that waited in vain: both try nine times.
    for (bool server : {false, true}) {
        RecordingSctp a;
        a.DoSctpHandshake(server, 5000, 5000);
        if (server) a.TimerOnTimeout(SctpRtc::handshakeTimer);
        int inits = 0;
        for (int i = 0; i < 20 && a.results.empty(); i++) {
            for (const Packet& p : a.Take()) inits += FirstChunk(p) == SCTP_CHUNK_INIT;
            EXPECT_EQ(a.handshakeTimer, 250);
            a.TimerOnTimeout(SctpRtc::handshakeTimer);
        }
        EXPECT_EQ(inits, 9) << server;
        EXPECT_EQ(a.results, std::vector<int>{1}) << server;
    }
}

// Far end's INIT answered, then a COOKIE-ECHO; returns the association's packets.
std::vector<Packet> HandshakeWith(RecordingSctp& a, FakePeer& peer)
{
    a.DoSctpHandshake(true, 5000, 5000);
    a.Receive(peer.Init());
    std::vector<Packet> out = a.Take();
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(peer.TakeInitAck(out.at(0)));
    EXPECT_EQ(out.at(0).size(), 276u);
    a.Receive(peer.CookieEcho());
    return a.Take();
}

TEST(SctpHandshake, ForeignAndBrokenPacketsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<Packet(FakePeer&)> make;
    };
    const Case cases[] = {
        {"wrong checksum", [](FakePeer& p) { Packet x = p.Chunk(SCTP_CHUNK_HEARTBEAT, 0, Packet(8, 1)); x[8] ^= 1; return x; }},
        {"wrong tag", [](FakePeer& p) { FakePeer q = p; q.peerTag ^= 1; return q.Chunk(SCTP_CHUNK_HEARTBEAT, 0, Packet(8, 1)); }},
        {"tag 0 on other than INIT", [](FakePeer& p) { FakePeer q = p; q.peerTag = 0; return q.Chunk(SCTP_CHUNK_HEARTBEAT, 0, Packet(8, 1)); }},
        {"wrong port", [](FakePeer& p) { FakePeer q = p; q.port = 5001; return q.Chunk(SCTP_CHUNK_HEARTBEAT, 0, Packet(8, 1)); }},
        {"short INIT (20 bytes)", [](FakePeer& p) { return p.Build(0, [](SctpPacketWriter& pw) { size_t at = pw.BeginChunk(SCTP_CHUNK_INIT, 0); pw.Writer().Write32(1); pw.EndChunk(at); }); }},
        {"chunk longer than the packet", [](FakePeer& p) { Packet x = p.Chunk(SCTP_CHUNK_HEARTBEAT, 0, Packet(8, 1)); x[15] = 200; SctpWriteChecksum(x.data(), x.size()); return x; }},
        {"cookie differing in one byte", [](FakePeer& p) { FakePeer q = p; q.cookie[100] ^= 1; return q.CookieEcho(); }},
        {"too short", [](FakePeer&) { Packet x(14, 0); SctpWriteChecksum(x.data(), x.size()); return x; }},
    };
    for (const Case& k : cases) {
        RecordingSctp a;
        FakePeer peer;
        a.DoSctpHandshake(true, 5000, 5000);
        a.Receive(peer.Init());
        ASSERT_TRUE(peer.TakeInitAck(a.Take().at(0)));
        a.Receive(k.make(peer));
        EXPECT_TRUE(a.Take().empty()) << k.name;
        EXPECT_FALSE(a.Established()) << k.name;
        // The association still completes with the right cookie.
        a.Receive(peer.CookieEcho());
        std::vector<Packet> out = a.Take();
        ASSERT_EQ(out.size(), 1u) << k.name;
        EXPECT_EQ(FirstChunk(out[0]), SCTP_CHUNK_COOKIE_ACK) << k.name;
        EXPECT_TRUE(a.Established()) << k.name;
    }
}

TEST(SctpHandshake, HeartbeatsAnsweredWithTheirInformation)
{
    RecordingSctp a;
    FakePeer peer;
    HandshakeWith(a, peer);
    struct Case {
        size_t info;
        size_t packet;
    };
    for (Case k : {Case{64, 80}, Case{6, 24}}) {
        Packet info(k.info);
        for (size_t i = 0; i < info.size(); i++) info[i] = (byte)(i + 1);
        a.Receive(peer.Chunk(SCTP_CHUNK_HEARTBEAT, 0, info));
        std::vector<Packet> out = a.Take();
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].size(), k.packet);
        EXPECT_EQ(FirstChunk(out[0]), SCTP_CHUNK_HEARTBEAT_ACK);
        EXPECT_EQ(GetBe16(out[0].data() + 14), 4 + k.info);
        EXPECT_EQ(Packet(out[0].begin() + 16, out[0].begin() + 16 + (long)k.info), info);
        for (size_t i = 16 + k.info; i < k.packet; i++) EXPECT_EQ(out[0][i], 0);
        EXPECT_TRUE(SctpChecksumValid(out[0].data(), out[0].size()));
    }
}

TEST(SctpHandshake, SilentPeerGetsHeartbeatsAndIsGivenUp)
{
    RecordingSctp a;
    FakePeer peer;
    HandshakeWith(a, peer);
    EXPECT_EQ(a.dataTimer, 40);
    auto ticksToHeartbeat = [&]() {
        for (int t = 1; t < 1000; t++) {
            a.TimerOnTimeout(SctpRtc::dataTimer);
            EXPECT_EQ(a.dataTimer, 50);
            std::vector<Packet> out = a.Take();
            if (!out.empty()) {
                EXPECT_EQ(out.size(), 1u);
                EXPECT_EQ(out[0].size(), 80u);
                EXPECT_EQ(FirstChunk(out[0]), SCTP_CHUNK_HEARTBEAT);
                // A Heartbeat Info parameter of 64 bytes fills the chunk.
                EXPECT_EQ(GetBe16(out[0].data() + 16), SCTP_PARAM_HEARTBEAT_INFO);
                EXPECT_EQ(GetBe16(out[0].data() + 18), 64);
                return t;
            }
        }
        return -1;
    };
    EXPECT_EQ(ticksToHeartbeat(), 126);
    // Any packet restarts the count.
    for (int i = 0; i < 100; i++) a.TimerOnTimeout(SctpRtc::dataTimer);
    a.Receive(peer.Chunk(SCTP_CHUNK_HEARTBEAT_ACK, 0, Packet(8, 0)));
    EXPECT_EQ(ticksToHeartbeat(), 126);
    for (int i = 2; i <= 21; i++) {
        EXPECT_TRUE(a.Alive()) << i;
        EXPECT_EQ(ticksToHeartbeat(), 126) << i;
    }
    EXPECT_FALSE(a.Alive());
    EXPECT_EQ(ticksToHeartbeat(), -1);
    Packet m(10, 1);
    a.SctpSend(m.data(), m.size(), 1);
    EXPECT_TRUE(a.Take().empty());
}

TEST(SctpHandshake, ShutdownAnswered)
{
    RecordingSctp a;
    FakePeer peer;
    HandshakeWith(a, peer);
    a.Receive(peer.Chunk(SCTP_CHUNK_SHUTDOWN, 0, {0, 0, 0, 0}));
    std::vector<Packet> out = a.Take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(FirstChunk(out[0]), SCTP_CHUNK_SHUTDOWN_ACK);
    EXPECT_FALSE(a.Established());
    EXPECT_EQ(a.dataTimer, -1);
}

}  // namespace
