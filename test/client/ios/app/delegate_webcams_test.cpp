// Cameras on the whole path: a webcam provider on the real core thread asks through ios_main, the
// delegate reports the simulated cameras and runs the one started, its pictures come back through
// the event ring to the provider's user with the counter in order; the full-intra request and the
// stop reach the camera. Then the requests one by one, with the cameras stepped by the test: which
// ones capture after each start, stop, permission change and blanking, and what the core hears.
#include "client/ios/app/phone_ios_delegate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/ios/core/main_thread.h"
#include "client/ios/core/main_thread_testing.h"
#include "client/ios/ios_async/bridge_words.h"
#include "platform/application/application_testing.h"
#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/capture_access/capture_access_testing.h"
#include "platform/camera_pattern/camera_pattern.h"
#include "platform/documents/documents_dir.h"
#include "platform/iokit/iokit_testing.h"
#include "platform/main_queue/main_queue.h"
#include "platform/reachability/reachability_testing.h"
#include "platform/user_defaults/user_defaults_testing.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/iomux.h"
#include "services/app_plugin_main.h"
#include "test/client/ios/app/core_reader.h"
#include "video/camera/webcam_provider.h"

namespace {

constexpr int wantedPictures = 6;

// The video service's part on the core thread: queries the cameras, starts the built-in one,
// and after some pictures asks for a full intra frame and stops it.
class CoreWebcams : public UWebcamProvider, public UWebcam, public IShutdownHandler, public IInstanceLog {
public:
    static int Run(IoMux* m, UAppClientMain*)
    {
        CoreWebcams& c = core;
        c.mux = m;
        m->AddShutdownHandler(&c);
        c.provider = IWebcamProvider::Create(m, &c, &c, &c);
        c.provider->QueryDevices((void*)0x5);
        c.running = true;
        m->Run();
        c.running = false;
        return 0;
    }
    void Shutdown() override
    {
        delete provider;
        provider = nullptr;
        mux->ShutdownComplete(this);
    }
    void ShutdownTimeout() override {}
    const char* GetAppName() override { return "video"; }
    const char* GetAppDomain() override { return ""; }

    void WebcamLost(IWebcam*, void*) override {}
    void WebcamFailed(IWebcam*, void*) override {}
    // The cameras come with the query's context or, reported at the activation before, with none.
    void WebcamAdded(IWebcam* w, void*) override
    {
        std::lock_guard<std::mutex> hold(lock);
        added.push_back(std::string(w->GetDeviceId()) + (w->GetCapabilities() ? " front" : ""));
        if (w->GetCapabilities()) builtIn = w;
    }
    void WebcamQueryResult(void* context) override
    {
        queried = (uintptr_t)context;
        if (builtIn) builtIn->Start(640, 360, false);
    }
    void WebcamClosed(IWebcam*) override {}
    void WebcamProviderCloseResult() override {}
    void WebcamStarted(IWebcam*) override {}
    void WebcamSample(IWebcam* w, const void* data, unsigned length, unsigned timestamp, unsigned,
                      const VideoFormat* f) override
    {
        u32 counter = 0;
        bool read = CameraPatternReadCounter((const byte*)data, f->stride, f->width, f->height, &counter);
        {
            std::lock_guard<std::mutex> hold(lock);
            samples.push_back({read ? (long)counter : -1, timestamp, f->width, f->height, length});
        }
        if (samples.size() == wantedPictures) {
            w->FullIntraRequest();
            w->Stop();
        }
    }

