#include "video/video_transcoder.h"

#include <memory>

#include "media/codec_facts.h"
#include "media/media_names.h"
#include "media_io/video_format.h"
#include "test/sdk/common/loop/no_result_inside_call.h"
#include "test/video/coder_fixture.h"
#include "video/video_coders.h"
#include "video/video_decoder.h"

namespace {

struct TranscoderUser : UMediaTranscoder {
    void TranscodeResult(IMediaTranscoder* t, const void* data, int len, u32 timestamp, u32, i16 seqDiff, int width,
                         int, int, u32 flags) override
    {
        results.push_back({t, len, timestamp, seqDiff, width, flags});
    }
    void TranscoderCloseResult(IMediaTranscoder* t) override
    {
        calls.Result("TranscoderCloseResult");
        closed.push_back(t);
    }
    void TranscoderSlotResult(IMediaTranscoder* t, bool taken) override
    {
        calls.Result("TranscoderSlotResult");
        slots.push_back({t, taken});
    }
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
    std::vector<std::pair<IMediaTranscoder*, bool>> slots;
    // The test's calls into the transcoders: their slot reports and closes come later.
    NoResultInsideCall calls;
};

class VideoTranscoderTest : public CoderTest {
protected:
    VideoTranscoder* Make(int from, int to)
    {
        all.emplace_back(static_cast<VideoTranscoder*>(CreateVideoTranscoder(mux, &user, &instanceLog, from, to)));
        return all.back().get();
    }
    void Frame(VideoTranscoder* t, u32 ts)
    {
        user.calls.Call([&] { t->Transcode(frame, 3, ts, 1, 0, 2, 2, 2, 5); });
    }
    void Close(VideoTranscoder* t)
    {
        user.calls.Call([&] { t->Close(); });
    }
    void TearDown() override
    {
        EXPECT_TRUE(user.calls.NoneInside());
        all.clear();
        CoderTest::TearDown();
    }

