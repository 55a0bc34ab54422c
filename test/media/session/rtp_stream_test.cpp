#include "media/session/rtp_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "media/rtp/ntp_time.h"
#include "media/rtp/rtcp_read.h"
#include "media/srtp/srtp.h"
#include "rtp_stream_pair.h"
#include "sdk/common/wire/byte_writer.h"

namespace {

const byte kKeyA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const byte kKeyB[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const byte kSalt[14] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad};

ISrtpSession* srtp(const byte* key)
{
    return ISrtpSession::Create(key, kSalt, nullptr);
}

// Each side's transmit sessions use its own key; the receive sessions the peer's.
void protect(RtpStreamPair& p, bool mux)
{
    p.a.SetRtcpMux(mux);
    p.b.SetRtcpMux(mux);
    p.a.SetSrtp(srtp(kKeyA), srtp(kKeyB), mux ? nullptr : srtp(kKeyA), mux ? nullptr : srtp(kKeyB));
    p.b.SetSrtp(srtp(kKeyB), srtp(kKeyA), mux ? nullptr : srtp(kKeyB), mux ? nullptr : srtp(kKeyA));
}

// 20 ms of PCMU every 20 ms from a to b and back.
void talk(RtpStreamPair& p, int packets, u32* ts)
{
    byte payload[160];
    for (int i = 0; i < packets; i++) {
        memset(payload, i, sizeof payload);
        p.a.RtpSend(payload, sizeof payload, *ts, 0, i == 0);
        p.b.RtpSend(payload, sizeof payload, *ts, 0, i == 0);
        *ts += 160;
        p.Advance(20);
    }
}

TEST(RtpStream, AudioBothWaysWithReports)
{
    for (int mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode == 0 ? "plain" : mode == 1 ? "SRTP" : "SRTP with RTCP multiplexing");
        RtpStreamPair p;
        if (mode) protect(p, mode == 2);
        p.Start();
        u32 ts = 1000;
        talk(p, 250, &ts); // 5 s: both sides have sent a report
        for (ScriptedHost* h : {&p.hostA, &p.hostB}) {
            ASSERT_EQ(h->received.size(), 250u);
            EXPECT_EQ(h->received[10].payload, Bytes(160, 10));
            EXPECT_EQ(h->received[10].timestamp, 1000u + 1600);
            EXPECT_EQ(h->received[10].difference, 0);
            EXPECT_TRUE(h->received[0].marker);
            EXPECT_EQ(h->firstMedia, std::vector<u8>{0});
            EXPECT_TRUE(h->errors.empty());
        }
        // On the wire: no clear payload once keys exist.
        const Bytes& wire = p.hostA.sent[20].data;
        EXPECT_EQ(wire.size(), mode ? 12u + 160 + 10 : 12u + 160);
        EXPECT_EQ(wire[12] == 20 && wire[13] == 20, mode == 0); // the payload of packet 20
        EXPECT_EQ(p.b.Stats().PacketsReceived(), 250u);
        EXPECT_EQ(p.b.Stats().CumulativeLost(), 0);
        EXPECT_EQ(p.b.Stats().RemoteSsrc(), p.a.Ssrc());
        EXPECT_EQ(p.a.PacketsSent(), 250u);
        EXPECT_EQ(p.a.OctetsSent(), 250u * 160);

        // A second report period: each side now echoes the other's SR and learns the round trip
        // (the test's network takes no time).
        talk(p, 250, &ts);
        ASSERT_FALSE(p.hostA.stats.empty());
        const MediaStatistics& s = p.hostA.stats.back();
        EXPECT_EQ(s.xmit, 1);
        EXPECT_EQ(s.loss, 0u);
        EXPECT_EQ(s.roundTrip, 0u);
    }
}