    struct Sample {
        long counter;
        u32 timestamp;
        int width, height;
        unsigned length;
    };
    static CoreWebcams core;
    std::atomic<bool> running{false};
    std::atomic<uintptr_t> queried{0};
    std::mutex lock;
    std::vector<std::string> added;
    std::vector<Sample> samples;
    IWebcam* builtIn = nullptr;
    IoMux* mux = nullptr;
    IWebcamProvider* provider = nullptr;
};

CoreWebcams CoreWebcams::core;

TEST(DelegateWebcams, CamerasStartedThroughTheCoreDeliverTheirPictures)
{
    char dir[] = "/tmp/delegate-webcams-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    SetDocumentsDirectory((std::string(dir) + "/Documents").c_str());
    setenv("HUBLIO_RUNNING_APPS", (std::string(dir) + "/running").c_str(), 1);
    PlatformAppReset();
    PlatformMainQueueDrain();
    UserDefaultsReset();
    ReachabilityReset();
    IOKitTestingReset();
    SimulatedCamerasReset();
    PlatformMainQueueDrain();  // the reset's hot-plug notices, before the delegate listens
    MainThreadSetHost(CoreWebcams::Run);

    IApplication* app = PlatformApp();
    PhoneIosDelegate delegate{app};
    const std::string builtIn = SimulatedBuiltInCamera().uniqueID;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool stopped = false;
    std::function<void()> poll = [&] {
        std::shared_ptr<ActiveCamera> camera = delegate.activeCameras.empty() ? nullptr : delegate.activeCameras[0];
        // The stop request has reached the delegate, and the full-intra request before it.
        stopped = camera && !camera->startFlag && camera->fullIntraRequest == 1;
        if (stopped || std::chrono::steady_clock::now() > deadline) app->Terminate();
        else app->PerformAfterDelay(20, poll);
    };
    app->PerformAfterDelay(0, poll);
    app->SetDelegate(&delegate);
    EXPECT_EQ(0, app->Run());
    while (CoreWebcams::core.running || MainCoreDone() || MainStopPending())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    CoreWebcams& core = CoreWebcams::core;
    EXPECT_TRUE(stopped) << "within 30 s: " << core.samples.size() << " pictures, then no full-intra request and stop";
    EXPECT_EQ(5u, core.queried.load());
    // Front cameras first; the query's context came back with its result.
    EXPECT_EQ((std::vector<std::string>{builtIn + " front", SimulatedUsbCamera().uniqueID}), core.added);
    ASSERT_GE(core.samples.size(), (size_t)wantedPictures);
    for (size_t i = 0; i < core.samples.size(); i++) {
        const CoreWebcams::Sample& s = core.samples[i];
        EXPECT_EQ((long)i, s.counter) << "picture " << i;
        EXPECT_EQ(640, s.width);
        EXPECT_EQ(360, s.height);
        EXPECT_EQ(640u * 360 * 3 / 2, s.length);
        if (i > 0) {
            // Ten pictures a second on the 90 kHz clock, give or take a late frame.
            u32 step = s.timestamp - core.samples[i - 1].timestamp;
            EXPECT_GE(step, 3000u);
            EXPECT_LE(step, 45000u);
        }
    }
    EXPECT_FALSE(delegate.state.webcam_active);
    EXPECT_EQ(1u, delegate.activeCameras.size());

    PlatformMainQueueDrain();
    PlatformAppReset();
    SetDocumentsDirectory(nullptr);
    unsetenv("HUBLIO_RUNNING_APPS");
    std::filesystem::remove_all(dir);
}

using Lines = std::vector<std::string>;

class DelegateCameraRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformAppReset();
        PlatformMainQueueDrain();
        CaptureAccessReset();
        SimulatedCamerasReset();
        SimulatedCamerasSetPaced(false);
        PlatformMainQueueDrain();
        delegate = std::make_unique<PhoneIosDelegate>(PlatformApp());
        delegate->init_system();
        delegate->state.videoPermissionGranted = true;
        core.Take();
    }
    void TearDown() override
    {
        PlatformMainQueueDrain();
        core.Take();  // pictures still on the ring go back to their cameras
        delegate.reset();
        PlatformMainQueueDrain();
        CaptureAccessReset();
        SimulatedCamerasReset();
        PlatformAppReset();
    }

    // The cameras that capture once the requests so far have run on the video queue.
    Lines Capturing()
    {
        delegate->videoDispatchQueue->Sync([] {});
        std::vector<SimulatedCameraModel> models = SimulatedCameraModels();
        std::vector<unsigned> before;
        for (const SimulatedCameraModel& m : models) before.push_back(SimulatedCameraFrames(m.uniqueID));
        SimulatedCamerasStep();
        Lines capturing;
        for (size_t i = 0; i < models.size(); i++)
            if (SimulatedCameraFrames(models[i].uniqueID) > before[i]) capturing.push_back(models[i].uniqueID);
        PlatformMainQueueDrain();
        return capturing;
    }
    // What the core heard apart from the pictures.
    Lines Heard()
    {
        PlatformMainQueueDrain();
        Lines heard;
        for (const std::string& e : core.Take())
            if (e.rfind("11:", 0) != 0) heard.push_back(e);
        return heard;
    }

    const std::string front = SimulatedBuiltInCamera().uniqueID;
    const std::string usb = SimulatedUsbCamera().uniqueID;
    CoreReader core{true};
    std::unique_ptr<PhoneIosDelegate> delegate;
};

