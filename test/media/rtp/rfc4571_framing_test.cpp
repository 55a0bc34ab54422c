#include "media/rtp/rfc4571_framing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<byte> Bytes;

// Feeds the stream in pieces of `piece` bytes and collects the packets.
int feed(Rfc4571Reader& rd, const Bytes& stream, size_t piece, std::vector<Bytes>* out)
{
    for (size_t at = 0; at < stream.size(); at += piece) {
        size_t n = std::min(piece, stream.size() - at);
        const byte* p = stream.data() + at;
        while (n) {
            size_t used = 0, len = 0;
            const byte* frame = nullptr;
            int rc = rd.Next(p, n, &used, &frame, &len);
            if (rc < 0) return rc;
            if (rc == 1) out->emplace_back(frame, frame + len);
            p += used;
            n -= used;
        }
    }
    return 0;
}

TEST(Rfc4571, FramesArriveWholeWhateverTheReadSizes)
{
    Bytes a(300, 0xA1), b(1, 0xB2), c(RFC4571_MAX_FRAME, 0xC3);
    Bytes stream;
    for (const Bytes* f : {&a, &b}) {
        byte head[2];
        ByteWriter hw(head, 2);
        hw.Write16((u16)f->size());
        stream.insert(stream.end(), head, head + 2);
        stream.insert(stream.end(), f->begin(), f->end());
        stream.insert(stream.end(), {0, 0}); // a zero length is skipped
    }
    Bytes big(2 + c.size());
    ByteWriter w(big.data(), big.size());
    ASSERT_TRUE(Rfc4571Write(w, c.data(), c.size()));
    stream.insert(stream.end(), big.begin(), big.end());
    for (size_t piece : {(size_t)1, (size_t)3, (size_t)301, stream.size()}) {
        SCOPED_TRACE(piece);
        Rfc4571Reader rd;
        std::vector<Bytes> got;
        ASSERT_EQ(feed(rd, stream, piece, &got), 0);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], a);
        EXPECT_EQ(got[1], b);
        EXPECT_EQ(got[2], c);
    }
}

TEST(Rfc4571, LengthAboveTheBufferBreaksTheStream)
{
    Bytes stream = {0, 1, 7, (RFC4571_MAX_FRAME + 1) >> 8, (RFC4571_MAX_FRAME + 1) & 0xFF, 1, 2, 3};
    Rfc4571Reader rd;
    std::vector<Bytes> got;
    EXPECT_EQ(feed(rd, stream, 2, &got), -1);
    ASSERT_EQ(got.size(), 1u);
    size_t used = 0, len = 0;
    const byte* frame = nullptr;
    byte more[4] = {0, 1, 9, 9};
    EXPECT_EQ(rd.Next(more, 4, &used, &frame, &len), -1); // stays broken
}

} // namespace