TEST(RtpStream, ReportCarriesTheReceiveStatistics)
{
    RtpStreamPair p;
    p.Start();
    p.hostA.deliver = false;
    u32 ts = 0;
    byte payload[4] = {};
    for (int i = 0; i < 20; i++) {
        p.a.RtpSend(payload, sizeof payload, ts, 0, false);
        ts += 160;
    }
    // Lose packets 5 and 6: a jump by 3 counts 2.
    for (int i = 0; i < 20; i++) {
        if (i == 5 || i == 6) continue;
        Bytes d = p.hostA.sent[i].data;
        p.b.ReceiveRtp(d.data(), d.size());
    }
    p.Advance(5000);
    ASSERT_EQ(p.hostB.sent.size(), 1u);
    Bytes report = p.hostB.sent[0].data;
    RtcpWalker walk(report.data(), report.size());
    RtcpItem item;
    ASSERT_EQ(walk.Next(&item), 1);
    RtcpSenderReport sr;
    ASSERT_TRUE(RtcpReadSenderReport(item, &sr));
    ASSERT_TRUE(sr.hasBlock);
    EXPECT_EQ(sr.ssrc, p.b.Ssrc());
    EXPECT_EQ(sr.block.ssrc, p.a.Ssrc());
    EXPECT_EQ(sr.block.cumulativeLost, 2u);
    EXPECT_EQ(sr.block.fractionLost, 2 * 256 / 18);
    EXPECT_EQ(sr.block.highestSequence & 0xFFFF, (u32)(u16)p.a.GetRtpSequence());
    EXPECT_EQ(sr.ntp, NtpFromUnixMs(105000)); // the wall clock at the report
    ASSERT_EQ(walk.Next(&item), 1);
    EXPECT_EQ(item.type, RTCP_SDES);
    EXPECT_EQ(walk.Next(&item), 0);
    ASSERT_EQ(p.hostB.stats.size(), 1u);
    EXPECT_EQ(p.hostB.stats[0].loss, 2u);
    EXPECT_EQ(p.hostB.stats[0].xmit, 0);

    // A silent period: fraction stays as it was, no new statistics event.
    p.Advance(5000);
    EXPECT_EQ(p.hostB.sent.size(), 2u);
    EXPECT_EQ(p.hostB.stats.size(), 1u);
}

// The sender report that left on side's RTCP component, checked and unprotected as SRTCP with
// the sender's key.
RtcpSenderReport SentReport(const ScriptedHost& side, const byte* key)
{
    RtcpSenderReport sr = {};
    EXPECT_EQ(side.sent.size(), 1u);
    if (side.sent.empty()) return sr;
    EXPECT_EQ(side.sent[0].component, RtpComponent::Rtcp);
    Bytes wire = side.sent[0].data;
    std::unique_ptr<ISrtpSession> rx(srtp(key));
    int n = rx->UnprotectRtcp(wire.data(), (int)wire.size());
    EXPECT_GT(n, 0) << "not SRTCP";
    RtcpWalker walk(wire.data(), (size_t)std::max(n, 0));
    RtcpItem item;
    EXPECT_EQ(walk.Next(&item), 1);
    EXPECT_TRUE(RtcpReadSenderReport(item, &sr));
    return sr;
}

// With RTCP multiplexing the peer's sender report comes in on the RTP pair's session and ours
// leaves as SRTCP on the RTCP component; its DLSR is the time from the arrival of the peer's
// report to the sending of ours, in 1/65536 s (RFC 3550, 6.4.1).
TEST(RtpStream, MultiplexedReportEchoesThePeersReportWithItsDelay)
{
    RtpStreamPair p;
    protect(p, true);
    p.a.StartMedia();
    p.Advance(1250);
    p.b.StartMedia();
    p.Advance(5000); // a reports at 5 s, b at 6.25 s after the pair was made
    RtcpSenderReport fromA = SentReport(p.hostA, kKeyA);
    RtcpSenderReport fromB = SentReport(p.hostB, kKeyB);
    EXPECT_EQ(fromA.ntp, NtpFromUnixMs(105000));
    ASSERT_TRUE(fromB.hasBlock);
    EXPECT_EQ(fromB.block.lsr, NtpMiddle(fromA.ntp));
    EXPECT_EQ(fromB.block.dlsr, 0x14000u); // 1.25 s
    // a's round trip: the test's network takes no time.
    ASSERT_EQ(p.hostA.stats.size(), 1u);
    EXPECT_EQ(p.hostA.stats[0].xmit, 1);
    EXPECT_EQ(p.hostA.stats[0].roundTrip, 0u);
}

