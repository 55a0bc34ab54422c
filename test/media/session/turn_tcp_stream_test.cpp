#include "media/session/turn_tcp_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Seen {
    TurnTcpEvent event;
    size_t len;
    unsigned status;
};

// Adds the bytes in the given pieces and takes every event after each piece, consuming what
// it covers; stops at an overflow.
std::vector<Seen> feed(TurnTcpStream& in, const std::string& bytes, std::vector<size_t> pieces)
{
    std::vector<Seen> seen;
    size_t at = 0;
    pieces.push_back(bytes.size());
    for (size_t piece : pieces) {
        size_t n = std::min(piece, bytes.size() - at);
        n = std::min(n, in.Room());
        memcpy(in.Space(), bytes.data() + at, n);
        in.Added(n);
        at += n;
        for (;;) {
            const byte* data = nullptr;
            Seen s{};
            s.event = in.Next(&data, &s.len, &s.status);
            if (s.event == TurnTcpEvent::None) break;
            seen.push_back(s);
            if (s.event == TurnTcpEvent::Overflow) return seen;
            in.Consume(s.len);
        }
    }
    return seen;
}

std::string stunMessage(size_t attributes)
{
    std::string m(20 + attributes, '\0');
    m[0] = 0x01;
    m[1] = 0x13;
    m[2] = (char)(attributes >> 8);
    m[3] = (char)attributes;
    return m;
}

std::string channelData(size_t len)
{
    std::string m(4 + ((len + 3) & ~(size_t)3), '\x55');
    m[0] = 0x40;
    m[1] = 0x00;
    m[2] = (char)(len >> 8);
    m[3] = (char)len;
    return m;
}

TEST(TurnTcpStream, ProxyAnswers)
{
    struct Case {
        std::string answer;
        TurnTcpEvent event;
        unsigned status;
        size_t head;
    } cases[] = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", TurnTcpEvent::TunnelOpen, 200, 39},
        {"http/1.0   204 x\r\nVia: p\r\n\r\n", TurnTcpEvent::TunnelOpen, 204, 28},
        {"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"t\"\r\n\r\n<html>",
         TurnTcpEvent::TunnelAuth, 407, 83},
        {"HTTP/1.1 403 Forbidden\r\n\r\n", TurnTcpEvent::TunnelRefused, 403, 26},
        {"HTTP/1.1 2000000000000 big\r\n\r\n", TurnTcpEvent::TunnelRefused, 200000000, 30},
        {"SSH-2.0-server\r\n\r\n", TurnTcpEvent::TunnelRefused, 0, 18},
        {"\r\n\r\n", TurnTcpEvent::TunnelRefused, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TurnTcpStream in;
        in.Reset(true);
        // One byte at a time: nothing is taken before the empty line.
        std::vector<size_t> ones(c.answer.size(), 1);
        std::vector<Seen> seen = feed(in, c.answer, ones);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].event, c.event);
        EXPECT_EQ(seen[0].status, c.status);
        EXPECT_EQ(seen[0].len, c.head);
        EXPECT_FALSE(in.TunnelPending());
    }
}

TEST(TurnTcpStream, FramesAfterTheTunnelSplitAnywhere)
{
    std::string bytes = "HTTP/1.1 200 OK\r\n\r\n" + stunMessage(12) + channelData(5) + channelData(160);
    for (size_t split = 1; split < bytes.size(); split++) {
        TurnTcpStream in;
        in.Reset(true);
        std::vector<Seen> seen = feed(in, bytes, {split});
        ASSERT_EQ(seen.size(), 4u) << split;
        EXPECT_EQ(seen[0].event, TurnTcpEvent::TunnelOpen);
        size_t lengths[] = {32, 12, 164};
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(seen[i + 1].event, TurnTcpEvent::Frame);
            EXPECT_EQ(seen[i + 1].len, lengths[i]);
        }
    }
}

TEST(TurnTcpStream, NothingCompleteWithinTheBufferIsAnOverflow)
{
    struct Case {
        const char* what;
        bool tunnel;
        std::string bytes;
    } cases[] = {
        {"answer without its empty line", true, "HTTP/1.1 200 OK\r\n" + std::string(9000, 'x')},
        {"ChannelData beyond the buffer", false, channelData(9000)},
        {"STUN message beyond the buffer", false, stunMessage(8200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TurnTcpStream in;
        in.Reset(c.tunnel);
        std::vector<Seen> seen = feed(in, c.bytes, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].event, TurnTcpEvent::Overflow);
    }
    // A frame that fills the buffer exactly is still one frame.
    TurnTcpStream in;
    in.Reset(false);
    std::vector<Seen> seen = feed(in, channelData(TurnTcpStream::capacity - 4), {});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, TurnTcpEvent::Frame);
}

} // namespace
