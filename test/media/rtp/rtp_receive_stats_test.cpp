#include "media/rtp/rtp_receive_stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pkt {
    u16 seq;
    bool marker;
};

struct LossCase {
    const char* name;
    std::vector<Pkt> packets;
    i32 lost;
    u32 highest;
    u32 windowLoss;
};

TEST(RtpReceiveStats, CountsLossFromTheSequence)
{
    const LossCase cases[] = {
        {"consecutive", {{100, false}, {101, false}, {102, false}}, 0, 102, 0},
        {"jump by 3 counts 2", {{100, false}, {103, false}}, 2, 103, 2},
        {"jump by 20 counts 1", {{100, false}, {120, false}}, 1, 120, 1},
        {"marker never counts", {{100, false}, {105, true}}, 0, 105, 0},
        // 12 counts 11 lost; 11 arrives late and takes it back; 13 follows 12.
        {"late packet", {{10, false}, {12, false}, {11, false}, {13, false}}, 0, 13, 0},
        {"repeat of a recent one", {{10, false}, {11, false}, {10, false}}, 0, 11, 0},
        {"wrap counts a cycle", {{65534, false}, {65535, false}, {0, false}, {2, false}}, 1, 0x10002, 1},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        RtpReceiveStats s;
        u32 window = 0;
        for (Pkt p : c.packets) {
            RtpSequenceResult r = s.OnSequence(5, p.seq, p.marker);
            window += r.windowLoss;
            window -= r.uncounted && window ? 1 : 0;
        }
        EXPECT_EQ(s.CumulativeLost(), c.lost);
        EXPECT_EQ(s.ExtendedHighest(), c.highest);
        EXPECT_EQ(s.PacketsReceived(), c.packets.size());
        EXPECT_EQ(window, c.windowLoss);
    }
}

TEST(RtpReceiveStats, NewSourceStartsAgainWithoutLoss)
{
    RtpReceiveStats s;
    EXPECT_TRUE(s.OnSequence(1, 500, false).newSource);
    s.OnTiming(0, 0, 1);
    s.OnTiming(160, 400, 1); // 30 ms late
    EXPECT_GT(s.Jitter(), 0u);
    RtpSequenceResult r = s.OnSequence(2, 9000, false);
    EXPECT_TRUE(r.newSource);
    EXPECT_EQ(r.difference, 0);
    EXPECT_EQ(r.windowLoss, 0u);
    EXPECT_EQ(s.CumulativeLost(), 0);
    EXPECT_EQ(s.Jitter(), 0u);
    EXPECT_EQ(s.RemoteSsrc(), 2u);
    EXPECT_FALSE(s.OnSequence(2, 9001, false).newSource);
}

TEST(RtpReceiveStats, JitterAndLateArrival)
{
    // 8 kHz: factor 1, 8 ticks per ms. Packets every 20 ms (160 ticks).
    RtpReceiveStats s;
    EXPECT_FALSE(s.OnTiming(0, 1000, 1));
    EXPECT_FALSE(s.OnTiming(160, 1160, 1));
    EXPECT_EQ(s.Jitter(), 0u);
    // 250 ms later than predicted: 2000 eighths of a ms, above 200 ms.
    EXPECT_TRUE(s.OnTiming(320, 1320 + 2000, 1));
    EXPECT_EQ(s.Jitter(), 2000u / 16);
    // A clock factor of 0 divides nothing by zero.
    EXPECT_FALSE(s.OnTiming(480, 3480, 0));
}

TEST(RtpReceiveStats, FractionLostStaysInItsByte)
{
    const struct {
        std::vector<u16> seqs;
        u8 fraction;
    } cases[] = {
        {{1, 2}, 0},
        {{1, 3}, 128},      // 1 lost of 2 received
        {{1, 9, 17}, 255},  // 14 lost, 3 received: clamped
        {{10, 12, 11}, 0},  // lost taken back to 0
        {{10, 11, 9}, 0},   // negative cumulative loss
    };
    for (const auto& c : cases) {
        RtpReceiveStats s;
        for (u16 q : c.seqs) s.OnSequence(3, q, false);
        EXPECT_EQ(s.FractionLost(), c.fraction) << testing::PrintToString(c.seqs);
    }
}

TEST(LossWindow, JudgesAgainstThirtyReceivedPerLoss)
{
    const struct {
        u32 lost, received;
        bool report;
        u32 percent;
    } cases[] = {{4, 120, false, 0}, {5, 120, true, 4}, {1, 0, true, 100}, {300, 7000, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        LossWindow w;
        EXPECT_TRUE(w.Count(1, 1000));
        for (u32 i = 1; i < c.lost; i++) EXPECT_FALSE(w.Count(1, 1000));
        u32 percent = 99;
        EXPECT_EQ(w.Judge(1000 + c.received, &percent), c.report);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(w.Lost(), c.report ? std::min<u32>(c.lost, 255) : 0u);
    }
}

TEST(RtcpTime, SixteenDotSixteenSecondsWithoutOverflow)
{
    EXPECT_EQ(RtcpTime16(8000, 0), 0x10000u);        // 1 s
    EXPECT_EQ(RtcpTime16(4000, 0), 0x8000u);         // 0.5 s
    EXPECT_EQ(RtcpTime16(3000000, 0), 375u * 0x10000); // 375 s: the product needs 64 bits
    EXPECT_EQ(RtcpTime16(5, 0xFFFFFFFB), RtcpTime16(10, 0)); // across the wrap of the clock
}

} // namespace
