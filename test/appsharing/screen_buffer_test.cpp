#include "appsharing/screen_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/common/loop/iomux.h"

namespace {

// Records what the buffer tells it, one text per call.
class RecordingSink : public IScreenSink {
public:
    void ImageVersionAdded(u32 column, u32 row, u32 version) override { Note("version", column, row, version); }
    void LowQualityImageAdded() override { calls.push_back("lowquality"); }
    void ImageUpdateAdded(u32 column, u32 row, u32 update) override { Note("update", column, row, update); }
    void UpdateAppResolution(u32 width, u32 height) override { Note("size", width, height, 0); }

    void Note(const char* what, u32 a, u32 b, u32 c)
    {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    std::vector<std::string> calls;
};

ImageUpdate* Update(u32 column, u32 row, u32 version, u32 update, i32 x = 0, i32 y = 0, i32 w = 128, i32 h = 128)
{
    ImageUpdate* u = new ImageUpdate;
    u->column = column;
    u->row = row;
    u->version = version;
    u->update = update;
    u->x = x;
    u->y = y;
    u->width = w;
    u->height = h;
    u->coder = IMAGE_CODER_SOLID;
    u->data = (byte*)malloc(4);
    u->data[0] = 0xff;
    u->data[1] = (byte)version;
    u->data[2] = (byte)update;
    u->data[3] = 0;
    u->size = 4;
    return u;
}

class ScreenBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buffer = IScreenBuffer::Create(this);
        buffer->RegisterScreenSink(&sink);
        buffer->UpdateAppResolution(1280, 720);
        sink.calls.clear();
    }
    void TearDown() override { delete buffer; }

    IScreenBuffer* buffer = nullptr;
    RecordingSink sink;
};

TEST_F(ScreenBufferTest, FirstUpdateOfABlockIsAnnouncedAsVersion)
{
    buffer->AddImageUpdate(Update(3, 2, 0, 0));
    EXPECT_EQ(sink.calls, std::vector<std::string>({"version 3 2 0"}));
    ASSERT_NE(buffer->GetImageUpdate(3, 2), nullptr);
    EXPECT_EQ(buffer->GetImageUpdate(3, 2), buffer->GetImageUpdateVersion(3, 2, 0));
    EXPECT_EQ(buffer->GetImageUpdate(2, 3), nullptr);
}

TEST_F(ScreenBufferTest, PartialUpdatesAreStoredAndARepeatIsDropped)
{
    buffer->AddImageUpdate(Update(0, 0, 0, 0));
    for (u32 k = 1; k <= 3; k++) buffer->AddImageUpdate(Update(0, 0, 0, k, 1, 1, 5, 5));
    buffer->AddImageUpdate(Update(0, 0, 0, 3, 1, 1, 5, 5));  // the same rectangle again
    buffer->AddImageUpdate(Update(0, 0, 0, 3, 2, 2, 5, 5));  // the same number, another rectangle
    buffer->AddImageUpdate(Update(0, 0, 0, 2, 1, 1, 5, 5));  // older than the last
    EXPECT_EQ(sink.calls, std::vector<std::string>({"version 0 0 0", "update 0 0 1", "update 0 0 2", "update 0 0 3"}));
    ImageUpdate* third = buffer->GetImageUpdateVersion(0, 0, 3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->x, 1);
    EXPECT_EQ(buffer->GetImageUpdateVersion(0, 0, 4), nullptr);
}

TEST_F(ScreenBufferTest, ANewVersionDropsTheUpdatesOfTheOldOne)
{
    buffer->AddImageUpdate(Update(1, 1, 0, 0));
    buffer->AddImageUpdate(Update(1, 1, 0, 1, 0, 0, 2, 2));
    buffer->AddImageUpdate(Update(1, 1, 1, 0));
    EXPECT_EQ(buffer->GetImageUpdate(1, 1)->version, 1u);
    EXPECT_EQ(buffer->GetImageUpdateVersion(1, 1, 1), nullptr);
}

// Versions are bytes: 0 after 255 is the newer one and replaces the block's updates.
TEST_F(ScreenBufferTest, VersionWrapsFrom255To0)
{
    buffer->AddImageUpdate(Update(1, 1, 255, 0));
    buffer->AddImageUpdate(Update(1, 1, 255, 1, 0, 0, 2, 2));
    buffer->AddImageUpdate(Update(1, 1, 0, 0));
    ImageUpdate* first = buffer->GetImageUpdate(1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->version, 0u);
    EXPECT_EQ(buffer->GetImageUpdateVersion(1, 1, 1), nullptr);
}

