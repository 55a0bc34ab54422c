// The event ring: items across the wrap, texts, the committed end, a full ring.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio/headset/headset_event_ring.h"

namespace {

TEST(HeadsetEventRing, ItemsSplitAcrossTheWrapReadBackWhole)
{
    auto ring = std::make_unique<HeadsetEventRing>();
    // Move both cursors close to the end, so that the next event wraps inside its integers.
    for (u32 offset = HeadsetEventRing::size - 13; offset < HeadsetEventRing::size; offset++) {
        SCOPED_TRACE(offset);
        ring = std::make_unique<HeadsetEventRing>();
        std::string filler(offset - 1, 'x');
        ring->Begin();
        ring->PutText(filler.c_str());
        ASSERT_TRUE(ring->Commit());
        u32 end = ring->CommittedEnd();
        char scratch[8];
        ASSERT_TRUE(ring->GetText(end, scratch, sizeof(scratch)));
        EXPECT_STREQ(scratch, "xxxxxxx") << "cut to the field";
        ring->Begin();
        ring->Put8(2);
        ring->Put16(0xA1B2);
        ring->Put32(0xC3D4E5F6);
        ring->PutText("Jabra");
        ring->Put64(0x1122334455667788ull);
        ASSERT_TRUE(ring->Commit());
        end = ring->CommittedEnd();
        u8 a;
        u16 b;
        u32 c;
        char text[16];
        u64 d;
        ASSERT_TRUE(ring->Get8(end, &a) && ring->Get16(end, &b) && ring->Get32(end, &c) &&
                    ring->GetText(end, text, sizeof(text)) && ring->Get64(end, &d));
        EXPECT_EQ(a, 2);
        EXPECT_EQ(b, 0xA1B2);
        EXPECT_EQ(c, 0xC3D4E5F6u);
        EXPECT_STREQ(text, "Jabra");
        EXPECT_EQ(d, 0x1122334455667788ull);
        EXPECT_FALSE(ring->Pending(end));
    }
}

TEST(HeadsetEventRing, AnEventThatDoesNotFitIsDroppedWholeAndCounted)
{
    auto ring = std::make_unique<HeadsetEventRing>();
    std::string big(10000, 'a');
    ring->Begin();
    ring->PutText(big.c_str());
    ASSERT_TRUE(ring->Commit());
    ring->Begin();
    ring->Put8(5);
    ring->PutText(big.c_str());  // does not fit behind the first
    ring->Put8(6);
    EXPECT_FALSE(ring->Commit());
    EXPECT_EQ(ring->Dropped(), 1u);
    ring->Begin();
    ring->Put8(7);
    ASSERT_TRUE(ring->Commit());
    u32 end = ring->CommittedEnd();
    std::string text(10001, '\0');
    ASSERT_TRUE(ring->GetText(end, text.data(), text.size()));
    EXPECT_EQ(strlen(text.c_str()), 10000u);
    u8 kind = 0;
    ASSERT_TRUE(ring->Get8(end, &kind));
    EXPECT_EQ(kind, 7) << "nothing of the dropped event is left";
    EXPECT_FALSE(ring->Pending(end));
}

TEST(HeadsetEventRing, TheReaderStopsAtTheEndItTook)
{
    auto ring = std::make_unique<HeadsetEventRing>();
    ring->Begin();
    ring->Put16(0x1234);
    ring->PutText("abc");
    ASSERT_TRUE(ring->Commit());
    u32 end = ring->CommittedEnd();
    ring->Begin();
    ring->Put8(9);  // not committed: not there for the reader
    u16 v16 = 0;
    ASSERT_TRUE(ring->Get16(end, &v16));
    EXPECT_EQ(v16, 0x1234);
    u64 v = 0;
    EXPECT_FALSE(ring->Get64(end, &v)) << "an item beyond the end";
    EXPECT_FALSE(ring->Pending(end));
    u8 k;
    EXPECT_FALSE(ring->Get8(end, &k));
    ASSERT_TRUE(ring->Commit());
    end = ring->CommittedEnd();
    ASSERT_TRUE(ring->Get8(end, &k));
    EXPECT_EQ(k, 9);
}

}  // namespace
