#include "video/video_transcoder.h"

#include <memory>

#include "media_io/video_format.h"
#include "test/video/coder_fixture.h"

namespace {

struct TranscoderUser : UMediaTranscoder {
    void TranscodeResult(IMediaTranscoder* t, const void* data, int len, u32 timestamp, u32, i16 seqDiff, int width,
                         int, int, u32 flags) override
    {
        results.push_back({t, len, timestamp, seqDiff, width, flags});
    }
    void TranscoderCloseResult(IMediaTranscoder* t) override { closed.push_back(t); }
    struct Result {
        IMediaTranscoder* t;
        int len;
        u32 timestamp;
        i16 seqDiff;
        int width;
        u32 flags;
    };
    std::vector<Result> results;
    std::vector<IMediaTranscoder*> closed;
};

class VideoTranscoderTest : public CoderTest {
protected:
    VideoTranscoder* Make(int from, int to)
    {
        all.emplace_back(static_cast<VideoTranscoder*>(IMediaTranscoder::Create(mux, &user, &instanceLog, from, to)));
        return all.back().get();
    }
    void Frame(VideoTranscoder* t, u32 ts) { t->Transcode(frame, 3, ts, 1, 0, 2, 2, 2, 5); }
    void TearDown() override
    {
        all.clear();
        CoderTest::TearDown();
    }

    const byte frame[3] = {1, 2, 3};
    TranscoderUser user;
    std::vector<std::unique_ptr<VideoTranscoder>> all;
};

TEST_F(VideoTranscoderTest, EightSlotsThenTheNinthDropsAndClosesLocally)
{
    for (int i = 0; i < 9; i++) Make(VIDEO_CODER_RAW, i % 2 ? VIDEO_CODER_VP8 : VIDEO_CODER_H264);
    for (int i = 0; i < 9; i++) Frame(all[(size_t)i].get(), (u32)i);
    ASSERT_EQ(log.requests.size(), 8u);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(all[(size_t)i]->Slot(), i);
        EXPECT_EQ(log.requests[(size_t)i].slot, i);
        EXPECT_EQ(log.requests[(size_t)i].from, 0);
        EXPECT_EQ(log.requests[(size_t)i].to, i % 2 ? 1 : 2);
        EXPECT_EQ(log.requests[(size_t)i].data, (std::vector<byte>{1, 2, 3}));
    }
    EXPECT_EQ(all[8]->Slot(), VideoTranscoder::tableFull);
    Frame(all[8].get(), 9);
    EXPECT_EQ(log.requests.size(), 8u);

    all[8]->Close();
    EXPECT_TRUE(user.closed.empty()) << "closed inside Close";
    Pass(0);
    ASSERT_EQ(user.closed.size(), 1u);
    EXPECT_EQ(user.closed[0], all[8].get());
}

TEST_F(VideoTranscoderTest, SlotIsReusedOnlyAfterTheEndIsAnswered)
{
    for (int i = 0; i < 8; i++) Frame(Make(VIDEO_CODER_VP8, VIDEO_CODER_RAW), 0);
    all[3]->Close();
    ASSERT_EQ(log.requests.size(), 9u);
    EXPECT_EQ(log.requests[8].slot, 3);
    EXPECT_FALSE(log.requests[8].hasData);
    EXPECT_EQ(log.requests[8].from, 1);

    VideoTranscoder* late = Make(VIDEO_CODER_RAW, VIDEO_CODER_VP8);
    Frame(late, 1);
    EXPECT_EQ(late->Slot(), VideoTranscoder::tableFull);

    // A result before the answer still reaches the closing transcoder.
    VideoTranscoderResult(3, 7, 1, -2, 3, frame, 640, 360, 640, 1);
    ASSERT_EQ(user.results.size(), 1u);
    EXPECT_EQ(user.results[0].t, all[3].get());
    EXPECT_EQ(user.results[0].seqDiff, -2);
    AnswerEnd(3);
    ASSERT_EQ(user.closed.size(), 1u);
    EXPECT_EQ(all[3]->Slot(), VideoTranscoder::noSlot);

    VideoTranscoder* next = Make(VIDEO_CODER_RAW, VIDEO_CODER_VP8);
    Frame(next, 2);
    EXPECT_EQ(next->Slot(), 3);
}

TEST_F(VideoTranscoderTest, ResultForEmptySlotIsIgnored)
{
    VideoTranscoderResult(5, 7, 1, 0, 3, frame, 640, 360, 640, 1);
    VideoTranscoderResult(5, 0, 0, 0, 0, nullptr, 0, 0, 0, 0);
    VideoTranscoderResult(-1, 7, 1, 0, 3, frame, 640, 360, 640, 1);
    VideoTranscoderResult(8, 7, 1, 0, 3, frame, 640, 360, 640, 1);
    EXPECT_TRUE(user.results.empty());
    EXPECT_TRUE(user.closed.empty());
}

TEST_F(VideoTranscoderTest, VP9TravelsAsRaw)
{
    EXPECT_EQ(VideoTranscoder::PlatformCode(VIDEO_CODER_VP9), 0);
    EXPECT_EQ(VideoTranscoder::PlatformCode(VIDEO_CODER_AV1), 0);
    EXPECT_EQ(VideoTranscoder::PlatformCode(VIDEO_CODER_RAW), 0);
}

} // namespace
