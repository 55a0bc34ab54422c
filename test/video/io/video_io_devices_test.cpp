// The camera list, the applications' selections and the restarts of a failing camera.
#include <algorithm>

#include "media/media_names.h"
#include "test/video/io/video_io_fixture.h"

namespace video_io_test {
namespace {

using testing::ElementsAre;

TEST_F(VideoIoTest, AQueryWithContextReportsEveryCameraAgainAListWithoutOneOnlyNewCameras)
{
    Plug("cam1");
    EXPECT_THAT(Take(), ElementsAre("provider query", "main added cam1 type=128 selected=0 ctx=(nil)"));
    // A camera plugged in later, reported unasked.
    FakeWebcam* cam2 = state.provider->Plug("cam2", "cam2");
    io->WebcamAdded(cam2, nullptr);
    io->WebcamQueryResult(nullptr);
    EXPECT_THAT(Take(), ElementsAre("main added cam2 type=128 selected=0 ctx=(nil)"));

    QueryContext context(nullptr, nullptr, "app");
    io->QueryDevices(&context);
    const std::string ctx = Fmt("%p", (void*)&context);
    EXPECT_THAT(Take(), ElementsAre("main added cam1 type=128 selected=0 ctx=" + ctx,
                                    "main added cam2 type=128 selected=0 ctx=" + ctx, "main end ctx=" + ctx));
}

TEST_F(VideoIoTest, EachApplicationGetsItsOwnCameraAndFallsBackWhenItIsLost)
{
    Plug("cam1");
    Plug("cam2");
    io->SelectDevice("appA", "cam1");
    io->SelectDevice("appB", "cam2");
    EXPECT_STREQ(io->GetDeviceIo("appA"), "cam1");
    EXPECT_STREQ(io->GetDeviceIo("appB"), "cam2");
    EXPECT_STREQ(io->GetDeviceIo("appC"), "cam1");  // no selection: the first local camera

    // cam2 unplugged: appB falls back.
    FakeWebcam* cam2 = state.provider->cams[1].get();
    io->WebcamLost(cam2, nullptr);
    EXPECT_STREQ(io->GetDeviceIo("appB"), "cam1");
}

TEST_F(VideoIoTest, AnApplicationKeepsTenOlderSelectionsBesideItsNewestOne)
{
    for (int i = 1; i <= 12; i++) io->SelectDevice("app", Fmt("dev%d", i).c_str());
    std::vector<std::string> devices;
    for (SelectedDeviceIo* s = io->Selections().first; s; s = s->next) devices.push_back(s->device);
    EXPECT_THAT(devices, ElementsAre("dev12", "dev11", "dev10", "dev9", "dev8", "dev7", "dev6", "dev5", "dev4",
                                     "dev3", "dev2"));
    // Selecting a stored device again moves it to the front.
    io->SelectDevice("app", "dev5");
    EXPECT_STREQ(io->Selections().first->device, "dev5");
    EXPECT_STREQ(io->Selections().first->next->device, "dev12");
}

TEST_F(VideoIoTest, ARepeatedSelectionAfterAQueryWithoutChoiceLeavesTheOrder)
{
    Plug("cam1");
    io->SelectDevice("app", "cam1");
    io->SelectDevice("app", "cam2");  // not present: kept in memory only
    // A query of another application finds no choice of its own and sets the ignore flag.
    QueryContext context(nullptr, nullptr, "other");
    io->QueryDevices(&context);
    // Selections are read back from the (empty) store at every query.
    EXPECT_EQ(io->Selections().first, nullptr);
    io->SelectDevice("app", "cam1");
    io->SelectDevice("app", "cam2");
    io->SelectDevice("app", "cam1");  // the repeat the flag ignores
    std::vector<std::string> devices;
    for (SelectedDeviceIo* s = io->Selections().first; s; s = s->next) devices.push_back(s->device);
    EXPECT_THAT(devices, ElementsAre("cam2", "cam1"));
    io->SelectDevice("app", "cam1");  // the flag is spent: this one counts
    EXPECT_STREQ(io->Selections().first->device, "cam1");
}

TEST_F(VideoIoTest, ACameraFailingFourTimesIsRestartedAfterOneTwoAndThreeSecondsThenReported)
{
    FakeWebcam* cam = Plug("cam1");
    io->StartLocalVideoEncoder(nullptr, "ch", CODEC_VP8, false);
    ASSERT_STREQ(io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0), "cam1");
    Take();
    for (unsigned wait : {1000u, 2000u, 3000u}) {
        io->WebcamFailed(cam, nullptr);
        Pass(wait - 1);
        EXPECT_TRUE(Take().empty()) << wait;
        Pass(1);
        EXPECT_THAT(Take(), ElementsAre("cam1 start 640x360 hd=0")) << wait;
    }
    io->WebcamFailed(cam, nullptr);
    Pass(10000);
    EXPECT_THAT(Take(), ElementsAre("main failed cam1"));
    EXPECT_EQ(io->Session()->deviceId, nullptr);  // the session forgets the camera
}

TEST_F(VideoIoTest, StartingAnUnknownOrRunningCameraStartsNothing)
{
    EXPECT_EQ(io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0), nullptr);  // no cameras
    Plug("cam1");
    EXPECT_EQ(io->StartVideoDevice(nullptr, nullptr, nullptr, 640, 360, 0), nullptr);
    EXPECT_EQ(io->StartVideoDevice(nullptr, nullptr, "nope", 640, 360, 0), nullptr);
    EXPECT_STREQ(io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0), "cam1");
    EXPECT_EQ(io->StartVideoDevice(nullptr, nullptr, "cam1", 640, 360, 0), nullptr);
}

TEST_F(VideoIoTest, RemoteCamerasAreReportedToTheMainUserAndCleanedAway)
{
    DeviceUser other("other");
    io->AddDeviceIoUser(&other);
    io->RemoteMediaIoDeviceAdded("r1", 128, 0, "Remote");
    io->RemoteMediaIoDeviceAdded("r1", 128, 0, "Remote");  // already known
    io->RemoteMediaIoQueryDevicesResult();
    EXPECT_THAT(Take(), ElementsAre("main added r1 type=128 selected=0 ctx=(nil)", "other end ctx=(nil)"));
    io->CleanRemoteDevices();
    EXPECT_THAT(Take(), ElementsAre("main removed r1"));
    EXPECT_EQ(io->Webcams().first, nullptr);
    io->RemoveDeviceIoUser(&other);
}

TEST_F(VideoIoTest, CloseCompletesAfterTheOpenChannelClosed)
{
    VideoIoChannel* c = OpenChannel("a", "ch1", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    Call([&] { io->Close(); });
    Pass(0);
    Pass(0);
    EXPECT_TRUE(std::find(state.calls.begin(), state.calls.end(), "main closed") == state.calls.end());
    Call([&] { c->Close(); });
    Pass(0);
    Pass(0);
    Calls calls = Take();
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "main closed") != calls.end());
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "a close complete") != calls.end());
}

TEST_F(VideoIoTest, CloseWaitsForTheRegisteredUsersToLeave)
{
    DeviceUser other("other");
    io->AddDeviceIoUser(&other);
    Call([&] { io->Close(); });
    for (int i = 0; i < 3; i++) Pass(0);
    EXPECT_TRUE(std::find(state.calls.begin(), state.calls.end(), "main closed") == state.calls.end());
    Call([&] { io->RemoveDeviceIoUser(&other); });
    Pass(0);
    EXPECT_EQ(std::count(state.calls.begin(), state.calls.end(), "main closed"), 1);
}

}  // namespace
}  // namespace video_io_test
