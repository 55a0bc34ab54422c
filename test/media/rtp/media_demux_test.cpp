#include "media/rtp/media_demux.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<byte> Bytes;

TEST(MediaDemux, ClassifiesByFirstBytes)
{
    const struct {
        Bytes p;
        bool mux;
        MediaDatagramKind kind;
    } cases[] = {
        {{0x00, 0x01}, false, MediaDatagramKind::Control},  // STUN binding request
        {{0x16, 0xfe}, true, MediaDatagramKind::Control},   // DTLS handshake
        {{0x40, 0x00}, true, MediaDatagramKind::Control},   // ChannelData nobody took
        {{0x80, 0x00}, true, MediaDatagramKind::Rtp},       // PCMU
        {{0x80, 200}, true, MediaDatagramKind::Rtcp},       // SR
        {{0x81, 206}, true, MediaDatagramKind::Rtcp},       // PSFB
        {{0x81, 207}, true, MediaDatagramKind::Rtp},        // XR is not in the range
        {{0x80, 200}, false, MediaDatagramKind::Rtp},       // SR without multiplexing is RTP
        {{0x80}, true, MediaDatagramKind::Rtp},             // too short to tell: RTP drops it
        {{}, true, MediaDatagramKind::Rtp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.p));
        EXPECT_EQ(ClassifyMediaDatagram(c.p.data(), c.p.size(), c.mux), c.kind);
    }
}

TEST(MediaDemux, ChannelDataLengthAndIndex)
{
    const struct {
        const char* name;
        Bytes p;
        bool ok;
        size_t len;
    } cases[] = {
        {"exact", {0x40, 0x01, 0, 2, 0x80, 0}, true, 2},
        {"padded to 4", {0x40, 0x01, 0, 2, 0x80, 0, 0, 0}, true, 2},
        {"empty", {0x40, 0x00, 0, 0}, true, 0},
        {"length past the end", {0x40, 0x01, 0, 5, 0x80, 0, 0, 0}, false, 0},
        {"too much padding", {0x40, 0x01, 0, 1, 0x80, 0, 0, 0, 0}, false, 0},
        {"channel beyond the peers", {0x40, 0x02, 0, 0}, false, 0},
        {"below the channel range", {0x3f, 0xff, 0, 0}, false, 0},
        {"short", {0x40, 0x01, 0}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChannelDataView v;
        ASSERT_EQ(ReadChannelData(c.p.data(), c.p.size(), 2, &v), c.ok);
        EXPECT_EQ(v.len, c.len);
        if (c.ok && c.len) {
            EXPECT_EQ(v.data, c.p.data() + 4);
            EXPECT_EQ(v.index, c.p[1]);
        }
    }
}

} // namespace
