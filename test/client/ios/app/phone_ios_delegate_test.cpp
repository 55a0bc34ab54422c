// The delegate's life cycle with the real core thread around a double of the service host: the
// launch, a termination request answered through "CPU/SHUTDOWN" and the core's reset, the 2.0 s
// fallback for a core that does not answer, a shutdown the core asks for, and the question
// whether to stay active after the window closes.
#include "client/ios/app/phone_ios_delegate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "appsharing/remote_control/remote_keyboard.h"
#include "client/ios/core/main_thread.h"
#include "client/ios/core/main_thread_testing.h"
#include "client/ios/ios_async/bridge_words.h"
#include "platform/app_bridge/ios_cursor.h"
#include "platform/application/application_testing.h"
#include "platform/cookie_storage/cookie_storage.h"
#include "platform/documents/documents_dir.h"
#include "platform/iokit/iokit_testing.h"
#include "platform/log/platform_log.h"
#include "platform/quartz_events/quartz_events_testing.h"
#include "platform/main_queue/main_queue.h"
#include "platform/reachability/reachability_testing.h"
#include "platform/tone_playback/tone_playback.h"
#include "platform/user_defaults/user_defaults.h"
#include "platform/user_defaults/user_defaults_testing.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/iomux.h"
#include "services/app_plugin_main.h"
#include "test/client/ios/app/core_reader.h"

namespace {

enum class HostMode { StopsAtOnce, Hangs, AsksToQuit, TypesKeys };

// The service host's double: one shutdown handler; a hang-up lets a hanging host go.
class HostDouble : public IShutdownHandler, public USignalHandler {
public:
    void Shutdown() override
    {
        if (mode != HostMode::Hangs) mux->ShutdownComplete(this);
    }
    void ShutdownTimeout() override {}
    void SignalReceived(int signal) override
    {
        if (signal != 1) return;
        mode = HostMode::StopsAtOnce;
        mux->Shutdown();
    }

    static int Run(IoMux* m, UAppClientMain* ui)
    {
        host.mux = m;
        m->AddShutdownHandler(&host);
        m->AddSignalHandler(&host);
        if (host.mode == HostMode::AsksToQuit) ui->Shutdown();
        // A viewer in control of a shared application types: remote control hands the keys on.
        if (host.mode == HostMode::TypesKeys && RemoteControlKeyboard()) {
            RemoteControlKeyboard()->KeyboardEvent(0, true);
            RemoteControlKeyboard()->KeyboardEvent(0, false);
        }
        running = true;
        m->Run();
        running = false;
        return 0;
    }

    static HostDouble host;
    static std::atomic<bool> running;
    IoMux* mux = nullptr;
    std::atomic<HostMode> mode{HostMode::StopsAtOnce};
};

HostDouble HostDouble::host;
std::atomic<bool> HostDouble::running{false};

class DelegateLifeCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dirTemplate[] = "/tmp/delegate-XXXXXX";
        ASSERT_TRUE(mkdtemp(dirTemplate));
        documents = std::string(dirTemplate) + "/Documents";
        SetDocumentsDirectory(documents.c_str());
        setenv("HUBLIO_RUNNING_APPS", (std::string(dirTemplate) + "/running").c_str(), 1);
        PlatformAppReset();
        PlatformMainQueueDrain();
        UserDefaultsReset();
        ReachabilityReset();
        IOKitTestingReset();
        MainThreadSetHost(HostDouble::Run);
        logFrom = PlatformLogNextId();
    }
    void TearDown() override
    {
        // A core left behind by the fallback ends before the next test starts one.
        while (HostDouble::running || MainCoreDone() || MainStopPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PlatformMainQueueDrain();
        PlatformAppReset();
        SetDocumentsDirectory(nullptr);
        unsetenv("HUBLIO_RUNNING_APPS");
        std::filesystem::remove_all(std::filesystem::path(documents).parent_path());
    }

    // Runs the application with the delegate; once the core's loop runs, then calls act.
    int Run(std::function<void()> act, PhoneIosDelegate* with = nullptr)
    {
        std::function<void()> poll = [this, act, &poll] {
            if (HostDouble::running) act();
            else app->PerformAfterDelay(5, poll);
        };
        app->PerformAfterDelay(0, poll);
        app->SetDelegate(with ? with : &delegate);
        return app->Run();
    }

    // The lines of the life cycle the delegate logged, in order.
    std::vector<std::string> Lines()
    {
        static const char* const kept[] = {"applicationWillFinishLaunching", "didFinishLaunching",
                                           "applicationDidBecomeActive", "applicationShouldTerminate",
                                           "shutdown_no_response_runnable", "onResetNotify", "Client iOS shutdown done",
                                           "applicationWillTerminate"};
        std::vector<std::string> lines;
        for (const PlatformLogMessage& m : PlatformLogRead(logFrom))
            for (const char* k : kept)
                if (m.text.rfind(k, 0) == 0) lines.push_back(k);
        return lines;
    }

    std::string documents;
    uint64_t logFrom = 0;
    IApplication* app = PlatformApp();
    PhoneIosDelegate delegate{PlatformApp()};
};