// A sender that starts again numbers from 0: the block's stored updates are replaced, not
// kept in front of the new version.
TEST_F(ScreenBufferTest, AnEarlierVersionReplacesTheBlockToo)
{
    buffer->AddImageUpdate(Update(1, 1, 5, 0));
    buffer->AddImageUpdate(Update(1, 1, 5, 1, 0, 0, 2, 2));
    buffer->AddImageUpdate(Update(1, 1, 0, 0));
    EXPECT_EQ(buffer->GetImageUpdate(1, 1)->version, 0u);
    EXPECT_EQ(buffer->GetImageUpdateVersion(1, 1, 1), nullptr);
    EXPECT_EQ(sink.calls.back(), "version 1 1 0");
}

TEST_F(ScreenBufferTest, LateSinkHearsSizeThenEveryBlockInColumnOrder)
{
    buffer->AddImageUpdate(Update(2, 0, 0, 0));
    buffer->AddImageUpdate(Update(2, 0, 0, 1, 0, 0, 1, 1));
    buffer->AddImageUpdate(Update(2, 0, 0, 2, 0, 0, 2, 1));
    buffer->AddImageUpdate(Update(0, 4, 5, 0));
    buffer->AddImageUpdate(Update(0, 1, 0, 0));
    RecordingSink late;
    buffer->RegisterScreenSink(&late);
    EXPECT_EQ(late.calls, std::vector<std::string>({"size 1280 720 0", "version 0 1 0", "version 0 4 5", "version 2 0 0",
                                                    "update 2 0 1", "update 2 0 2"}));
    buffer->UnregisterScreenSink(&late);
}

TEST_F(ScreenBufferTest, SameResolutionStillClearsAndIsPassedOn)
{
    buffer->AddImageUpdate(Update(0, 0, 0, 0));
    buffer->UpdateAppResolution(1280, 720);
    EXPECT_EQ(sink.calls.back(), "size 1280 720 0");
    EXPECT_EQ(buffer->GetImageUpdate(0, 0), nullptr);
}

TEST_F(ScreenBufferTest, ClearKeepsNumbering)
{
    buffer->AddImageUpdate(Update(0, 0, 4, 0));
    buffer->AddImageUpdate(Update(0, 0, 4, 1, 0, 0, 3, 3));
    buffer->Clear();
    EXPECT_EQ(buffer->GetImageUpdate(0, 0), nullptr);
    buffer->AddImageUpdate(Update(0, 0, 4, 0));  // older than the last update number: not stored
    EXPECT_EQ(buffer->GetImageUpdate(0, 0), nullptr);
    buffer->AddImageUpdate(Update(0, 0, 4, 2, 0, 0, 3, 3));
    EXPECT_NE(buffer->GetImageUpdateVersion(0, 0, 2), nullptr);
}

// Malformed updates (from a peer) are refused before they reach any block or sink.
TEST_F(ScreenBufferTest, MalformedUpdatesAreRefused)
{
    struct Case {
        const char* name;
        void (*spoil)(ImageUpdate*);
    } cases[] = {
        {"column beyond the grid", [](ImageUpdate* u) { u->column = 30; }},
        {"row beyond the picture", [](ImageUpdate* u) { u->row = 5; }},
        {"negative x", [](ImageUpdate* u) { u->x = -1; }},
        {"empty rectangle", [](ImageUpdate* u) { u->width = 0; }},
        {"wider than its block", [](ImageUpdate* u) { u->x = 1; }},
        {"taller than the last row's block", [](ImageUpdate* u) { u->row = 4; u->height = 209; }},
        {"huge size overflowing", [](ImageUpdate* u) { u->x = 0x7fffffff; }},
        {"version beyond a byte", [](ImageUpdate* u) { u->version = 256; }},
        {"unknown coder", [](ImageUpdate* u) { u->coder = 3; }},
        {"solid colour of 3 bytes", [](ImageUpdate* u) { u->size = 3; }},
    };
    for (const Case& c : cases) {
        ImageUpdate* u = Update(9, 0, 0, 0);
        c.spoil(u);
        buffer->AddImageUpdate(u);
        EXPECT_TRUE(sink.calls.empty()) << c.name;
        sink.calls.clear();
    }
    // The last row of 720 is 208 high: a full one is fine.
    buffer->AddImageUpdate(Update(9, 4, 0, 0, 0, 0, 128, 208));
    EXPECT_EQ(sink.calls.size(), 1u);
}

TEST_F(ScreenBufferTest, LowQualityPictureReplacesAndIsAnnounced)
{
    LowQualityImage* a = new LowQualityImage;
    a->kind = 1;
    buffer->Set(a);
    LowQualityImage* b = new LowQualityImage;
    buffer->Set(b);
    EXPECT_EQ(buffer->GetLowQualityImage(), b);
    EXPECT_EQ(sink.calls, std::vector<std::string>({"lowquality", "lowquality"}));
}

}  // namespace
