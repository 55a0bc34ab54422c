// Video calls between two of our media services, each with a simulated camera: each browser
// decodes the other side's camera pictures with the counters in order and without a frozen
// stretch, through a camera switch at another size and a camera stopped and started again.
#include "media/media_names.h"
#include "test/interop/video/camera_call/camera_call_fixture.h"

namespace {

const std::string builtIn = SimulatedBuiltInCamera().uniqueID;
const std::string usb = SimulatedUsbCamera().uniqueID;

// The longest stretch of its camera's time a stream may skip while the camera runs.
constexpr long kFrozenMs = 1000;

TEST_F(CameraCallTest, EachSideDecodesTheOthersCameraInOrder)
{
    decodeSelfView = true;
    std::vector<CameraCallStep> s = SetUpCall(builtIn, 640, 360, usb, 352, 288);
    s.push_back({"60 pictures of the other side decoded in each browser", [this] {
                     return a.remoteView->pictures.size() >= 60 && b.remoteView->pictures.size() >= 60;
                 },
                 [] {}});
    ASSERT_TRUE(Call(s));
    // b's browser shows a's built-in camera at 640x360, a's shows b's USB camera at 352x288.
    for (auto [end, camera, width, height] : {std::tuple{&b, builtIn, 640, 360}, std::tuple{&a, usb, 352, 288}}) {
        ViewedRun r = ViewedRunOf(end->remoteView->pictures, 0, (size_t)-1, CameraFrameMs(camera));
        SCOPED_TRACE(std::string(end->address) + " viewing the other side: " + r.Text());
        printf("%s viewing the other side: %s\n", end->address, r.Text().c_str());
        EXPECT_TRUE(r.inOrder);
        EXPECT_EQ(r.unreadable, 0);
        EXPECT_LE(r.longestFrozenMs, kFrozenMs);
        EXPECT_EQ(r.width, width);
        EXPECT_EQ(r.height, height);
    }
    // Each browser's own camera, through the local stream.
    for (CameraCallEnd* e : {&a, &b}) {
        ViewedRun r = ViewedRunOf(e->selfView->pictures, 0);
        EXPECT_TRUE(r.count > 10 && r.inOrder && r.unreadable == 0) << e->address << " self view: " << r.Text();
    }
}

// Browsers that have H.264 alone while the call between the services runs in VP8: each service
// codes its camera twice (H.264 for its browser, VP8 for the call) and codes the far side's VP8
// again in H.264 for its browser, and each browser decodes the other side's camera.
TEST_F(CameraCallTest, BrowsersWithH264AloneDecodeTheOtherSidesCamera)
{
    browser = {CODEC_H264, true, true};
    std::vector<CameraCallStep> s = SetUpCall(builtIn, 640, 360, usb, 352, 288);
    // The copies coded again start anew only at the H.264 encoder's own key frames (a browser's
    // request for one goes nowhere on a copy): under the sanitizers on a loaded machine, after a
    // lost packet, that can take a minute.
    s.push_back({"30 pictures of the other side decoded in each browser", [this] {
                     return a.remoteView->pictures.size() >= 30 && b.remoteView->pictures.size() >= 30;
                 },
                 [] {}, 200});
    ASSERT_TRUE(Call(s));
    for (auto [end, camera] : {std::pair{&b, builtIn}, std::pair{&a, usb}}) {
        ViewedRun r = ViewedRunOf(end->remoteView->pictures, 0, (size_t)-1, CameraFrameMs(camera));
        printf("%s viewing the other side: %s\n", end->address, r.Text().c_str());
        EXPECT_TRUE(r.count >= 30 && r.inOrder && r.unreadable == 0) << end->address << " viewing the other side: " << r.Text();
    }
}

// The index of the first picture from index from on that has that size (the end when none).
size_t FirstOfSize(const std::vector<ViewedPicture>& p, size_t from, int width, int height)
{
    while (from < p.size() && (p[from].width != width || p[from].height != height)) from++;
    return from;
}

// a switches from its built-in camera at 640x360 to a second USB camera at 352x288, later stops
// that camera and starts it again, while b's camera runs throughout.
TEST_F(CameraCallTest, CameraSwitchAtAnotherSizeAndStopMidCall)
{
    SimulatedCameraModel second = SimulatedUsbCamera();
    second.uniqueID = "0x14200000046d0826";
    second.name = "USB Camera #2";
    SimulatedCameraConnect(second);
    std::vector<CameraCallStep> s = SetUpCall(builtIn, 640, 360, usb, 352, 288);
    size_t switched = 0, stopped = 0, restarted = 0;
    long stopMs = 0;
    std::vector<ViewedPicture>* seen = nullptr;  // b's view of a
    s.push_back({"20 pictures of a's built-in camera in b's browser", [&] {
                     seen = &b.remoteView->pictures;
                     return seen->size() >= 20;
                 },
                 [&] {
                     switched = seen->size();
                     a.StopDevice(builtIn);
                     a.StartDevice(second.uniqueID, 352, 288);
                 }});
    s.push_back({"20 pictures of a's second camera at 352x288 in b's browser", [&] {
                     return seen->size() >= FirstOfSize(*seen, switched, 352, 288) + 20;
                 },
                 [&] {
                     stopped = seen->size();
                     stopMs = CameraCallNowMs();
                     a.StopDevice(second.uniqueID);
                 }});
    // The camera delivers nothing from a second after the stop on.
    unsigned delivered = 0;
    s.push_back({"1 s with a's camera stopped", [&] { return CameraCallNowMs() - stopMs >= 1000; },
                 [&] { delivered = SimulatedCameraFrames(second.uniqueID); }});
    s.push_back({"2 s with a's camera stopped", [&] { return CameraCallNowMs() - stopMs >= 2000; }, [&] {
                     EXPECT_EQ(SimulatedCameraFrames(second.uniqueID), delivered) << "a's camera did not stop";
                     restarted = seen->size();
                     a.StartDevice(second.uniqueID, 352, 288);
                 }});
    s.push_back({"20 pictures of a's restarted camera in b's browser", [&] { return seen->size() >= restarted + 20; },
                 [] {}});
    ASSERT_TRUE(Call(s));

    const std::vector<ViewedPicture>& p = *seen;
    size_t firstSecond = FirstOfSize(p, switched, 352, 288);
    ViewedRun before = ViewedRunOf(p, 0, switched, CameraFrameMs(builtIn)),
              after = ViewedRunOf(p, firstSecond, stopped, CameraFrameMs(second.uniqueID)),
              again = ViewedRunOf(p, restarted, (size_t)-1, CameraFrameMs(second.uniqueID));
    ASSERT_LT(firstSecond, p.size());
    printf("b viewing a: built-in %s; second camera %s; restarted %s; %zu in flight at the switch, %zu after the stop; "
           "%ld ms here from the last picture of the first camera to the first of the second\n", before.Text().c_str(),
           after.Text().c_str(), again.Text().c_str(), firstSecond - switched, restarted - stopped,
           p[firstSecond].ms - p[switched - 1].ms);
    for (const ViewedRun* r : {&before, &after, &again}) {
        EXPECT_TRUE(r->inOrder) << r->Text();
        EXPECT_EQ(r->unreadable, 0) << r->Text();
        EXPECT_LE(r->longestFrozenMs, kFrozenMs) << r->Text();
    }
    EXPECT_EQ(before.width, 640);
    EXPECT_EQ(before.height, 360);
    for (const ViewedRun* r : {&after, &again}) {
        EXPECT_EQ(r->width, 352) << r->Text();
        EXPECT_EQ(r->height, 288) << r->Text();
    }
    // The second camera counts its own frames from its start; after the stop it goes on.
    EXPECT_LT(after.first, before.last);
    EXPECT_GT(again.first, after.last);
    // What b saw while a's camera was stopped had been taken before.
    ViewedRun paused = ViewedRunOf(p, stopped, restarted);
    EXPECT_LT(paused.last, (long)delivered) << paused.Text();
    // a's view of b ran on, in order and without freezing, throughout.
    ViewedRun other = ViewedRunOf(a.remoteView->pictures, 0, (size_t)-1, CameraFrameMs(usb));
    EXPECT_TRUE(other.inOrder && other.unreadable == 0 && other.longestFrozenMs <= kFrozenMs) << other.Text();
}

}  // namespace
