#include "media/rtp/rtcp_build.h"
#include "media/rtp/rtcp_read.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

typedef std::vector<byte> Bytes;

RtcpSenderReport sampleReport()
{
    RtcpSenderReport sr = {};
    sr.ssrc = 0x11223344;
    sr.ntp = 0xEB2C1A3080000000ull;
    sr.rtpTimestamp = 8000;
    sr.packets = 250;
    sr.octets = 40000;
    sr.block = {0x55667788, 12, 0x123456, 0x10020, 33, 0x00048000, 0x00008000};
    return sr;
}

TEST(Rtcp, ReportAndSdesWalkBackAsACompound)
{
    byte buf[128];
    ByteWriter w(buf, sizeof buf);
    ASSERT_TRUE(RtcpWriteSenderReport(w, sampleReport()));
    ASSERT_TRUE(RtcpWriteSdes(w, 0x11223344, "client@127.0.0.2", "client", "velmora"));
    size_t sdesLen = w.Offset() - RTCP_SENDER_REPORT_SIZE;
    EXPECT_EQ(sdesLen % 4, 0u);
    EXPECT_EQ(buf[RTCP_SENDER_REPORT_SIZE + 3], sdesLen / 4 - 1);

    RtcpWalker walk(buf, w.Offset());
    RtcpItem item;
    ASSERT_EQ(walk.Next(&item), 1);
    EXPECT_EQ(item.type, RTCP_SR);
    EXPECT_EQ(item.len, (size_t)RTCP_SENDER_REPORT_SIZE);
    RtcpSenderReport sr;
    ASSERT_TRUE(RtcpReadSenderReport(item, &sr));
    ASSERT_TRUE(sr.hasBlock);
    RtcpSenderReport want = sampleReport();
    // Field by field: memcmp would compare the padding after fractionLost too.
    auto fields = [](const RtcpReportBlock& b) {
        return std::tie(b.ssrc, b.fractionLost, b.cumulativeLost, b.highestSequence, b.jitter, b.lsr, b.dlsr);
    };
    EXPECT_EQ(fields(sr.block), fields(want.block));
    EXPECT_EQ(sr.ntp, want.ntp);
    EXPECT_EQ(buf[8], 0xEB); // the seconds' high byte leads the NTP field
    EXPECT_EQ(sr.octets, want.octets);

    ASSERT_EQ(walk.Next(&item), 1);
    EXPECT_EQ(item.type, RTCP_SDES);
    EXPECT_EQ(std::string((const char*)item.data + 10, 16), "client@127.0.0.2");
    const byte* end = item.data + item.len;
    EXPECT_EQ(end[-1], 0); // the end item or its null padding
    EXPECT_EQ(walk.Next(&item), 0);
}

TEST(Rtcp, WalkStopsAtAPacketRunningPastTheEnd)
{
    // An RR of one word, then a packet whose length says 3 words where 1 is left.
    Bytes p = {0x80, RTCP_RR, 0, 1, 0, 0, 0, 1, 0x80, RTCP_BYE, 0, 3, 0, 0, 0, 2};
    RtcpWalker walk(p.data(), p.size());
    RtcpItem item;
    ASSERT_EQ(walk.Next(&item), 1);
    EXPECT_EQ(item.len, 8u);
    EXPECT_EQ(walk.Next(&item), -1);
    EXPECT_EQ(walk.FailedAt(), 12u);
    EXPECT_EQ(walk.Next(&item), -1);
}

TEST(Rtcp, ReadsOnlyWhatThePacketCovers)
{
    byte buf[RTCP_SENDER_REPORT_SIZE];
    ByteWriter w(buf, sizeof buf);
    ASSERT_TRUE(RtcpWriteSenderReport(w, sampleReport()));
    const struct {
        size_t len;
        bool ok, block;
    } cases[] = {{52, true, true}, {51, true, false}, {28, true, false}, {27, false, false}, {0, false, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.len);
        RtcpSenderReport sr;
        EXPECT_EQ(RtcpReadSenderReport(RtcpItem{1, RTCP_SR, buf, c.len}, &sr), c.ok);
        EXPECT_EQ(sr.hasBlock, c.block);
        if (!c.block) {
            EXPECT_EQ(sr.block.lsr, 0u);
        }
    }
    RtcpNack nack;
    Bytes n = {0x81, RTCP_RTPFB, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0x01, 0x02, 0x80, 0x01};
    ASSERT_TRUE(RtcpReadNack(RtcpItem{1, RTCP_RTPFB, n.data(), n.size()}, &nack));
    EXPECT_EQ(nack.pid, 0x0102);
    EXPECT_EQ(nack.blp, 0x8001);
    EXPECT_FALSE(RtcpReadNack(RtcpItem{1, RTCP_RTPFB, n.data(), 15}, &nack));
}

