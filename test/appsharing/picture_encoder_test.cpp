// Differencing, narrowing and numbering of captured pictures, and their way through a sending
// and a receiving screen buffer.
#include "appsharing/picture_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test/appsharing/screen_relay.h"

namespace {

// Hands the encoder's output to a sending screen buffer, as the image buffer's events do.
class Sender : public UPictureEncoder {
public:
    Sender() : buffer(IScreenBuffer::Create(this)), receiver(IScreenBuffer::Create(this)), relay(buffer.get(), receiver.get())
    {
        buffer->RegisterScreenSink(&relay);
        params.maxNumUpdates = 10;
        params.maxUpdateSum = 1 << 20;
    }
    ~Sender() override { buffer->UnregisterScreenSink(&relay); }

    void PictureSize(u32 width, u32 height) override
    {
        sizes++;
        buffer->UpdateAppResolution(width, height);
    }
    void PictureUpdate(ImageUpdate* u) override
    {
        updates.push_back({u->column, u->row, u->x, u->y, u->width, u->height, u->version, u->update, u->coder});
        buffer->AddImageUpdate(u);
    }

    // Encodes p against the previous picture, which p then becomes.
    void Encode(const TestPicture& p)
    {
        updates.clear();
        PicturePixels now;
        now.pixels = p.pixels.data();
        now.stride = p.width;
        now.width = p.width;
        now.height = p.height;
        PicturePixels before;
        before.pixels = previous.data();
        before.stride = before.width = previousWidth;
        before.height = previousHeight;
        EncodePicture(nullptr, now, previous.empty() ? nullptr : &before, records, first, params, this);
        first = false;
        previous = p.pixels;
        previousWidth = p.width;
        previousHeight = p.height;
    }