TEST(RtpStream, TenAuthenticationFailuresRaiseOneError)
{
    for (unsigned failures : {9u, 10u, 25u}) {
        SCOPED_TRACE(failures);
        RtpStreamPair p;
        protect(p, false);
        p.Start();
        byte payload[20] = {};
        p.a.SetSrtp(srtp(kKeyB), nullptr, nullptr, nullptr); // the wrong key
        for (unsigned i = 0; i < failures; i++) p.a.RtpSend(payload, sizeof payload, i * 160, 0, false);
        EXPECT_EQ(p.hostB.errors.size(), failures >= 10 ? 1u : 0u);
        if (failures >= 10) {
            EXPECT_EQ(p.hostB.errors[0], MEDIA_ERROR_SRTP);
        }
        EXPECT_TRUE(p.hostB.received.empty());
    }
}

TEST(RtpStream, ExcessiveLossIsReportedOnce)
{
    const struct {
        unsigned lost;
        bool report;
    } cases[] = {{4, false}, {5, true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.lost);
        RtpStreamPair p;
        p.Start();
        byte payload[4] = {};
        u32 ts = 0;
        // Single losses far apart, the first at packet 1: 120 packets arrive after the window opens.
        for (unsigned i = 0; i < 122 + c.lost; i++) {
            p.hostA.deliver = i % 20 != 1 || i / 20 >= c.lost;
            p.a.RtpSend(payload, sizeof payload, ts, 0, false);
            ts += 160;
            p.Advance(20);
        }
        p.Advance(10000);
        ASSERT_EQ(p.hostB.errors.size(), c.report ? 1u : 0u);
        if (c.report) {
            EXPECT_EQ(p.hostB.errorTexts[0], "Excessive loss of Data (4%/10s)");
        }
        // A later authentication failure run does not raise a second error.
        protect(p, false);
        p.a.SetSrtp(srtp(kKeyB), nullptr, nullptr, nullptr);
        for (int i = 0; i < 10; i++) p.a.RtpSend(payload, sizeof payload, ts += 160, 0, false);
        EXPECT_EQ(p.hostB.errors.size(), 1u);
    }
}

// The remote records leave the sending DTMF type 0, PCMU's own: PCMU stays media.
TEST(RtpStream, PcmuWhileTheSendingDtmfTypeIsUnset)
{
    RtpStreamPair p;
    for (RtpStream* s : {&p.a, &p.b}) s->SetPayload(0, 1, 8000, 0, 101);
    p.Start();
    u32 ts = 1000;
    talk(p, 5, &ts);
    for (ScriptedHost* h : {&p.hostA, &p.hostB}) {
        EXPECT_EQ(h->received.size(), 5u);
        EXPECT_EQ(h->dtmf, "");
    }
    p.a.RtpDtmf('7', 101);
    p.Advance(200);
    EXPECT_EQ(p.hostB.dtmf, "+7-7");
}