TEST(Rtcp, PictureLossIndicationAsRfc4585LaysItOut)
{
    byte buf[RTCP_PLI_SIZE];
    ByteWriter w(buf, sizeof buf);
    ASSERT_TRUE(RtcpWritePli(w, 0x01020304, 0x0a0b0c0d));
    EXPECT_EQ(Bytes(buf, buf + sizeof buf), (Bytes{0x81, 206, 0, 2, 1, 2, 3, 4, 0x0a, 0x0b, 0x0c, 0x0d}));
    byte small[RTCP_PLI_SIZE - 1];
    ByteWriter full(small, sizeof small);
    EXPECT_FALSE(RtcpWritePli(full, 1, 2));
}

TEST(Rtcp, FirEntriesAndRemb)
{
    byte buf[RTCP_FIR_SIZE + 8 + 3];
    ByteWriter w(buf, sizeof buf);
    ASSERT_TRUE(RtcpWriteFir(w, 1, 2, 9));
    w.Write32(2);
    w.Write32(9u << 24); // the same request listed again
    w.WriteZeros(3);     // a partial entry is not read
    RtcpFirEntries e(RtcpItem{RTCP_FMT_FIR, RTCP_PSFB, buf, sizeof buf});
    u32 ssrc = 0;
    u8 seq = 0;
    int n = 0;
    while (e.Next(&ssrc, &seq)) {
        EXPECT_EQ(ssrc, 2u);
        EXPECT_EQ(seq, 9);
        n++;
    }
    EXPECT_EQ(n, 2);
    RtcpFirEntries none(RtcpItem{RTCP_FMT_FIR, RTCP_PSFB, buf, 8});
    EXPECT_FALSE(none.Next(&ssrc, &seq));

    Bytes remb = {0x8F, RTCP_PSFB, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 'R', 'E', 'M', 'B', 1, 2, 3, 4};
    EXPECT_TRUE(RtcpIsRemb(RtcpItem{RTCP_FMT_AFB, RTCP_PSFB, remb.data(), remb.size()}));
    EXPECT_FALSE(RtcpIsRemb(RtcpItem{RTCP_FMT_AFB, RTCP_PSFB, remb.data(), 15}));
}

TEST(Rtcp, OutgoingFeedbackGetsTheChannelsSsrcsWithinItsLength)
{
    const u32 self = 0xAAAAAAAA, remote = 0xBBBBBBBB;
    struct Case {
        const char* name;
        Bytes in;
        bool ok;
        Bytes out;
    };
    const Case cases[] = {
        {"PLI", {0x81, RTCP_PSFB, 0, 2, 1, 1, 1, 1, 2, 2, 2, 2, 0xEE}, true,
         {0x81, RTCP_PSFB, 0, 2, 0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB}},
        {"FIR", {0x84, RTCP_PSFB, 0, 3, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}, true,
         {0x84, RTCP_PSFB, 0, 3, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0xBB, 0xBB, 0xBB, 0xBB}},
        {"old FIR", {0x80, RTCP_FIR_RFC2032, 0, 1, 1, 1, 1, 1}, true,
         {0x80, RTCP_FIR_RFC2032, 0, 1, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"NACK as it is", {0x81, RTCP_RTPFB, 0, 1, 1, 2, 3, 4}, true, {0x81, RTCP_RTPFB, 0, 1, 1, 2, 3, 4}},
        {"longer than given", {0x81, RTCP_PSFB, 0, 2, 1, 1, 1, 1, 2, 2, 2}, false, {}},
        {"PLI too short to fill", {0x81, RTCP_PSFB, 0, 1, 1, 1, 1, 1}, false, {}},
        {"no header", {0x81, RTCP_PSFB, 0}, false, {}},
        // Only the low byte of the length field counts.
        {"high length byte ignored", {0x80, RTCP_RR, 1, 0, 9, 9, 9, 9}, true, {0x80, RTCP_RR, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<byte> out;
        EXPECT_EQ(RtcpPrepareOutgoing(c.in.data(), c.in.size(), self, remote, &out), c.ok);
        EXPECT_EQ(out, c.out);
    }
}

} // namespace
