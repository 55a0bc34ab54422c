#include "media/rtp/rtp_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<byte> Bytes;

struct HeaderCase {
    const char* name;
    Bytes packet;
    bool ok;
    size_t headerLen, payloadLen, failedAt;
};

// 12-byte header, then what follows.
Bytes packet(byte b0, Bytes rest)
{
    Bytes p;
    p.reserve(12 + rest.size());
    p = {b0, 0x80 | 0, 0x12, 0x34, 0, 0, 0, 160, 0xca, 0xfe, 0xba, 0xbe};
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

TEST(RtpHeader, ChecksEveryLengthAgainstThePacket)
{
    const HeaderCase cases[] = {
        {"plain", packet(0x80, {1, 2, 3}), true, 12, 3, 0},
        {"header only", packet(0x80, {}), true, 12, 0, 0},
        {"short", Bytes{0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0, 8},
        {"version 1", packet(0x40, {1}), false, 0, 0, 0},
        {"two csrcs", packet(0x82, {0, 0, 0, 1, 0, 0, 0, 2, 9}), true, 20, 1, 0},
        {"csrcs past the end", packet(0x8F, {0, 0, 0, 1}), false, 0, 0, 12},
        // The extension stays part of the payload but must lie inside the packet.
        {"extension", packet(0x90, {0xbe, 0xde, 0, 1, 1, 2, 3, 4, 7}), true, 12, 9, 0},
        {"extension past the end", packet(0x90, {0xbe, 0xde, 0, 2, 1, 2, 3, 4}), false, 0, 0, 16},
        {"padding", packet(0xA0, {7, 0, 0, 3}), true, 12, 1, 0},
        {"padding is the whole payload", packet(0xA0, {0, 0, 3}), true, 12, 0, 0},
        {"padding longer than the payload", packet(0xA0, {0, 0, 4}), false, 0, 0, 14},
        {"padding into the header", packet(0xA0, {40}), false, 0, 0, 12},
        {"padding count 0", packet(0xA0, {1, 0}), false, 0, 0, 13},
        {"padding into the extension", packet(0xB0, {0xbe, 0xde, 0, 0, 2}), false, 0, 0, 16},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(c.packet.data(), c.packet.size());
        RtpPacketView v;
        ASSERT_EQ(RtpRead(r, &v), c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.FailedAt(), c.failedAt);
            continue;
        }
        EXPECT_EQ(v.headerLen, c.headerLen);
        EXPECT_EQ(v.payloadLen, c.payloadLen);
        EXPECT_EQ(v.payload, c.packet.data() + c.headerLen);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_TRUE(v.marker);
        EXPECT_EQ(v.sequence, 0x1234);
        EXPECT_EQ(v.timestamp, 160u);
        EXPECT_EQ(v.ssrc, 0xcafebabe);
    }
}

TEST(RtpHeader, WrittenHeaderReadsBack)
{
    byte buf[12];
    ByteWriter w(buf, sizeof buf);
    ASSERT_TRUE(RtpWriteHeader(w, false, 0xE0, 65535, 0xfffffff0, 7));
    EXPECT_FALSE(RtpWriteHeader(w, false, 0, 0, 0, 0)); // no room left
    ByteReader r(buf, sizeof buf);
    RtpPacketView v;
    ASSERT_TRUE(RtpRead(r, &v));
    EXPECT_FALSE(v.marker);
    EXPECT_EQ(v.payloadType, 0x60); // 7 bits only
    EXPECT_EQ(v.sequence, 65535);
    EXPECT_EQ(v.timestamp, 0xfffffff0);
    EXPECT_EQ(v.ssrc, 7u);
}

} // namespace
