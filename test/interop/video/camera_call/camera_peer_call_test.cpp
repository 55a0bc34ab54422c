// Video calls of one of our media services, with its simulated camera, against aiortc and
// headless Chromium as the far end (through the test SDP translation): the peer's decoded
// pictures carry our camera's counters in order (the peer writes their luma planes to a file
// that the test reads), and the peer's own pictures decode in our browser's view.
#include "media/media_names.h"
#include "test/interop/video/camera_call/camera_peer_fixture.h"

namespace {

TEST_F(CameraPeerCallTest, AiortcReadsOurCountersAndWeDecodeItsPictures)
{
    peer = std::make_unique<AiortcPeer>("127.0.0.3");
    std::vector<CameraCallStep> s = SetUpPeerCall();
    s.push_back({"40 of our pictures decoded by aiortc and 20 of its in our browser's view", [this] {
                     return a.remoteView->pictures.size() >= 20 && PeerPictures().size() >= 40;
                 }, [] {}, 60});
    ASSERT_TRUE(Call(s, {&a}));
    Check(640, 360, 320, 240);
}

// The same in H.264: aiortc answers it alone, the service's encoder and our browser's decoder
// follow.
TEST_F(CameraPeerCallTest, AiortcReadsOurH264CountersAndWeDecodeItsPictures)
{
    peer = std::make_unique<AiortcPeer>("127.0.0.3");
    browser.coder = CODEC_H264;
    std::vector<CameraCallStep> s = SetUpPeerCall(true, "video/H264");
    s.push_back({"40 of our pictures decoded by aiortc and 20 of its in our browser's view", [this] {
                     return a.remoteView->pictures.size() >= 20 && PeerPictures().size() >= 40;
                 }, [] {}, 60});
    ASSERT_TRUE(Call(s, {&a}));
    EXPECT_NE(Event("sdp")["sdp"].find("H264/90000"), std::string::npos);
    Check(640, 360, 320, 240);
}

TEST_F(CameraPeerCallTest, ChromiumReadsOurCountersAndWeDecodeItsCamera)
{
    peer.reset(StartChromium(""));
    ASSERT_NE(peer, nullptr);
    std::vector<CameraCallStep> s = SetUpPeerCall();
    s.push_back({"40 of our pictures decoded by Chromium and 20 of its camera's in our browser's view", [this] {
                     return a.remoteView->pictures.size() >= 20 && PeerPictures().size() >= 40;
                 }, [] {}, 60});
    ASSERT_TRUE(Call(s, {&a}));
    // Chromium's planes come at half size; its camera's size may adapt to the bandwidth.
    Check(320, 180, 0, 0);
}

// The same in H.264, offered alone: Chromium reads our counters back from its H.264 decoder, and
// our H.264 decoder shows its camera.
TEST_F(CameraPeerCallTest, ChromiumReadsOurH264CountersAndWeDecodeItsCamera)
{
    peer.reset(StartChromium(""));
    ASSERT_NE(peer, nullptr);
    browser.coder = CODEC_H264;
    std::vector<CameraCallStep> s = SetUpPeerCall(true, "", CODEC_H264);
    s.push_back({"40 of our pictures decoded by Chromium and 20 of its camera's in our browser's view", [this] {
                     return a.remoteView->pictures.size() >= 20 && PeerPictures().size() >= 40;
                 }, [] {}, 60});
    ASSERT_TRUE(Call(s, {&a}));
    const std::string answer = Event("sdp")["sdp"];
    EXPECT_NE(answer.find("H264/90000"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("VP8/90000"), std::string::npos) << answer;
    Check(320, 180, 0, 0);
}

}  // namespace
