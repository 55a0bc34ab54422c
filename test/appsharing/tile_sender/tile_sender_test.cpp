// The tile sender between a sharer's screen buffer, fed by the real picture encoder, and a viewer
// that rebuilds the picture from the messages: the session handshake, changed tiles only, resends
// until delivery, the byte budget, resizing and the low-quality picture. Timers run on a fake
// clock.
#include "appsharing/tile_sender/tile_sender.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appsharing/picture_encoder.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/tile_sender/screen_sink_impl.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/session_messages.h"
#include "sdk/common/loop/iomux.h"
#include "test/appsharing/screen_relay.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

constexpr u8 session = 5;

// The capture side: pictures encoded against the previous one into the sharer's screen buffer.
class Capture : public UPictureEncoder {
public:
    explicit Capture(IScreenBuffer* buffer) : buffer(buffer)
    {
        params.maxNumUpdates = 10;
        params.maxUpdateSum = 1 << 20;
    }
    void PictureSize(u32 width, u32 height) override { buffer->UpdateAppResolution(width, height); }
    void PictureUpdate(ImageUpdate* u) override { buffer->AddImageUpdate(u); }
    void Take(const TestPicture& p)
    {
        PicturePixels now, before;
        now.pixels = p.pixels.data();
        now.stride = now.width = p.width;
        now.height = p.height;
        before.pixels = last.data();
        before.stride = before.width = lastWidth;
        before.height = lastHeight;
        EncodePicture(nullptr, now, last.empty() ? nullptr : &before, records, last.empty(), params, this);
        last = p.pixels;
        lastWidth = p.width;
        lastHeight = p.height;
    }

    IScreenBuffer* buffer;
    PictureEncoderParams params;
    std::vector<ImageBufferAppBlock> records;
    std::vector<u32> last;
    u32 lastWidth = 0, lastHeight = 0;
};

struct Sent {
    std::vector<byte> bytes;
    u32 tag;
};

// The channel and the viewer behind it: every message is kept; pictures and sizes go into the
// viewer's screen buffer.
class Viewer : public UScreenSink {
public:
    Viewer() : buffer(IScreenBuffer::Create(nullptr)) {}
    void SctpSend(const byte* data, size_t len, u32 tag) override
    {
        sent.push_back({std::vector<byte>(data, data + len), tag});
        CreateSessionMessage create;
        UpdateSessionMessage update;
        ImageUpdateMessage tile;
        if (Decode(data, len, &create)) {
            width = create.width;
            height = create.height;
            description = create.description;
            buffer->UpdateAppResolution(width, height);
        } else if (Decode(data, len, &update) && update.type == UPDATE_SESSION) {
            width = update.width;
            height = update.height;
            buffer->UpdateAppResolution(width, height);
        } else if (Decode(data, len, &tile)) {
            buffer->AddImageUpdate(ImageUpdateFromMessage(tile));
        }
    }
    // The messages of one type sent since the last call.
    std::vector<Sent> Take(u8 type)
    {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.bytes[0] == type) out.push_back(s);
        sent.clear();
        return out;
    }
    TestPicture Render() const
    {
        TestPicture p(width, height, 0);
        RenderScreenBuffer(nullptr, buffer.get(), p.pixels.data(), width, height);
        return p;
    }

    std::unique_ptr<IScreenBuffer> buffer;
    std::vector<Sent> sent;
    u32 width = 0, height = 0;
    SessionDescription description;
};

std::vector<byte> Answer(u8 type, u16 width = 0, u16 height = 0)
{
    if (type == UPDATE_SESSION_ACK) return Encode(UpdateSessionMessage{type, AnswerByte(session), width, height});
    return Encode(SessionMessage{type, AnswerByte(session)});
}

TestPicture Desktop(u32 w, u32 h)
{
    TestPicture p(w, h, 0xff2d5f8a);
    PaintText(p, 40, 40, w / 2, h / 2, 1);
    PaintText(p, w / 2 + 50, 60, w / 2 - 80, h - 120, 2);
    return p;
}

class TileSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
        sharer.reset(IScreenBuffer::Create(nullptr));
        capture = std::make_unique<Capture>(sharer.get());
    }
    void TearDown() override
    {
        if (sink) {
            sharer->UnregisterScreenSink(sink.get());
            sink->Stop();
        }
        sink.reset();
        sharer.reset();
        delete mux;
    }
    void MakeSink(unsigned bitrate, bool withBuffer = true)
    {
        sink.reset(CreateTileSender(mux, &viewer, withBuffer ? sharer.get() : nullptr, session, bitrate, 200, "Editor",
                                    "notes.txt", "Alice", nullptr));
        if (withBuffer) sharer->RegisterScreenSink(sink.get());
    }
    // Advances the clock and fires what became due, as a loop pass does.
    void Pass(u64 ms)
    {
        clock.Advance(ms);
        mux->RefreshClock();
        mux->FireTimers();
    }
    void Receive(const std::vector<byte>& m) { sink->Recv(m.data(), m.size()); }
    void Deliver(const std::vector<Sent>& sent)
    {
        for (const Sent& s : sent) sink->SctpRecvAck(s.tag);
    }
    // The blocks (column, row) of tile messages.
    static std::vector<std::pair<int, int>> Blocks(const std::vector<Sent>& tiles)
    {
        std::vector<std::pair<int, int>> blocks;
        for (const Sent& s : tiles) blocks.push_back({s.bytes[2], s.bytes[3]});
        return blocks;
    }

    FakeClock clock;
    IoMux* mux = nullptr;
    std::unique_ptr<IScreenBuffer> sharer;
    std::unique_ptr<Capture> capture;
    Viewer viewer;
    std::unique_ptr<IScreenSink> sink;
};