TEST_F(DelegateLifeCycle, ATerminationRequestQuitsThroughTheCoresShutdown)
{
    HostDouble::host.mode = HostMode::StopsAtOnce;
    EXPECT_EQ(Run([this] { app->Terminate(); }), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"applicationWillFinishLaunching", "didFinishLaunching",
                                                 "applicationDidBecomeActive", "applicationShouldTerminate",
                                                 "onResetNotify", "Client iOS shutdown done",
                                                 "applicationWillTerminate"}));
    EXPECT_TRUE(MainThreadLastStop().joined);
    EXPECT_FALSE(MainThreadLastStop().signalled);
    EXPECT_TRUE(delegate.state.isShutdown);
    EXPECT_TRUE(delegate.state.uiStarted);
    EXPECT_EQ(delegate.forms->localized_texts.size(), 3u) << "the core's form texts arrived";
    for (const char* folder : {"Downloads", "Ringtones", "NotificationTones"})
        EXPECT_TRUE(std::filesystem::is_directory(documents + "/" + folder)) << folder;
    EXPECT_EQ(delegate.state.defaultTunesData, "<tunes></tunes>");
}

// Keys that remote control hands to the UI bridge on the core thread reach the desktop as
// keyboard events posted at the HID tap, with the modifiers the local user holds.
TEST_F(DelegateLifeCycle, RemoteKeysArePostedAtTheHidTap)
{
    HostDouble::host.mode = HostMode::TypesKeys;
    QuartzSimTakePostedEvents();
    QuartzSimSetModifierFlags(kCGEventFlagMaskShift);
    int waited = 0;
    std::function<void()> poll = [&] {
        if (QuartzSimPostedEvents().size() >= 2 || (waited += 5) > 10000) app->Terminate();
        else app->PerformAfterDelay(5, poll);
    };
    EXPECT_EQ(Run(poll), 0);
    QuartzSimSetModifierFlags(0);
    std::vector<PostedInputEvent> posted = QuartzSimTakePostedEvents();
    ASSERT_EQ(posted.size(), 2u) << "the keys did not reach the desktop within 10 s";
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(posted[i].type, i == 0 ? kCGEventKeyDown : kCGEventKeyUp);
        EXPECT_EQ(posted[i].key, 0);
        EXPECT_EQ(posted[i].tap, kCGHIDEventTap);
        EXPECT_TRUE(posted[i].hasSource);
        EXPECT_EQ(posted[i].sourceState, kCGEventSourceStateCombinedSessionState);
        EXPECT_EQ(posted[i].flags, kCGEventFlagMaskShift);
    }
    EXPECT_EQ(QuartzSimLiveObjects(), 0);
}

TEST_F(DelegateLifeCycle, ACoreThatDoesNotAnswerIsStoppedByTheFallback)
{
    HostDouble::host.mode = HostMode::Hangs;
    EXPECT_EQ(Run([this] { app->Terminate(); }), 0);
    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[3], "applicationShouldTerminate");
    EXPECT_EQ(lines[4], "shutdown_no_response_runnable");
    EXPECT_EQ(lines.back(), "applicationWillTerminate");
    EXPECT_TRUE(MainThreadLastStop().signalled) << "the core was waited for, then signalled";
}

TEST_F(DelegateLifeCycle, AShutdownTheCoreAsksForEndsWithoutATerminationRequest)
{
    HostDouble::host.mode = HostMode::AsksToQuit;
    EXPECT_EQ(Run([] {}), 0);
    std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "onResetNotify"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "applicationShouldTerminate"), 0);
    // The log ends as that of a termination request does.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "applicationWillTerminate"), 1);
    EXPECT_EQ(lines.back(), "applicationWillTerminate");
    EXPECT_FALSE(delegate.state.applicationTermination);
}

