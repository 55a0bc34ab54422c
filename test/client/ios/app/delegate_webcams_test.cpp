// Cameras on the whole path: a webcam provider on the real core thread asks through ios_main, the
// delegate reports the simulated cameras and runs the one started, its pictures come back through
// the event ring to the provider's user with the counter in order; the full-intra request and the
// stop reach the camera.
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

}  // namespace