TEST_F(DelegateCameraRequests, OneObjectPerCameraCapturesWhileStarted)
{
    PhoneIosDelegate& d = *delegate;
    d.formsStartWebcam(front.c_str(), "a", 640, 360, false);
    d.formsStartWebcam(front.c_str(), "b", 320, 180, true);
    ASSERT_EQ(d.activeCameras.size(), 1u) << "a second start only updates the camera";
    EXPECT_EQ(Capturing(), Lines{front});
    d.formsStartWebcam(usb.c_str(), "c", 640, 360, false);
    EXPECT_EQ(Capturing(), (Lines{front, usb}));

    // Unknown identifiers change nothing.
    d.formsStopWebcam("nobody");
    d.formsWebcamFullIntraRequest("nobody");
    EXPECT_EQ(Capturing(), (Lines{front, usb}));
    d.formsWebcamFullIntraRequest(usb.c_str());
    EXPECT_EQ(d.activeCameras[0]->fullIntraRequest, 0u);
    EXPECT_EQ(d.activeCameras[1]->fullIntraRequest, 1u);

    d.formsStopWebcam(front.c_str());
    EXPECT_TRUE(d.state.webcam_active) << "the USB camera still runs";
    EXPECT_EQ(Capturing(), Lines{usb});
    d.formsStopWebcam(usb.c_str());
    EXPECT_FALSE(d.state.webcam_active);
    EXPECT_EQ(Capturing(), Lines{});
    EXPECT_EQ(d.activeCameras.size(), 2u) << "stopped cameras stay listed";
}

TEST_F(DelegateCameraRequests, WithoutPermissionNothingCapturesUntilTheStatesAreAppliedWithIt)
{
    PhoneIosDelegate& d = *delegate;
    d.state.videoPermissionGranted = false;
    d.formsStartWebcam(front.c_str(), "a", 640, 360, false);
    d.formsStartWebcam(usb.c_str(), "b", 640, 360, false);
    d.formsStopWebcam(usb.c_str());
    EXPECT_TRUE(d.state.webcam_active);
    EXPECT_EQ(d.activeCameras.size(), 2u);
    EXPECT_EQ(Capturing(), Lines{});
    d.state.videoPermissionGranted = true;
    d.configureVideoSessions();
    EXPECT_EQ(Capturing(), Lines{front});
}

// Blanking stops the front camera for good; the orientation entries change nothing.
TEST_F(DelegateCameraRequests, BlankingStopsFrontCamerasOnly)
{
    PhoneIosDelegate& d = *delegate;
    d.formsStartWebcam(front.c_str(), "a", 640, 360, false);
    d.formsStartWebcam(usb.c_str(), "b", 640, 360, false);
    d.ApplicationPerform("startOrientationMonitoring_:", nullptr);
    d.ApplicationPerform("stopOrientationMonitoring_:", nullptr);
    EXPECT_EQ(Capturing(), (Lines{front, usb}));
    d.ApplicationPerform("blankCamerasTimeout:", nullptr);
    EXPECT_TRUE(d.state.camerasBlanked);
    EXPECT_EQ(Capturing(), Lines{usb});
    d.formsStartWebcam(front.c_str(), "c", 640, 360, false);
    EXPECT_EQ(Capturing(), Lines{usb});
    EXPECT_TRUE(d.activeCameras[0]->startFlag) << "the core's wish is kept";
}

TEST_F(DelegateCameraRequests, DetectionReportsCamerasOnlyWithAccess)
{
    struct Case {
        bool offered;
        CaptureAuthorization status;
        bool reported;
    };
    const Case cases[] = {
        {true, CaptureAuthorization::Authorized, true},
        {true, CaptureAuthorization::Denied, false},
        {true, CaptureAuthorization::NotDetermined, false},
        {false, CaptureAuthorization::Denied, true},  // a system that does not ask
    };
    for (const Case& c : cases) {
        CaptureAccessSetOffered(c.offered);
        CaptureAccessSetStatus(CaptureMedia::Video, c.status);
        delegate->formsDetectWebcams("ctx");
        Lines expected{"8:ctx"};
        if (c.reported)
            expected = {"6:" + front + ",1,0,ctx," + SimulatedBuiltInCamera().name,
                        "6:" + usb + ",0,0,ctx," + SimulatedUsbCamera().name, "8:ctx"};
        EXPECT_EQ(Heard(), expected) << "offered " << c.offered << " status " << (int)c.status;
    }
    delegate->formsDetectWebcams(nullptr);
    EXPECT_EQ(Heard().back(), "8:(null)");
}

}  // namespace
