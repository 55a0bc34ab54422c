// The UI's camera and transcoding events, through the event ring to the video hook and the
// transcoder slots: arguments in order, frames cut out of their memory only where offset and size
// lie inside it, and every camera frame released once, with or without a hook.
#include "client/ios/core/ios_video_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ios/core/ios_tables.h"
#include "client/ios/ios_async/main_requests.h"
#include "media/media_names.h"
#include "media_io/video_format.h"
#include "test/client/ios/ios_async/ring_test_support.h"
#include "video/video_transcoder.h"

namespace {

std::string T(const char* t)
{
    return t ? t : "null";
}

class VideoRecorder : public UIosVideoEvents,
                      public UMainRequests,
                      public UMediaTranscoder,
                      public UVideoTranscodeRequests {
public:
    void NotifyWebcamAdded(const char* id, bool facingFront, int orientation, const char* context,
                           const char* description) override
    {
        seen.push_back("added " + T(id) + " " + std::to_string(facingFront) + " " + std::to_string(orientation) + " " +
                       T(context) + " " + T(description));
    }
    void NotifyWebcamRemoved(const char* id) override { seen.push_back("removed " + T(id)); }
    void NotifyQueryResult(const char* context) override { seen.push_back("query " + T(context)); }
    void NotifyWebcamFailed(const char* id, const char* context) override
    {
        seen.push_back("failed " + T(id) + " " + T(context));
    }
    void NotifyWebcamSample(const char* id, u32 timestamp, u32 size, const byte* data, int width, int height,
                            int planeHeight, int format) override
    {
        seen.push_back("sample " + T(id) + " " + std::to_string(timestamp) + " " +
                       std::string(reinterpret_cast<const char*>(data), size) + " " + std::to_string(width) + "x" +
                       std::to_string(height) + " " + std::to_string(planeHeight) + " " + std::to_string(format));
    }
    void TranscodeResult(IMediaTranscoder*, const void* data, int len, u32 timestamp, u32 duration, i16 seqDiff,
                         int width, int height, int stride, u32 flags) override
    {
        seen.push_back("transcoded " + std::to_string(timestamp) + " " + std::to_string(duration) + " " +
                       std::to_string(seqDiff) + " " + std::string(static_cast<const char*>(data), (size_t)len) + " " +
                       std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(stride) + " " +
                       std::to_string(flags));
    }
    void TranscoderCloseResult(IMediaTranscoder*) override { seen.push_back("transcoder closed"); }
    void VideoTranscode(int, u32, u32, int, const void*, u32, u32, u32, u32, u32, int, int) override {}
    void MainNetworkReset() override {}
    void MainAudioSessionChange() override {}

    std::vector<std::string> seen;
};

class VideoEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EventQueueInit(&theEventQueue, iosEventTable, iosEventCount));
        // A transcoder that holds slot 0, where the transcoding results go.
        VideoTranscoderSetRequests(&recorder);
        byte one = 1;
        transcoder.Transcode(&one, 1, 0, 0, 0, 0, 0, 0, 0);
    }
    void TearDown() override
    {
        IosSetVideoEvents(nullptr);
        VideoTranscoderSetRequests(nullptr);
    }
    void Post(u32 event, std::initializer_list<IosArg> args)
    {
        ASSERT_TRUE(events.Enqueue(event, args));
        MainRequestTake(&theEventQueue, &recorder);
    }
    void Sample(CountedMemory* frame, int offset, int size)
    {
        Post(11, {IosArg::Text("cam"), IosArg::Int(90000), IosArg::Int(offset), IosArg::Int(size), IosArg::Memory(frame),
                  IosArg::Int(4), IosArg::Int(2), IosArg::Int(3), IosArg::Int(875704422)});
    }
    void Transcoded(const char* data, int offset, int length)
    {
        Post(12, {IosArg::Int(0), IosArg::Int(3000), IosArg::Int(40), IosArg::Int(-1), IosArg::Int(offset),
                  IosArg::Int(length), IosArg::Bytes(data, data ? static_cast<u32>(strlen(data)) : 0), IosArg::Int(640),
                  IosArg::Int(480), IosArg::Int(656), IosArg::Int(1)});
    }

    IosEvent events{iosEventTable, iosEventCount};
    VideoRecorder recorder;
    VideoTranscoder transcoder{nullptr, &recorder, nullptr, CODEC_VP8, CODEC_RAW};
};

TEST_F(VideoEvents, ReachTheHookWithTheirArgumentsInOrder)
{
    IosSetVideoEvents(&recorder);
    CountedMemory frame({'h', 'd', 'r', 'Y', 'U', 'V', '!'});
    Post(6, {IosArg::Text("cam"), IosArg::Flag(true), IosArg::Int(90), IosArg::Text("1f"), IosArg::Text(nullptr)});
    Post(8, {IosArg::Text("2a")});
    Sample(&frame, 3, 3);
    Transcoded("..abc", 2, 3);
    Transcoded(nullptr, 0, 0);
    Post(9, {IosArg::Text("cam"), IosArg::Text("3b")});
    Post(7, {IosArg::Text("cam")});
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{
                                 "added cam 1 90 1f null",
                                 "query 2a",
                                 "sample cam 90000 YUV 4x2 3 875704422",
                                 "transcoded 3000 40 -1 abc 640x480 656 1",
                                 "transcoder closed",
                                 "failed cam 3b",
                                 "removed cam",
                             }));
    EXPECT_EQ(frame.releases, 1);
}

TEST_F(VideoEvents, FramesOutsideTheirMemoryAreDroppedAndStillReleased)
{
    IosSetVideoEvents(&recorder);
    CountedMemory frame({'0', '1', '2', '3', '4'});
    struct Case {
        int offset, size;
    } cases[] = {{3, 3}, {6, 0}, {1, -1}, {-1, 2}};
    for (const Case& c : cases) Sample(&frame, c.offset, c.size);
    Transcoded("abc", 2, 2);
    Transcoded("abc", 4, 0);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(frame.releases, 4);
}

TEST_F(VideoEvents, WithoutAHookCameraFramesAreStillReleased)
{
    CountedMemory frame({'a'});
    Sample(&frame, 0, 1);
    Post(6, {IosArg::Text("cam"), IosArg::Flag(false), IosArg::Int(0), IosArg::Text(""), IosArg::Text("")});
    EXPECT_EQ(frame.releases, 1);
}

}  // namespace