TEST(RtpStream, DtmfDigitsAndSuppression)
{
    RtpStreamPair p;
    p.Start();
    byte payload[160] = {};
    p.a.RtpSend(payload, sizeof payload, 8000, 0, false); // sets the timestamp offset
    size_t voice = p.hostA.sent.size();
    p.a.RtpDtmf('1', 101);
    p.a.RtpDtmf('a', 101);
    p.a.RtpDtmf('x', 101); // not a digit
    // Voice in the event's window is held back; the packet before it is sent.
    p.a.RtpSend(payload, sizeof payload, 8000 + 160, 0, false);
    p.a.RtpSend(payload, sizeof payload, 7999, 0, false);
    p.Advance(400);
    std::vector<u64> times;
    std::vector<int> events;
    for (size_t i = voice; i < p.hostA.sent.size(); i++) {
        const Bytes& d = p.hostA.sent[i].data;
        if ((d[1] & 0x7F) != 101) {
            EXPECT_EQ(d[4] << 24 | d[5] << 16 | d[6] << 8 | d[7], 7999);
            continue;
        }
        times.push_back(p.hostA.sent[i].at - 100000);
        events.push_back(d[12]);
    }
    EXPECT_EQ(times, (std::vector<u64>{0, 20, 40, 80, 100, 120, 140, 160, 180, 220, 240, 260}));
    EXPECT_EQ(events, (std::vector<int>{1, 1, 1, 1, 1, 1, 12, 12, 12, 12, 12, 12}));
    EXPECT_EQ(p.hostB.dtmf, "+1-1+A-A");

    // A full queue ignores the 17th digit.
    p.hostA.deliver = false;
    for (int i = 0; i < 17; i++) p.a.RtpDtmf('5', 101);
    p.Advance(16 * 140 + 200);
    size_t starts = 0;
    for (const auto& s : p.hostA.sent)
        if ((s.data[1] & 0xFF) == (0x80 | 101)) starts++;
    EXPECT_EQ(starts, 2u + 16);
}