// The session is announced until acknowledged; then the viewer's picture equals the shared one,
// delivered tiles are not sent again, and a change sends only the tiles of the blocks it touches.
TEST_F(TileSenderTest, ViewerRebuildsThePictureAndAChangeSendsOnlyItsTiles)
{
    MakeSink(100000);
    TestPicture p = Desktop(640, 384);
    capture->Take(p);
    std::vector<Sent> create = viewer.Take(CREATE_SESSION);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].tag, DefaultSendTag(CREATE_SESSION, session, 0));
    EXPECT_EQ(viewer.description, (SessionDescription{"Editor", "notes.txt", "Alice"}));
    Pass(100);
    create = viewer.Take(CREATE_SESSION);
    ASSERT_EQ(create.size(), 1u) << "repeated every 100 ms until acknowledged";
    EXPECT_EQ(create[0].tag, DefaultSendTag(CREATE_SESSION, session, 1));
    EXPECT_TRUE(viewer.Take(IMAGE_UPDATE).empty()) << "no tile before the acknowledgement";

    Receive(Answer(CREATE_SESSION_ACK));
    Pass(25);
    std::vector<Sent> tiles = viewer.Take(IMAGE_UPDATE);
    EXPECT_EQ(tiles.size(), 15u) << "5 x 3 blocks";
    EXPECT_TRUE(SameColours(viewer.Render(), p));
    Deliver(tiles);
    Pass(25);
    Pass(100);
    EXPECT_TRUE(viewer.Take(IMAGE_UPDATE).empty()) << "delivered tiles are not sent again";

    // 200..330 x 150..160: columns 1 and 2 of row 1.
    PaintText(p, 200, 150, 131, 11, 5);
    capture->Take(p);
    Pass(25);
    tiles = viewer.Take(IMAGE_UPDATE);
    EXPECT_EQ(Blocks(tiles), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_TRUE(SameColours(viewer.Render(), p));
}

// A tile is sent again on every tick until the transport reports the send it last made
// delivered; acknowledgements of other messages, of sequences beyond 1023 or of an earlier send
// of the tile change nothing.
TEST_F(TileSenderTest, TilesAreResentUntilTheirLastSendIsDelivered)
{
    MakeSink(100000);
    TestPicture p(256, 128, 0xff102030);
    capture->Take(p);
    Receive(Answer(CREATE_SESSION_ACK));
    viewer.Take(CREATE_SESSION);
    Pass(25);
    std::vector<Sent> first = viewer.Take(IMAGE_UPDATE);
    ASSERT_EQ(Blocks(first), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(first[0].bytes.size(), 15u) << "a solid colour tile";
    Pass(25);
    std::vector<Sent> second = viewer.Take(IMAGE_UPDATE);
    ASSERT_EQ(Blocks(second), Blocks(first));
    EXPECT_NE(second[0].tag, first[0].tag) << "each send takes the next sequence";

    u32 current = second[0].tag;
    for (u32 ignored : {first[0].tag, (current & 0xFFFF0000u) | 1024u, (u32)CREATE_SESSION << 24 | (current & 0xFFFFu)}) {
        sink->SctpRecvAck(ignored);
    }
    sink->SctpRecvAck(second[1].tag);
    Pass(25);
    EXPECT_EQ(Blocks(viewer.Take(IMAGE_UPDATE)), (std::vector<std::pair<int, int>>{{0, 0}}));
}

// A block that changes twice before its tile was delivered sends only the newest version.
TEST_F(TileSenderTest, ANewVersionReplacesUndeliveredTiles)
{
    MakeSink(100000);
    TestPicture p(128, 128, 0xff102030);
    capture->Take(p);
    Receive(Answer(CREATE_SESSION_ACK));
    Pass(25);
    viewer.Take(IMAGE_UPDATE);
    for (u32 colour : {0xff405060u, 0xff708090u}) {
        ImageUpdate* u = ImageUpdateCopy(sharer->GetImageUpdate(0, 0));
        u->version++;
        u->data[1] = (byte)colour;
        sharer->AddImageUpdate(u);
    }
    Pass(25);
    std::vector<Sent> tiles = viewer.Take(IMAGE_UPDATE);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].bytes[4], sharer->GetImageUpdate(0, 0)->version);
}