TEST_F(DelegateLifeCycle, StayingActiveAfterCloseIsAskedUntilTheUserSaysNotToAskAgain)
{
    delegate.ApplicationWillFinishLaunching();
    CoreReader core;
    PlatformAppQueueAlertAnswer({1, false});  // "Yes"
    PlatformAppQueueAlertAnswer({0, true});   // "No", do not ask again
    EXPECT_TRUE(delegate.hideApplication());
    EXPECT_EQ(app->GetActivationPolicy(), ActivationPolicy::Prohibited) << "no Dock icon while staying active";
    EXPECT_FALSE(delegate.hideApplication());
    EXPECT_FALSE(delegate.hideApplication()) << "not asked again";
    EXPECT_EQ(PlatformAppTakeAlerts().size(), 2u);
    EXPECT_EQ(core.Take(), (std::vector<std::string>{
                               "1:PHONE/ACTIVE-AFTER-CLOSE=1", "1:PHONE/ACTIVE-AFTER-CLOSE-ASKED=0",
                               "1:PHONE/ACTIVE-AFTER-CLOSE=0", "1:PHONE/ACTIVE-AFTER-CLOSE-ASKED=1"}));
    delegate.unhideApplication();
    EXPECT_EQ(app->GetActivationPolicy(), ActivationPolicy::Regular);
}

// Every step the life cycle leaves to another part of the shell has its owner from the start.
TEST_F(DelegateLifeCycle, NoHookIsLeftEmpty)
{
    const DelegateHooks& h = delegate.hooks;
    const std::pair<const char*, bool> hooks[] = {
        {"crashReportsSetUp", (bool)h.crashReportsSetUp},
        {"push_autostart", (bool)h.push_autostart},
        {"startReachabilityTask", (bool)h.startReachabilityTask},
        {"stopReachabilityTask", (bool)h.stopReachabilityTask},
        {"registerForRemoteNotification", (bool)h.registerForRemoteNotification},
        {"registerForSystemPower", (bool)h.registerForSystemPower},
        {"reachabilityChanged", (bool)h.reachabilityChanged},
        {"updateInterfaceWithReachability", (bool)h.updateInterfaceWithReachability},
        {"didActivateNotification", (bool)h.didActivateNotification},
        {"ReportWebcams", (bool)h.ReportWebcams},
        {"StartUsbDeviceDetection", (bool)h.StartUsbDeviceDetection},
        {"configureVideoSessions", (bool)h.configureVideoSessions},
        {"startPolling", (bool)h.startPolling},
        {"stopPolling", (bool)h.stopPolling},
        {"updateNoMediaCall", (bool)h.updateNoMediaCall},
        {"audioSessionWillDeactivate", (bool)h.audioSessionWillDeactivate},
        {"badgeUpdate", (bool)h.badgeUpdate},
        {"cancelAllLocalNotifications", (bool)h.cancelAllLocalNotifications},
        {"save_log", (bool)h.save_log},
        {"email_logs", (bool)h.email_logs},
        {"clearLogs", (bool)h.clearLogs},
        {"handleGetURLEvent", (bool)h.handleGetURLEvent},
    };
    for (const auto& [name, set] : hooks) EXPECT_TRUE(set) << name;
}