    const byte frame[3] = {1, 2, 3};
    TranscoderUser user;
    std::vector<std::unique_ptr<VideoTranscoder>> all;
};

TEST_F(VideoTranscoderTest, EightSlotsThenTheNinthDropsAndClosesLocally)
{
    for (int i = 0; i < 9; i++) Make(CODEC_RAW, i % 2 ? CODEC_VP8 : CODEC_H264);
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

    Close(all[8].get());
    Pass(0);
    ASSERT_EQ(user.closed.size(), 1u);
    EXPECT_EQ(user.closed[0], all[8].get());
}

TEST_F(VideoTranscoderTest, SlotIsReusedOnlyAfterTheEndIsAnswered)
{
    for (int i = 0; i < 8; i++) Frame(Make(CODEC_VP8, CODEC_RAW), 0);
    Close(all[3].get());
    ASSERT_EQ(log.requests.size(), 9u);
    EXPECT_EQ(log.requests[8].slot, 3);
    EXPECT_FALSE(log.requests[8].hasData);
    EXPECT_EQ(log.requests[8].from, 1);

    VideoTranscoder* late = Make(CODEC_RAW, CODEC_VP8);
    Frame(late, 1);
    EXPECT_EQ(late->Slot(), VideoTranscoder::tableFull);
    Pass(0);

    // A result before the answer still reaches the closing transcoder.
    VideoTranscoderResult(3, 7, 1, -2, 3, frame, 640, 360, 640, 1);
    ASSERT_EQ(user.results.size(), 1u);
    EXPECT_EQ(user.results[0].t, all[3].get());
    EXPECT_EQ(user.results[0].seqDiff, -2);
    AnswerEnd(3);
    ASSERT_EQ(user.closed.size(), 1u);
    EXPECT_EQ(all[3]->Slot(), VideoTranscoder::noSlot);
    // The transcoder that waited takes it before any newcomer.
    EXPECT_EQ(late->Slot(), 3);

    VideoTranscoder* next = Make(CODEC_RAW, CODEC_VP8);
    Frame(next, 2);
    EXPECT_EQ(next->Slot(), VideoTranscoder::tableFull);
    Pass(0);
}

TEST_F(VideoTranscoderTest, WaitersAreToldAndTakeFreedSlotsInTurn)
{
    for (int i = 0; i < 8; i++) Frame(Make(CODEC_RAW, CODEC_VP8), 0);
    VideoTranscoder* first = Make(CODEC_VP8, CODEC_RAW);
    VideoTranscoder* second = Make(CODEC_RAW, CODEC_H264);
    VideoTranscoder* third = Make(CODEC_RAW, CODEC_VP8);
    Frame(first, 1);
    Frame(second, 1);
    Frame(third, 1);
    Frame(first, 2);
    Pass(0);
    using Told = std::vector<std::pair<IMediaTranscoder*, bool>>;
    EXPECT_EQ(user.slots, (Told{{first, false}, {second, false}, {third, false}}));
    EXPECT_EQ(log.requests.size(), 8u) << "a waiter's frames are dropped";

    // One leaves the line: it closes locally and takes no slot.
    Close(second);
    Close(all[5].get());
    AnswerEnd(5);
    EXPECT_EQ(first->Slot(), 5);
    Close(all[2].get());
    AnswerEnd(2);
    EXPECT_EQ(third->Slot(), 2);
    user.slots.clear();
    Pass(0);
    EXPECT_EQ(user.slots, (Told{{first, true}, {third, true}}));
    ASSERT_EQ(user.closed.size(), 3u);
    EXPECT_EQ(second->Slot(), VideoTranscoder::tableFull);

    Frame(first, 3);
    ASSERT_EQ(log.requests.size(), 11u);
    EXPECT_EQ(log.requests[10].slot, 5);
    EXPECT_EQ(log.requests[10].from, 1);
    EXPECT_EQ(log.requests[10].timestamp, 3u);

    // A waiter deleted without its close leaves the line too.
    VideoTranscoder* gone = Make(CODEC_RAW, CODEC_VP8);
    Frame(gone, 4);
    Pass(0);
    all.pop_back();
    Close(all[7].get());
    AnswerEnd(7);
    VideoTranscoder* newcomer = Make(CODEC_RAW, CODEC_VP8);
    Frame(newcomer, 5);
    EXPECT_EQ(newcomer->Slot(), 7);
}

// The user of an encoder or a decoder: the slot results it is told.
struct CoderUser : UMediaEncoder, UMediaDecoder {
    void EncodeResult(IMediaEncoder*, const void*, int, u32, u32) override {}
    void MediaEncoderCloseResult(IMediaEncoder*) override { closed++; }
    void MediaEncoderSlotResult(IMediaEncoder* e, bool taken) override { told.push_back({e, taken}); }
    void DecodeResult(IMediaDecoder*, const void*, int, u32, u32, const VideoFormat*) override {}
    void MediaDecoderCloseResult(IMediaDecoder*) override { closed++; }
    void MediaDecoderSlotResult(IMediaDecoder* d, bool taken) override { told.push_back({d, taken}); }
    std::vector<std::pair<void*, bool>> told;
    int closed = 0;
};

TEST_F(VideoTranscoderTest, EncodersAndDecodersPassTheirSlotResultsOnUntilTheyClose)
{
    for (int i = 0; i < 8; i++) Frame(Make(CODEC_RAW, CODEC_VP8), 0);
    CoderUser coders;
    VideoFormat f = {};
    f.planeWidth = f.width = f.stride = 2;
    f.planeHeight = f.height = 2;
    f.format = VIDEO_FORMAT_I420;
    f.frameSize = 6;
    std::unique_ptr<IMediaEncoder> h264(CreateVideoEncoder(mux, &coders, &instanceLog, CODEC_H264));
    std::unique_ptr<IMediaEncoder> vp8(CreateVideoEncoder(mux, &coders, &instanceLog, CODEC_VP8));
    std::unique_ptr<IMediaDecoder> decoder(CreateVideoDecoder(mux, &coders, &instanceLog, CODEC_VP8));
    for (IMediaEncoder* e : {h264.get(), vp8.get()}) {
        e->Initialize(&f);
        e->EncodeSample(frame, 3, 0, 1, &f);
    }
    decoder->DecodeFrame(frame, 3, 0);
    Pass(0);
    using Told = std::vector<std::pair<void*, bool>>;
    EXPECT_EQ(coders.told, (Told{{h264.get(), false}, {vp8.get(), false}, {decoder.get(), false}}));
    coders.told.clear();
    for (int slot : {0, 1}) {
        Close(all[(size_t)slot].get());
        AnswerEnd(slot);
    }
    // The VP8 encoder closes before its slot result runs: it is not told any more, and its slot
    // goes on to the decoder.
    vp8->Close();
    AnswerEnd(1);
    Pass(0);
    EXPECT_EQ(coders.told, (Told{{h264.get(), true}, {decoder.get(), true}}));
    EXPECT_EQ(coders.closed, 1);
    decoder->Close();
    h264->Close();
    AnswerEnd(1);
    AnswerEnd(0);
    EXPECT_EQ(coders.closed, 3);
    Pass(0);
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
    EXPECT_EQ(TranscodingCodeOf(CODEC_VP9), 0);
    EXPECT_EQ(TranscodingCodeOf(CODEC_AV1), 0);
    EXPECT_EQ(TranscodingCodeOf(CODEC_RAW), 0);
}

} // namespace