// The budget is the bitrate in bytes per second over the 40 ticks of the window: the tile that
// crosses it is still sent, then nothing until the window has room, and the next tick goes on
// from the block after it.
TEST_F(TileSenderTest, TheByteBudgetPacesTheTiles)
{
    MakeSink(500);
    EXPECT_EQ(static_cast<ScreenSink*>(sink.get())->Budget(), 62500u);
    sharer->UnregisterScreenSink(sink.get());
    MakeSink(1);  // 125 bytes: 9 solid colour tiles of 15 bytes cross it
    capture->Take(TestPicture(1280, 256, 0xff102030));  // 10 x 2 solid blocks
    Receive(Answer(CREATE_SESSION_ACK));
    Pass(25);
    std::vector<Sent> tiles = viewer.Take(IMAGE_UPDATE);
    ASSERT_EQ(tiles.size(), 9u);
    EXPECT_EQ(Blocks(tiles).back(), (std::pair<int, int>{8, 0}));
    // The window's sum also holds the tick that is about to be reused: 40 ticks without sending.
    for (int tick = 0; tick < 40; tick++) {
        Pass(25);
        ASSERT_TRUE(viewer.Take(IMAGE_UPDATE).empty()) << "tick " << tick << ": the window is over the budget";
    }
    Pass(25);
    tiles = viewer.Take(IMAGE_UPDATE);
    ASSERT_EQ(tiles.size(), 9u) << "the window's oldest tick has passed";
    EXPECT_EQ(Blocks(tiles).front(), (std::pair<int, int>{9, 0})) << "from the block after the last one sent";
}

// A new size drops pending tiles and repeats UPDATE_SESSION until an acknowledgement of that
// size; only then do tiles flow again.
TEST_F(TileSenderTest, AResizeIsRepeatedUntilAcknowledgedWithItsSize)
{
    MakeSink(100000);
    capture->Take(TestPicture(256, 128, 0xff102030));
    Receive(Answer(CREATE_SESSION_ACK));
    capture->Take(TestPicture(384, 128, 0xff102030));
    viewer.Take(IMAGE_UPDATE);
    std::vector<Sent> updates = viewer.Take(UPDATE_SESSION);
    Pass(25);
    EXPECT_TRUE(viewer.Take(IMAGE_UPDATE).empty());
    Receive(Answer(UPDATE_SESSION_ACK, 256, 128));
    Pass(100);
    std::vector<Sent> again = viewer.Take(UPDATE_SESSION);
    ASSERT_EQ(again.size(), 1u) << "an acknowledgement of another size does not end the repetition";
    EXPECT_EQ(viewer.width, 384u);
    Receive(Answer(UPDATE_SESSION_ACK, 384, 128));
    Pass(25);
    EXPECT_EQ(viewer.Take(IMAGE_UPDATE).size(), 3u);
}

// A sink without a screen buffer counts as created: a size goes out as UPDATE_SESSION.
TEST_F(TileSenderTest, ASinkWithoutScreenBufferNeverAnnouncesASession)
{
    MakeSink(500, false);
    sink->UpdateAppResolution(640, 480);
    EXPECT_TRUE(viewer.Take(CREATE_SESSION).empty());
    EXPECT_EQ(viewer.width, 640u);
}

// The low-quality picture is announced and sent on request; unrequested, after 21
// announcements 100 ms apart.
TEST_F(TileSenderTest, TheLowQualityPictureGoesOutOnRequestOrAfterTheAnnouncements)
{
    for (bool request : {true, false}) {
        SCOPED_TRACE(request ? "requested" : "unrequested");
        TearDown();
        SetUp();
        MakeSink(100000);
        capture->Take(TestPicture(256, 128, 0xff102030));
        Receive(Answer(CREATE_SESSION_ACK));
        auto* picture = new LowQualityImage;
        picture->kind = 1;
        picture->size = 3;
        picture->data = (byte*)malloc(3);
        memcpy(picture->data, "abc", 3);
        sharer->Set(picture);
        int announcements = 0, pictures = 0;
        for (int tick = 0; tick < 25 && !pictures; tick++) {
            for (const Sent& s : viewer.sent) {
                announcements += s.bytes[0] == LOW_QUALITY_PICTURE_AVAILABLE;
                if (s.bytes[0] == LOW_QUALITY_PICTURE) {
                    pictures++;
                    EXPECT_EQ(s.bytes, (std::vector<byte>{LOW_QUALITY_PICTURE, session, 1, 'a', 'b', 'c'}));
                }
                EXPECT_NE(s.bytes[0], IMAGE_UPDATE) << "pending tiles were dropped";
            }
            viewer.sent.clear();
            if (request && tick == 0) Receive(Answer(PICTURE_REQUEST));
            else Pass(100);
        }
        EXPECT_EQ(pictures, 1);
        EXPECT_EQ(announcements, request ? 1 : 21);
    }
}

}  // namespace