// The launch's steps in their order, with the other parts' hooks; the web storage defaults, the
// cookie policy, the catalogues and the cursor cache; dealloc takes the catalogues back.
TEST_F(DelegateLifeCycle, LaunchRunsItsStepsInOrderAndDeallocWithdrawsTheCatalogues)
{
    HostDouble::host.mode = HostMode::StopsAtOnce;
    HttpCookieStorageSetAcceptPolicy(CookieAcceptPolicy::OnlyFromMainDocumentDomain);
    PlatformAppSetLaunchNotification("missed-7");
    auto d = std::make_unique<PhoneIosDelegate>(app);
    std::vector<std::string> steps;
    auto step = [&steps](const char* name) { return [&steps, name] { steps.push_back(name); }; };
    d->hooks.crashReportsSetUp = step("crash reports");
    d->hooks.startReachabilityTask = step("reachability task");
    d->hooks.registerForRemoteNotification = step("push registration");
    d->hooks.registerForSystemPower = step("system power");
    d->hooks.StartUsbDeviceDetection = step("usb detection");
    d->hooks.configureVideoSessions = step("video sessions");
    d->hooks.startPolling = step("headset polling");
    d->hooks.ReportWebcams = [&steps](bool force) { steps.push_back(force ? "webcams forced" : "webcams"); };
    d->hooks.didActivateNotification = [&steps](const std::string& id) { steps.push_back("activated " + id); };
    d->hooks.updateInterfaceWithReachability = [&steps](IReachability* monitor) {
        steps.push_back(monitor && monitor->CurrentReachabilityStatus() == NetworkStatus::ReachableViaWiFi
                            ? "interface wifi"
                            : "interface ?");
    };
    d->hooks.push_autostart = [] { return 1; };
    std::string tunes, tones;
    EXPECT_EQ(Run(
                  [&] {
                      tunes = ios_tunes_xml.load();
                      tones = ios_tones_xml.load();
                      app->Terminate();
                  },
                  d.get()),
              0);
    EXPECT_EQ(steps, (std::vector<std::string>{"crash reports", "webcams", "usb detection", "system power",
                                               "interface wifi", "activated missed-7", "video sessions",
                                               "reachability task", "push registration", "webcams", "usb detection",
                                               "headset polling"}));
    bool logged = false;
    for (const PlatformLogMessage& m : PlatformLogRead(logFrom)) logged |= m.text == "didFinishLaunching missed-7 1";
    EXPECT_TRUE(logged);
    EXPECT_EQ(UserDefaultsString("WebKitLocalStorageDatabasePathPreferenceKey"), documents + "/LocalStorage");
    EXPECT_EQ(UserDefaultsString("WebDatabaseDirectory"), documents + "/WebDatabase");
    EXPECT_EQ(UserDefaultsSynchronizations(), 1);
    EXPECT_EQ(HttpCookieStorageAcceptPolicy(), CookieAcceptPolicy::Always);
    EXPECT_EQ(tunes, "<tunes></tunes>");
    EXPECT_EQ(tones, "<tones></tones>");

    // The cursor cache: the pointing-hand cursor, its hot spot in pixels.
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    double hotX = 0, hotY = 0;
    PlatformPointingHandCursor(&rgba, &width, &height, &hotX, &hotY);
    ASSERT_NE(ios_cursor_image, nullptr);
    EXPECT_EQ(ios_cursor_image->rgba, rgba);
    EXPECT_EQ(ios_cursor_hotspot.x, hotX * 2);
    EXPECT_EQ(ios_cursor_hotspot.y, hotY * 2);

    EXPECT_EQ(ReachabilityObservers(), 1);
    d.reset();
    EXPECT_EQ(ios_tunes_xml.load(), nullptr);
    EXPECT_EQ(ios_tones_xml.load(), nullptr);
    EXPECT_EQ(ReachabilityObservers(), 0);
}

// dealloc gives back the USB watch (every webcam's notification, the port, the iterator), a
// held display-sleep assertion and the power registration.
TEST_F(DelegateLifeCycle, DeallocReleasesTheUsbWatchAndThePowerRegistration)
{
    auto d = std::make_unique<PhoneIosDelegate>(app);
    d->ApplicationWillFinishLaunching();
    USBDevicesContext* usb = d->usbDevicesContext;
    ASSERT_NE(usb, nullptr);
    usb->port = IONotificationPortCreate(kIOMasterPortDefault);
    CFRunLoopAddSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(usb->port), kCFRunLoopDefaultMode);
    usb->iterator = IOKitTestingAddService();
    for (int i = 0; i < 2; i++) {
        auto entry = new USBDeviceEntry{};
        ASSERT_EQ(IOServiceAddInterestNotification(usb->port, IOKitTestingAddService(), kIOGeneralInterest,
                                                   usb_device_interest_callback, entry, &entry->notification),
                  KERN_SUCCESS);
        UsbDeviceListAppend(usb, entry);
    }
    SystemPowerContext* power = d->systemPowerContext;
    ASSERT_NE(power, nullptr);
    IOServiceInterestCallback powerMessage = [](void*, io_service_t, natural_t, void*) {};
    power->rootPort = IORegisterForSystemPower(power, &power->port, powerMessage, &power->notifier);
    CFRunLoopAddSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(power->port), kCFRunLoopDefaultMode);
    power->assertion = IOKitTestingCreateAssertion();
    IOKitTestingCounts before = IOKitTestingLive();
    EXPECT_EQ(before.objects, 7);  // the iterator, two devices, two notifications, the notifier, the root
    EXPECT_EQ(before.portsInRunLoop, 2);

    d.reset();
    IOKitTestingCounts after = IOKitTestingLive();
    EXPECT_EQ(after.objects, 2) << "only the two devices stay";
    EXPECT_EQ(after.ports, 0);
    EXPECT_EQ(after.portsInRunLoop, 0);
    EXPECT_EQ(after.rootConnections, 0);
    EXPECT_EQ(after.assertions, 0);
}

}  // namespace