TEST(RtpStream, FullIntraRequestRepeatsAndIsReceivedOncePerSequence)
{
    RtpStreamPair p;
    p.Start();
    byte payload[4] = {};
    p.b.RtpSend(payload, sizeof payload, 0, 0, false); // a learns b's SSRC
    p.a.SendFullIntraRequest(false);
    p.Advance(1000);
    std::vector<u8> seqs;
    for (const auto& s : p.hostA.sent) {
        ASSERT_EQ(s.data[1], RTCP_PSFB);
        seqs.push_back(s.data[16]);
        EXPECT_EQ(s.data[12] << 24 | s.data[13] << 16 | s.data[14] << 8 | s.data[15], (int)p.b.Ssrc());
    }
    EXPECT_EQ(seqs, std::vector<u8>(6, 0));
    EXPECT_EQ(std::count(p.hostB.events.begin(), p.hostB.events.end(), (unsigned)MEDIA_EVENT_FIR), 1);
    // Each carries a picture loss indication too (for peers that answer only that).
    EXPECT_EQ(std::count(p.hostB.events.begin(), p.hostB.events.end(), (unsigned)MEDIA_EVENT_PLI), 6);

    // A new request during the repeats restarts the count with the next sequence number.
    p.hostA.sent.clear();
    p.a.SendFullIntraRequest(false);
    p.Advance(250);
    p.a.SendFullIntraRequest(false);
    p.Advance(1000);
    seqs.clear();
    for (const auto& s : p.hostA.sent) seqs.push_back(s.data[16]);
    EXPECT_EQ(seqs, (std::vector<u8>{1, 1, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(std::count(p.hostB.events.begin(), p.hostB.events.end(), (unsigned)MEDIA_EVENT_FIR), 3);
}

// A generic NACK of b's: its entries as (packet id, bitmask), about a's stream unless media says
// otherwise.
Bytes Nack(RtpStreamPair& p, std::vector<std::pair<u16, u16>> entries, u32 media)
{
    Bytes out(12 + 4 * entries.size());
    ByteWriter w(out.data(), out.size());
    w.Write8(0x80 | RTCP_FMT_NACK);
    w.Write8(RTCP_RTPFB);
    w.Write16((u16)(out.size() / 4 - 1));
    w.Write32(p.b.Ssrc());
    w.Write32(media);
    for (auto [pid, blp] : entries) {
        w.Write16(pid);
        w.Write16(blp);
    }
    return out;
}

// The peer's NACK brings the same protected bytes again, which the peer, that never got them,
// accepts; a packet twice at most; audio, packets no longer kept and other streams' NACKs bring
// nothing.
TEST(RtpStream, VideoPacketsNamedByANackAreSentAgain)
{
    struct Case {
        const char* name;
        MediaType media;
        bool otherStream;
        std::vector<std::pair<u16, u16>> entries;  // offsets from the first packet sent
        int nacks;                                 // times the NACK is sent
        std::vector<int> resent;                   // offsets
    };
    const int sent = 300;  // the first 44 are no longer kept
    const Case cases[] = {
        {"one lost", MediaType::Video, false, {{290, 0}}, 1, {290}},
        {"two entries with bitmasks", MediaType::Video, false, {{100, 0x8001}, {280, 0x0002}}, 1,
         {100, 101, 116, 280, 282}},
        {"too old", MediaType::Video, false, {{10, 0x0003}, {44, 0}}, 1, {44}},
        {"the second video", MediaType::Video2, false, {{299, 0}}, 1, {299}},
        {"asked for three times", MediaType::Video, false, {{290, 0}}, 3, {290, 290}},
        {"audio", MediaType::Audio, false, {{290, 0}}, 1, {}},
        {"another stream", MediaType::Video, true, {{290, 0}}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtpStreamPair p(c.media);
        protect(p, true);
        p.Start();
        byte payload[4] = {};
        p.b.RtpSend(payload, sizeof payload, 0, 0, false);  // a learns b's SSRC
        p.hostA.deliver = false;                            // all of a's packets are lost
        const u16 first = (u16)(p.a.GetRtpSequence() + 1);
        for (int i = 0; i < sent; i++) {
            payload[0] = (byte)i;
            p.a.RtpSend(payload, sizeof payload, (u32)i * 9000, 0, true);
        }
        ASSERT_EQ(p.hostA.sent.size(), (size_t)sent);
        std::vector<ScriptedHost::Sent> originals = p.hostA.sent;
        p.hostA.sent.clear();
        p.hostA.deliver = true;
        std::vector<std::pair<u16, u16>> entries;
        for (auto [offset, blp] : c.entries) entries.push_back({(u16)(first + offset), blp});
        Bytes nack = Nack(p, entries, c.otherStream ? p.a.Ssrc() + 1 : p.a.Ssrc());
        for (int i = 0; i < c.nacks; i++) p.b.RtcpSend(nack.data(), nack.size());
        std::vector<int> resent;
        for (const ScriptedHost::Sent& s : p.hostA.sent) {
            ASSERT_EQ(s.component, RtpComponent::Rtp);
            auto same =
                std::find_if(originals.begin(), originals.end(), [&](const auto& o) { return o.data == s.data; });
            ASSERT_NE(same, originals.end()) << "not a packet sent before";
            resent.push_back((int)(same - originals.begin()));
        }
        EXPECT_EQ(resent, c.resent);
        // Once each: SRTP takes a second copy for a replay.
        std::vector<int> once = c.resent;
        once.erase(std::unique(once.begin(), once.end()), once.end());
        ASSERT_EQ(p.hostB.received.size(), once.size()) << "the peer took the packets sent again";
        for (size_t i = 0; i < once.size(); i++) EXPECT_EQ(p.hostB.received[i].payload[0], (byte)once[i]);
        // The NACK still reaches the channel's user.
        EXPECT_EQ(std::count(p.hostA.events.begin(), p.hostA.events.end(), (unsigned)MEDIA_EVENT_NACK), c.nacks);
    }
}

TEST(RtpStream, NothingBeforeStartOrWithoutTransport)
{
    RtpStreamPair p;
    byte payload[4] = {};
    p.a.RtpSend(payload, sizeof payload, 0, 0, false);
    EXPECT_TRUE(p.hostB.received.empty()); // b has not started
    p.Start();
    p.hostA.usable = false;
    p.a.RtpSend(payload, sizeof payload, 160, 0, false);
    EXPECT_EQ(p.hostA.sent.size(), 1u);
    // Caller's RTCP longer than its buffer is not sent.
    byte pli[8] = {0x81, RTCP_PSFB, 0, 2, 0, 0, 0, 0};
    p.a.RtcpSend(pli, sizeof pli);
    EXPECT_EQ(p.hostA.sent.size(), 1u);
}

} // namespace
