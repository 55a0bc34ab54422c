// The sender report against the packets it reports on (RFC 3550 6.4.1): its NTP field is the wall
// clock at the report, its RTP field the same instant on the stream's own clock, so that a
// receiver translating a packet's timestamp through the report finds when the packet's content
// was taken; and the round trip through the report block still comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "media/rtp/ntp_time.h"
#include "media/rtp/rtcp_read.h"
#include "rtp_stream_pair.h"

namespace {

// 2026-12-18 03:00:00.250 UTC, as MsClock gives it.
constexpr u64 kWallMs = 1797562800250ull;

bool LatestReport(const ScriptedHost& host, RtcpSenderReport* sr, u64* at)
{
    for (auto it = host.sent.rbegin(); it != host.sent.rend(); ++it) {
        if (it->component != RtpComponent::Rtcp) continue;
        RtcpWalker walk(it->data.data(), it->data.size());
        RtcpItem item;
        if (walk.Next(&item) != 1 || item.type != RTCP_SR) continue;
        *at = it->at;
        return RtcpReadSenderReport(item, sr);
    }
    return false;
}

// The wall clock ms of an NTP timestamp.
double NtpToUnixMs(u64 ntp)
{
    return ((double)(ntp >> 32) - 2208988800.0) * 1000 + (double)(ntp & 0xFFFFFFFF) * 1000 / 4294967296.0;
}

TEST(RtpStreamReport, TranslatesPacketTimestampsToWhenTheirContentWasTaken)
{
    const struct {
        const char* name;
        MediaType media;
        u16 factor;        // ticks per 8-kHz sample
        u32 rate;          // the RTP clock
        u32 base;          // audio: the first packet's timestamp
        u32 step;          // audio: ticks per packet
        unsigned periodMs; // between packets (frames)
        unsigned lagMs;    // video: capture to send
    } cases[] = {
        {"PCMU 20 ms", MediaType::Audio, 1, 8000, 1000, 160, 20, 0},
        {"G.722 30 ms", MediaType::Audio, 1, 8000, 0xFFFFF000, 240, 30, 0}, // wraps
        {"Opus 20 ms at 48 kHz", MediaType::Audio, 6, 48000, 77, 960, 20, 0},
        {"VP8 10 pictures a second", MediaType::Video, 11, 90000, 0, 0, 100, 40},
        {"H.264 30 pictures a second", MediaType::Video, 11, 90000, 0, 0, 33, 15},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        RtpStreamPair p(c.media);
        p.clock = kWallMs;
        for (RtpStream* s : {&p.a, &p.b}) s->SetPayload(96, c.factor, c.rate, 0, 0);
        p.Start();
        // Audio counts samples from its base; video stamps each picture with its capture time.
        std::vector<std::pair<u32, u64>> taken; // timestamp, when its content was taken
        byte payload[100] = {};
        for (unsigned i = 0; p.clock < kWallMs + 7000; i++) {
            u64 when = p.clock - c.lagMs;
            u32 ts = c.media == MediaType::Audio ? c.base + i * c.step : RtpClockAt(when, 90000);
            p.a.RtpSend(payload, sizeof payload, ts, 0, false);
            taken.push_back({ts, when});
            p.Advance(c.periodMs);
        }
        RtcpSenderReport sr;
        u64 at = 0;
        ASSERT_TRUE(LatestReport(p.hostA, &sr, &at));
        EXPECT_EQ(sr.ntp, NtpFromUnixMs(at));
        // The last second's packets, each within one packet (audio) or picture (video).
        double worst = 0;
        for (size_t i = taken.size() - 1000 / c.periodMs; i < taken.size(); i++) {
            double ms = NtpToUnixMs(sr.ntp) + (double)(i32)(taken[i].first - sr.rtpTimestamp) * 1000.0 / c.rate;
            worst = std::max(worst, std::fabs(ms - (double)taken[i].second));
        }
        EXPECT_LE(worst, c.periodMs) << "ms between a translated timestamp and its content's time";
    }
}

// The peer echoes the middle of our NTP field as LSR with its delay (DLSR); our round trip is
// the network's time both ways, in 1/65536 s.
TEST(RtpStreamReport, RoundTripThroughTheReportBlock)
{
    const struct {
        u64 start;
        unsigned there, held, back; // ms
    } cases[] = {
        {kWallMs, 0, 1250, 0},
        {kWallMs, 30, 700, 50},
        {kWallMs + 999, 250, 3000, 250}, // reports just before a second ends
        {2085978495990ull, 15, 100, 25}, // across the NTP era's end
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.start);
        RtpStreamPair p;
        p.clock = c.start;
        p.hostA.deliver = p.hostB.deliver = false;
        // a reports 5 s after its start; b, started later, once it has held a's report for held.
        p.a.StartMedia();
        p.Advance(c.there + c.held);
        p.b.StartMedia();
        p.Advance(5000 - c.there - c.held);
        RtcpSenderReport fromA;
        u64 sentAt = 0;
        ASSERT_TRUE(LatestReport(p.hostA, &fromA, &sentAt));
        EXPECT_EQ(fromA.ntp, NtpFromUnixMs(sentAt));
        Bytes wire = p.hostA.sent.back().data;
        p.Advance(c.there);
        p.b.ReceiveRtcp(wire.data(), wire.size());
        p.Advance(c.held);
        RtcpSenderReport fromB;
        u64 at = 0;
        ASSERT_TRUE(LatestReport(p.hostB, &fromB, &at));
        ASSERT_TRUE(fromB.hasBlock);
        EXPECT_EQ(fromB.block.lsr, NtpMiddle(NtpFromUnixMs(sentAt)));
        EXPECT_EQ(fromB.block.dlsr, (u32)(c.held * 65536ull / 1000));
        Bytes back = p.hostB.sent.back().data;
        p.Advance(c.back);
        p.a.ReceiveRtcp(back.data(), back.size());
        ASSERT_FALSE(p.hostA.stats.empty());
        const MediaStatistics& s = p.hostA.stats.back();
        EXPECT_EQ(s.xmit, 1);
        double ms = s.roundTrip * 1000.0 / 65536;
        EXPECT_NEAR(ms, c.there + c.back, 1.0);
    }
}

} // namespace