    struct Seen {
        u32 column, row;
        i32 x, y, width, height;
        u32 version, update, coder;
    };
    std::unique_ptr<IScreenBuffer> buffer;
    std::unique_ptr<IScreenBuffer> receiver;
    ScreenRelay relay;
    std::vector<u32> previous;
    u32 previousWidth = 0;
    u32 previousHeight = 0;
    std::vector<ImageBufferAppBlock> records;
    PictureEncoderParams params;
    bool first = true;
    int sizes = 0;
    std::vector<Seen> updates;
};

TestPicture Desktop(u32 w, u32 h)
{
    TestPicture p(w, h, 0xff2d5f8a);
    PaintText(p, 40, 40, w / 2, h / 2, 1);
    PaintText(p, w / 2 + 50, 60, w / 2 - 80, h - 120, 2);
    return p;
}

TEST(PictureEncoderTest, FirstPictureSendsEveryBlockOfTheGridWhole)
{
    Sender s;
    s.Encode(Desktop(1280, 720));
    EXPECT_EQ(s.sizes, 1);
    ASSERT_EQ(s.updates.size(), 50u) << "10 x 5 blocks";
    for (const Sender::Seen& u : s.updates) {
        EXPECT_EQ(u.version, 0u);
        EXPECT_EQ(u.update, 0u);
        EXPECT_EQ(u.x, 0);
        EXPECT_EQ(u.y, 0);
    }
    EXPECT_EQ(s.updates.back().width, 128);
    EXPECT_EQ(s.updates.back().height, 208) << "the last row takes 720 mod 128";
}

TEST(PictureEncoderTest, ReceiverRebuildsThePictureExactly)
{
    Sender s;
    TestPicture p = Desktop(1000, 600);  // last column 232 wide, last row 216 high
    s.Encode(p);
    EXPECT_TRUE(SameColours(s.relay.Render(), p));
    EXPECT_EQ(s.relay.rendered, (int)s.updates.size());
}

TEST(PictureEncoderTest, UnchangedPictureSendsNothing)
{
    Sender s;
    TestPicture p = Desktop(640, 480);
    s.Encode(p);
    s.Encode(p);
    EXPECT_TRUE(s.updates.empty());
    EXPECT_EQ(s.sizes, 1);
}

TEST(PictureEncoderTest, OnePixelBecomesOneUpdateOfOnePixel)
{
    Sender s;
    TestPicture p = Desktop(640, 480);
    s.Encode(p);
    p.At(300, 200) ^= 0x00ffffff;
    s.Encode(p);
    ASSERT_EQ(s.updates.size(), 1u);
    const Sender::Seen& u = s.updates[0];
    EXPECT_EQ(u.column, 2u);
    EXPECT_EQ(u.row, 1u);
    EXPECT_EQ(u.x, 300 - 256);
    EXPECT_EQ(u.y, 200 - 128);
    EXPECT_EQ(u.width, 1);
    EXPECT_EQ(u.height, 1);
    EXPECT_EQ(u.version, 0u);
    EXPECT_EQ(u.update, 1u);
    EXPECT_EQ(u.coder, IMAGE_CODER_SOLID);
    EXPECT_TRUE(SameColours(s.relay.Render(), p));
}

// A moving region re-encodes only the blocks it touches, and the receiver follows it.
TEST(PictureEncoderTest, RegionChangeReencodesOnlyTheBlocksItTouches)
{
    Sender s;
    TestPicture p = Desktop(1280, 720);
    s.Encode(p);
    // 200..330 x 150..160: columns 1 and 2 of row 1.
    PaintText(p, 200, 150, 131, 11, 5);
    s.Encode(p);
    ASSERT_EQ(s.updates.size(), 2u);
    EXPECT_EQ(s.updates[0].column, 1u);
    EXPECT_EQ(s.updates[1].column, 2u);
    for (const Sender::Seen& u : s.updates) {
        EXPECT_EQ(u.row, 1u);
        EXPECT_EQ(u.update, 1u);
        EXPECT_LE(u.height, 11);
    }
    EXPECT_TRUE(SameColours(s.relay.Render(), p));
}

TEST(PictureEncoderTest, UpdateCounterLimitStartsANewVersion)
{
    Sender s;
    s.params.maxNumUpdates = 3;
    s.params.maxUpdateSum = 1 << 20;
    TestPicture p = Desktop(640, 480);
    s.Encode(p);
    std::vector<std::pair<u32, u32>> numbers;
    for (int i = 0; i < 4; i++) {
        p.At(130 + i, 130) ^= 0x00ffffff;
        s.Encode(p);
        ASSERT_EQ(s.updates.size(), 1u);
        numbers.push_back({s.updates[0].version, s.updates[0].update});
    }
    EXPECT_EQ(numbers, (std::vector<std::pair<u32, u32>>{{0, 1}, {0, 2}, {1, 0}, {1, 1}}));
    EXPECT_EQ(s.updates[0].width, 1);
    EXPECT_TRUE(SameColours(s.relay.Render(), p));
}

TEST(PictureEncoderTest, SingleUpdateLimitSendsEveryChangeWhole)
{
    Sender s;
    s.params.maxNumUpdates = 1;
    TestPicture p = Desktop(640, 480);
    s.Encode(p);
    for (u32 i = 0; i < 3; i++) {
        p.At(140, 140 + i) ^= 0x00ffffff;
        s.Encode(p);
        ASSERT_EQ(s.updates.size(), 1u);
        EXPECT_EQ(s.updates[0].version, i + 1);
        EXPECT_EQ(s.updates[0].update, 0u);
        EXPECT_EQ(s.updates[0].width, 128);
    }
}

TEST(PictureEncoderTest, PartialBytesBeyondTheSumStartANewVersion)
{
    Sender s;
    s.params.maxNumUpdates = 100;
    s.params.maxUpdateSum = 0;  // any partial update's bytes exceed it
    TestPicture p = Desktop(640, 480);
    s.Encode(p);
    p.At(150, 150) ^= 0x00ffffff;
    s.Encode(p);
    p.At(151, 150) ^= 0x00ffffff;
    s.Encode(p);
    ASSERT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(s.updates[0].version, 1u);
    EXPECT_EQ(s.updates[0].update, 0u);
}

TEST(PictureEncoderTest, NewSizeResetsTheGrid)
{
    Sender s;
    s.Encode(Desktop(640, 480));
    TestPicture bigger = Desktop(800, 600);
    s.Encode(bigger);
    EXPECT_EQ(s.sizes, 2);
    EXPECT_EQ(s.updates.size(), 6u * 4u);
    for (const Sender::Seen& u : s.updates) EXPECT_EQ(u.update, 0u);
    EXPECT_TRUE(SameColours(s.relay.Render(), bigger));
}

}  // namespace
