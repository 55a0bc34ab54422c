// Shared applications sent as video in place of the camera.
#include <algorithm>
#include <vector>

#include "media/media_names.h"
#include "test/video/io/video_io_fixture.h"

namespace video_io_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class VideoIoSharingTest : public VideoIoTest {
protected:
    void Picture(u32 id, u32 width, u32 height)
    {
        std::vector<byte> data(width * height * 3 / 2, 0);
        io->ImageBufferSample(id, data.data(), (u32)data.size(), width, height, 0, 0);
    }
};

TEST_F(VideoIoSharingTest, ASharedApplicationIsCapturedPacedEncodedAndSentToEveryPeer)
{
    io->SubscribeApplications();
    ASSERT_NE(state.imageBuffer, nullptr);
    state.imageBuffer->user->Add(5, "Editor", "doc", nullptr, nullptr, nullptr, 0, false);
    OpenChannel("peer", "p", CODEC_VP8, VIDEO_CONN_REMOTE_RTP);
    OpenChannel("mirror", "p", CODEC_VP8, VIDEO_CONN_REMOTE_VIDEO_STREAM);
    // A mirror of the peer's stream with the same coder asks the peer for a key frame.
    EXPECT_THAT(Take(), ElementsAre("buffer subscribe", "main app 5 Editor", "d1 create 129", "d2 create 129",
                                    "peer fir"));

    io->ShareApplication(nullptr, 5);
    EXPECT_EQ(io->SharingCount(), 1u);
    EXPECT_THAT(Take(), ElementsAre("capture 5 coder=194"));  // at once
    Pass(499);
    EXPECT_THAT(Take(), IsEmpty());
    Pass(1);
    EXPECT_THAT(Take(), ElementsAre("capture 5 coder=194"));  // then after 500 ms

    // A picture 51 ms or more after the last capture asks for the next one at once.
    Pass(51);
    Take();
    Picture(5, 320, 240);
    EXPECT_THAT(Take(), ElementsAre("e1 create 129", "e1 init 320x240", "e1 encode 320x240 len=115200",
                                    "capture 5 coder=194"));
    Picture(5, 640, 480);  // another size: the format follows, the encoder is not initialized again
    EXPECT_THAT(Take(), ElementsAre("e1 encode 640x480 len=460800"));
    EXPECT_EQ(io->SharingFormat().width, 640);
    EXPECT_EQ(io->SharingFormat().appSharing, 1);

    // Coded sharing frames go to every channel but the mirror, as source 2.
    state.encoderList[0]->Emit(50);
    EXPECT_THAT(Take(), ElementsAre("peer send 50 src=2 conf=0"));

    // The last unshare closes the sharing encoder and forces key frames on every channel.
    io->UnshareApplication(nullptr, 5);
    EXPECT_EQ(io->SharingCount(), 0u);
    EXPECT_THAT(Take(), ElementsAre("clean 5", "e1 close", "peer fir", "mirror fir"));
}

TEST_F(VideoIoSharingTest, RemoteApplicationsAreOfferedWithTheirIdsMovedBy1024)
{
    io->SubscribeApplications();
    io->RemoteAddAppSharingApplication(7, "Remote", nullptr, nullptr, nullptr, false);
    EXPECT_THAT(Take(), ElementsAre("buffer subscribe", "main app 1031 Remote"));
    io->RemoteRemoveAppSharingApplication(7);
    EXPECT_THAT(Take(), ElementsAre("main app gone 1031"));
}

TEST_F(VideoIoSharingTest, SubscribingAgainAnnouncesEveryKnownApplication)
{
    DeviceUser other("other");
    io->AddAppSharingIoUser(&other);
    io->SubscribeApplications();
    state.imageBuffer->user->Add(1, "One", nullptr, nullptr, nullptr, nullptr, 0, false);
    state.imageBuffer->user->Add(2, "Two", nullptr, nullptr, nullptr, nullptr, 0, true);
    Take();
    io->SubscribeApplications();
    EXPECT_THAT(Take(), ElementsAre("main app 1 One", "other app 1 One", "main app 2 Two", "other app 2 Two"));
    io->RemoveAppSharingIoUser(&other);
}

// New texts of a known application reach every sharing user and stay with it; an unknown
// one, or one while not subscribed, changes nothing.
TEST_F(VideoIoSharingTest, AnUpdatedApplicationIsAnnouncedWithItsNewTexts)
{
    DeviceUser other("other");
    io->AddAppSharingIoUser(&other);
    io->SubscribeApplications();
    UImageBuffer* buffer = state.imageBuffer->user;
    buffer->Add(1, "One", "first", nullptr, nullptr, nullptr, 0, false);
    Take();
    buffer->Update(1, "Uno", "renamed", "hw", nullptr, nullptr);
    buffer->Update(9, "Nine", nullptr, nullptr, nullptr, nullptr);
    EXPECT_THAT(Take(), ElementsAre("main app 1 now Uno (renamed)", "other app 1 now Uno (renamed)"));
    io->SubscribeApplications();
    EXPECT_THAT(Take(), ElementsAre("main app 1 Uno", "other app 1 Uno"));
    io->UnsubscribeApplications();
    Take();
    buffer->Update(1, "Eins", nullptr, nullptr, nullptr, nullptr);
    EXPECT_THAT(Take(), IsEmpty());
    io->RemoveAppSharingIoUser(&other);
}

TEST_F(VideoIoSharingTest, ClosingTheServiceEndsSharingAndCompletes)
{
    io->SubscribeApplications();
    state.imageBuffer->user->Add(5, "Editor", nullptr, nullptr, nullptr, nullptr, 0, false);
    io->ShareApplication(nullptr, 5);
    Picture(5, 32, 24);
    Take();
    Call([&] { io->Close(); });
    for (int i = 0; i < 4; i++) Pass(0);
    Calls calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "e1 close"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "main closed"), 1);
}

}  // namespace
}  // namespace video_io_test
