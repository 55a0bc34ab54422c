// The media service with its real video service: a "/video" session lists, starts and stops the
// cameras, and a video stream of it runs on a channel of the video service. The cameras and coders
// are doubles.
#include <gtest/gtest.h>

#include "test/services/media/media_service_fixture.h"
#include "test/video/io/video_io_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class MediaServiceVideoTest : public MediaServiceTest {
protected:
    void SetUp() override
    {
        MediaServiceTest::SetUp();
        video_io_test::world = &state;
        state.mux = mux;
        parts.makeVideo = [](IoMux* m, IInstanceLog* instanceLog, MediaIoSettings* s) -> IVideoIo* {
            return new VideoIo(m, instanceLog, s, video_io_test::kFakeParts);
        };
    }
    void TearDown() override
    {
        MediaServiceTest::TearDown();
        video_io_test::world = nullptr;
    }
    // A camera the user interface reports at start-up, unasked.
    void PlugCamera(const char* id, const char* name)
    {
        video_io_test::FakeWebcam* cam = state.provider->Plug(id, name);
        state.provider->user->WebcamAdded(cam, nullptr);
    }

    video_io_test::World state;
};

TEST_F(MediaServiceVideoTest, AVideoSessionListsStartsAndStopsTheCameras)
{
    Start();
    ASSERT_NE(service->GetVideoIo(), nullptr);
    PlugCamera("cam1", "Camera");
    MediaClient* v = Open("/video");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->Send(R"({"mt":"QueryDevices","src":"q1","app":"phone"})"));
    Drain();
    EXPECT_EQ(v->Take(), (Texts{R"({"mt":"AddMediaDevice","src":"q1","device":"cam1","type":"Webcam","capabilities":0,"name":"Camera"})",
                                R"({"mt":"QueryDevicesResult","src":"q1"})"}));
    state.calls.clear();
    ASSERT_TRUE(v->Send(R"({"mt":"StartDevice","device":"cam1","width":640,"height":360})"));
    ASSERT_TRUE(v->Send(R"({"mt":"StopDevice","device":"cam1"})"));
    Drain();
    EXPECT_EQ(state.calls, (video_io_test::Calls{"cam1 start 640x360 hd=0", "cam1 stop"}));
}

TEST_F(MediaServiceVideoTest, AVideoStreamRunsOnAChannelOfTheVideoService)
{
    Start();
    PlugCamera("cam1", "Camera");
    MediaClient* v = Open("/video");
    ASSERT_TRUE(v->Send(R"({"mt":"AllocChannel","channel":"v1","type":"RemoteRtp"})"));
    ASSERT_TRUE(v->Send(R"({"mt":"ConnectChannel","channel":"v1","type":"RemoteRtp","role":"controlled","channels":{"ch":[{"coder":"VP8"}]}})"));
    DoubleMedia* m = parts.media.back();
    m->user->MediaConnectResult(m, nullptr);
    Drain();
    // The channel has its decoder and is registered with the service.
    EXPECT_NE(std::find(state.calls.begin(), state.calls.end(), "d1 create 129"), state.calls.end());
    ASSERT_TRUE(v->Send(R"({"mt":"ReleaseChannel","channel":"v1","type":"RemoteRtp"})"));
    CompleteMediaCloses();
    Drain();
    EXPECT_NE(std::find(state.calls.begin(), state.calls.end(), "d1 close"), state.calls.end());
}

}  // namespace
