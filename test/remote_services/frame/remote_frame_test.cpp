#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/frame/remote_frame_reader.h"
#include "remote_services/messages/remote_envelope.h"
#include "sdk/common/json/json.h"
#include "sdk/common/wire/byte_order.h"
#include "sdk/common/wire/byte_writer.h"
#include "test/remote_services/remote_test_frames.h"

namespace {





struct Collector : URemoteFrameReader {
    void RemoteFrameReceived(u8 type, byte* frame, size_t size) override { frames.emplace_back(frame, frame + size); }
    std::vector<Bytes> frames;
};

// Feeds stream in pieces of the given sizes (the last one repeated), as a socket might deliver it.
// Per read, the stream offset reached and the frames delivered so far go to reads.
bool Feed(RemoteFrameReader* reader, Collector* out, const Bytes& stream, const std::vector<size_t>& pieces,
          std::vector<std::pair<size_t, size_t>>* reads = nullptr)
{
    size_t at = 0, piece = 0;
    while (at < stream.size()) {
        size_t n = std::min({pieces[std::min(piece, pieces.size() - 1)], stream.size() - at, reader->FreeSize()});
        piece++;
        memcpy(reader->Free(), stream.data() + at, n);
        at += n;
        if (!reader->Received(n, out)) return false;
        if (reads) reads->push_back({at, out->frames.size()});
    }
    return true;
}

// Streams cut at every kind of place: every complete frame comes out whole, in order, as soon as
// its last byte is in, and the incomplete rest waits at the start of the buffer.
TEST(RemoteFrameReaderTest, SplitsAndMergesDeliverWholeFramesInOrder)
{
    Bytes json1 = Frame(0, R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":2})");
    Bytes json2 = Frame(0, R"({"mt":"UserOptions"})");
    Bytes big = Frame(0, "{\"a\":\"" + std::string(20000 - 8, 'x') + "\"}");
    Bytes bin = Binary(1, 0, 0x01020304, 1000);
    Bytes empty = Frame(3, "");
    Bytes ping(remoteTimerOnTimeoutText, remoteTimerOnTimeoutText + sizeof(remoteTimerOnTimeoutText));
    struct Case {
        const char* name;
        std::vector<Bytes> frames;
        std::vector<size_t> pieces;
    } cases[] = {
        {"byte by byte", {json1, json2}, {1}},
        {"two frames in one read", {json1, json2}, {65536}},
        {"20000-byte frame grows the buffer", {big, json1}, {65536}},
        {"20000-byte frame in small reads", {big}, {777}},
        {"binary then JSON in one read", {bin, json1}, {65536}},
        {"empty frame and the ping text", {empty, ping, json2}, {3}},
        {"header split after 4 bytes", {json1, json2}, {4, 70, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteFrameReader reader;
        Collector out;
        Bytes stream;
        for (const Bytes& f : c.frames) stream.insert(stream.end(), f.begin(), f.end());
        std::vector<std::pair<size_t, size_t>> reads;
        ASSERT_TRUE(Feed(&reader, &out, stream, c.pieces, &reads));
        EXPECT_EQ(out.frames, c.frames);
        EXPECT_EQ(reader.Held(), 0u);
        // After each read exactly the frames whose last byte it brought are out.
        for (const auto& [at, delivered] : reads) {
            size_t complete = 0, end = 0;
            for (const Bytes& f : c.frames) complete += (end += f.size()) <= at;
            ASSERT_EQ(delivered, complete) << "after " << at << " bytes";
        }
    }
}

TEST(RemoteFrameReaderTest, IncompleteFrameMovesToStartAndGrowsToItsEnd)
{
    RemoteFrameReader reader;
    Collector out;
    Bytes stream = Join({Frame(0, "{}"), Frame(0, std::string(10000, 'y'))});
    memcpy(reader.Free(), stream.data(), 100);
    ASSERT_TRUE(reader.Received(100, &out));
    EXPECT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(reader.Held(), 93u);
    EXPECT_EQ(reader.PendingLength(), 10000);
    EXPECT_EQ(reader.Capacity(), 10005u);
    EXPECT_EQ(reader.FreeSize(), 10005u - 93u);
    EXPECT_EQ(memcmp(reader.Free() - reader.Held(), stream.data() + 7, 93), 0) << "the tail starts the buffer";
}

TEST(RemoteFrameReaderTest, LengthBeyondLimitEndsTheLink)
{
    struct Case {
        u32 length;
        bool refused;
    } cases[] = {{remoteFrameMaxBody, false}, {remoteFrameMaxBody + 1, true}, {0xFFFFFFFF, true}};
    for (const Case& c : cases) {
        RemoteFrameReader reader;
        Collector out;
        Bytes head = Join({Frame(0, "{}"), {(byte)(c.length >> 24), (byte)(c.length >> 16), (byte)(c.length >> 8), (byte)c.length, 0}});
        memcpy(reader.Free(), head.data(), head.size());
        EXPECT_EQ(reader.Received(head.size(), &out), !c.refused) << c.length;
        EXPECT_EQ(out.frames.size(), 1u) << "the frame before it still counts";
        EXPECT_EQ(reader.TooLong(), c.refused ? c.length : 0u);
        EXPECT_EQ(reader.Held(), c.refused ? 0u : 5u);
    }
}

// A frame passed on piece by piece: the first piece's header gives the size, the pieces end it
// at that size (or past it), and a first piece without a usable header starts nothing.
TEST(RemoteFramePiecesTest, FollowsAFrameToItsEnd)
{
    Bytes bin = Binary(1, 0, 7, 1000);  // 1017 bytes
    Bytes atLimit = {0x01, 0x00, 0x00, 0x00, 1};
    Bytes beyondLimit = {0x01, 0x00, 0x00, 0x01, 1};
    struct Case {
        const char* name;
        Bytes first;
        u64 total;                    // 0: the first piece starts nothing
        std::vector<size_t> pieces;   // the first piece's length first
        std::vector<bool> following;  // after each piece
    } cases[] = {
        {"whole frame at once", bin, 1017, {1017}, {false}},
        {"three pieces", bin, 1017, {5, 1000, 12}, {true, true, false}},
        {"a piece past the end still ends it", bin, 1017, {1000, 100}, {true, false}},
        {"body at the limit", atLimit, remoteFrameMaxBody + 5u, {5}, {true}},
        {"header cut short", Bytes(bin.begin(), bin.begin() + 4), 0, {}, {}},
        {"body beyond the limit", beyondLimit, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteFramePieces pieces;
        EXPECT_EQ(pieces.Start(c.first.data(), c.first.size()), c.total != 0);
        EXPECT_EQ(pieces.Total(), c.total);
        u64 received = 0;
        for (size_t i = 0; i < c.pieces.size(); i++) {
            pieces.Piece(c.pieces[i]);
            received += c.pieces[i];
            EXPECT_EQ(pieces.Received(), received);
            EXPECT_EQ(pieces.Following(), c.following[i]) << "after piece " << i;
        }
        if (c.pieces.empty()) {
            EXPECT_FALSE(pieces.Following());
        }
    }
}

TEST(RemoteFrameTest, BinaryHeader)
{
    Bytes f = Binary(1, 0, 0xA1B2C3D4, 1000);
    RemoteBinaryFrame b;
    ASSERT_TRUE(RemoteBinaryFrameRead(f.data(), f.size(), &b));
    EXPECT_EQ(b.interfaceNumber, 1);
    EXPECT_EQ(b.message, 0);
    EXPECT_EQ(b.timestamp, 0xA1B2C3D4u);
    EXPECT_EQ(b.payloadLength, 1000u);
    EXPECT_EQ(b.payload, f.data() + 17);
    Bytes empty = Binary(2, 3, 4, 0);
    ASSERT_TRUE(RemoteBinaryFrameRead(empty.data(), empty.size(), &b));
    EXPECT_EQ(b.payloadLength, 0u);
    // Shorter than the binary header, or a length field that does not match.
    Bytes shortOne = Frame(1, "0123456789a");
    EXPECT_FALSE(RemoteBinaryFrameRead(shortOne.data(), shortOne.size(), &b));
    EXPECT_FALSE(RemoteBinaryFrameRead(f.data(), f.size() - 1, &b));
    EXPECT_FALSE(RemoteBinaryFrameRead(f.data(), 3, &b));
}

TEST(RemoteFrameTest, BinaryWriterMakesWhatTheReaderReads)
{
    Bytes want = Binary(1, 0, 0xA1B2C3D4, 1000);
    // The duration field: the reference fills it with 9s.
    Bytes payload(want.begin() + 17, want.end());
    Bytes out(want.size());
    ByteWriter w(out.data(), out.size());
    ASSERT_TRUE(RemoteBinaryFrameWrite(&w, 1, 0, 0xA1B2C3D4, 0x09090909, payload.data(), payload.size()));
    EXPECT_EQ(out, want);
    // One byte short: refused, nothing past the buffer.
    ByteWriter tooSmall(out.data(), out.size() - 1);
    EXPECT_FALSE(RemoteBinaryFrameWrite(&tooSmall, 1, 0, 0, 0, payload.data(), payload.size()));
}

TEST(RemoteFrameTest, FixedFrames)
{
    EXPECT_EQ(Bytes(remotePingAnswer, remotePingAnswer + 5), Bytes({0, 0, 0, 0, 3}));
    Bytes text = Frame(0, std::string("TimerOnTimeout\0\0", 16));
    EXPECT_EQ(Bytes(remoteTimerOnTimeoutText, remoteTimerOnTimeoutText + 21), text);
    byte frame[128];
    size_t n = RemoteControlFrame("hublioDllConnected", frame, sizeof(frame));
    EXPECT_EQ(Bytes(frame, frame + n), Frame(0, R"({"inf":"StaticVirtualChannel","mt":"hublioDllConnected"})"));
    EXPECT_EQ(RemoteControlFrame("hublioDllConnected", frame, 40), 0u) << "a frame that does not fit is refused";
}

TEST(RemoteEnvelopeTest, ReadsInterfaceOperationAndIds)
{
    struct Case {
        const char* text;
        bool decodes;
        RemoteInterface iface;
        const char* mt;
        int id;
        bool idPresent;
        int callId;
        bool callIdPresent;
    } cases[] = {
        {R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":7,"mediaType":1})", true, RemoteInterface::IMedia, "CreateMedia", 1, true, 7, true},
        {R"({"mt":"UserOptions","pbx":true})", true, RemoteInterface::None, "UserOptions", 0, false, 0, false},
        {R"({"inf":"IFoo","mt":"x"})", true, RemoteInterface::Unknown, "x", 0, false, 0, false},
        {R"({"inf":"StaticVirtualChannel","mt":"TimerOnTimeout"})", true, RemoteInterface::StaticVirtualChannel, "TimerOnTimeout", 0, false, 0, false},
        {R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":-3})", true, RemoteInterface::ISignalingRemote, "DeleteCall", 0, false, -3, true},
        {R"(["inf","IMedia"])", false},
        {R"({"inf":"IMedia",)", false},
        {"TimerOnTimeout", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        auto json = std::make_unique<json_io>(text.data());
        RemoteEnvelope e;
        ASSERT_EQ(RemoteEnvelopeRead(json.get(), &e), c.decodes);
        if (!c.decodes) continue;
        EXPECT_EQ(e.iface, c.iface);
        EXPECT_STREQ(e.mt, c.mt);
        EXPECT_EQ(e.idPresent, c.idPresent);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.callIdPresent, c.callIdPresent);
        EXPECT_EQ(e.callId, c.callId);
    }
}

}  // namespace
