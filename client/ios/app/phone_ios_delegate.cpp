#include "client/ios/app/phone_ios_delegate.h"

#include <cstring>

#include "client/ios/app/entitlements.h"
#include "client/ios/app/ios_local_address.h"
#include "client/ios/core/audio_session.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/ios_async/main_requests.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/documents/documents_dir.h"
#include "platform/tone_playback/tone_playback.h"

namespace {

}  // namespace

PhoneIosDelegate::PhoneIosDelegate(IApplication* app) : app(app)
{
    SetUpWebcams();
    hooks.crashReportsSetUp = [this] {
        std::string documents = DocumentsDirectory();
        crashReports = std::make_unique<CrashReports>(documents, CrashReporterFolder(documents));
        crashReports->crashReportsSetUp();
    };
    hooks.registerForSystemPower = [this] { registerForSystemPower(); };
    hooks.StartUsbDeviceDetection = [this] { StartUsbDeviceDetection(); };
    hooks.startReachabilityTask = [this] { startReachabilityTask(); };
    hooks.stopReachabilityTask = [this] { stopReachabilityTask(); };
    hooks.reachabilityChanged = [this](IReachability* monitor) { reachabilityChanged(monitor); };
    hooks.audioSessionWillDeactivate = [] { audioSessionWillDeactivate(); };
    hooks.badgeUpdate = [this] { badgeUpdate(); };
    hooks.startPolling = [this] { startPolling(); };
    hooks.stopPolling = [this] { stopPolling(); };
    hooks.push_autostart = [this] { return push_autostart() ? 1 : 0; };
    hooks.save_log = [this](bool on) { save_log_(on); };
    hooks.email_logs = [this] { email_logs_(); };
    hooks.clearLogs = [this] { clearLogs_(); };
    hooks.registerForRemoteNotification = [this] { registerForRemoteNotification(); };
    hooks.updateNoMediaCall = [this] { updateNoMediaCall(); };
    hooks.handleGetURLEvent = [this](const std::string& url) {
        ios_printf("handleGetURLEvent: %s", url.c_str());
        openURL(url, "");
    };
    hooks.cancelAllLocalNotifications = [this] { cancelAllLocalNotifications(); };
    hooks.didActivateNotification = [this](const std::string& identifier) {
        ILegacyUserNotificationCenter* legacy = PlatformLegacyNotificationCenter();
        if (!legacy) return;
        for (const LegacyNotification& n : legacy->DeliveredNotifications())
            if (n.identifier == identifier) {
                didActivateNotification(n, legacyActivationContentsClicked, "");
                return;
            }
    };
    hooks.updateInterfaceWithReachability = [this](IReachability* monitor) {
        updateInterfaceWithReachability(monitor, ios_local_ipv4_address());
    };
}

void PhoneIosDelegate::ApplicationWillFinishLaunching()
{
    ios_printf("applicationWillFinishLaunching");
    init_system();
    PlatformAppleEventManager()->SetEventHandler(kInternetEventClass, kAEGetURL,
                                                 [this](const AppleEventDescriptor& e) { handleGetURLEvent(e); });
}

void PhoneIosDelegate::init_system()
{
    // The rings exist before the core thread starts; the async side resolves its methods now.
    if (!usbDevicesContext) usbDevicesContext = UsbDevicesContextCreate();
    if (!systemPowerContext) systemPowerContext = new SystemPowerContext{};
    ios_async = std::make_unique<IosAsync>(iosAsyncTable, iosAsyncCount, this);
    ios_event = std::make_unique<IosEvent>(iosEventTable, iosEventCount);
    forms = std::make_unique<IOSForms>(0, ios_event.get());
    forms->formsDelegate = this;
    forms->pushDevelopment = EntitlementsPushDevelopment();
    dialer_claim = 3;
    ClearProcessFlags();
    state = DelegateState{};
    remoteLocalNotifications.clear();
    pendingLocalNotifications.clear();
    presentedLocalNotifications.clear();
    ios_phone = IosPhoneShared();
    videoDispatchQueue = std::make_unique<PlatformSerialQueue>("videoDispatchQueue");
}

void PhoneIosDelegate::trc_(const char* text)
{
    if (ios_event) ios_event->Enqueue(eventTrace, {IosArg::Text(text)});
}

void PhoneIosDelegate::Command(const char* key, const char* value)
{
    if (ios_event) ios_event->Enqueue(eventCommand, {IosArg::Text(key), IosArg::Text(value)});
}

void PhoneIosDelegate::ApplicationPerform(const char* method, const char* arg)
{
    if (!strcmp(method, "onResetNotify_:")) onResetNotify_();
    else if (!strcmp(method, "launchSenncomSDK_:")) launchSenncomSDK_();
    else if (!strcmp(method, "onRegistrationCheckConfirm_:")) onRegistrationCheckConfirm_();
    else if (!strcmp(method, "onSignallingConnected_:")) onSignallingConnected_();
    else if (!strcmp(method, "onSignallingDisconnected_:")) onSignallingDisconnected_();
    else if (!strcmp(method, "dialNumber_:")) dialNumber_(arg ? arg : "");
    else if (!strcmp(method, "forms_event_webcam_removed_:")) forms_event_webcam_removed_(arg);
    else if (!strcmp(method, "blankCamerasTimeout:")) blankCamerasTimeout();
    else if (!strcmp(method, "startOrientationMonitoring_:")) startOrientationMonitoring_();
    else if (!strcmp(method, "stopOrientationMonitoring_:")) stopOrientationMonitoring_();
    else if (!PerformPresentation(method)) ios_printf("%s", method);
}

void PhoneIosDelegate::IosAsyncSignalHandler(IosAsync* async)
{
    while (async->Dequeue()) {}
}

void* PhoneIosDelegate::IosAsyncGetIdObj(int id)
{
    return id == 0 ? forms.get() : nullptr;
}

IosAsyncMethod PhoneIosDelegate::IosAsyncResolve(const char* selector)
{
    return IOSForms::Resolve(selector);
}

void PhoneIosDelegate::formsSetLanguage()
{
    ios_printf("formsSetLanguage");
}

bool PhoneIosDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    ios_printf("applicationShouldTerminateAfterLastWindowClosed");
    return false;
}

bool PhoneIosDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    ios_printf("applicationShouldHandleReopen");
    unhideApplication();
    return true;
}

bool PhoneIosDelegate::applicationShouldOpenUntitledFile()
{
    ios_printf("applicationShouldOpenUntitledFile");
    return true;
}

bool PhoneIosDelegate::applicationOpenUntitledFile()
{
    ios_printf("applicationOpenUntitledFile");
    unhideApplication();
    return true;
}

bool PhoneIosDelegate::hideApplication()
{
    if (!state.activeAfterCloseAsked) {
        AlertAnswer answer = app->RunModalAlert(
            {"Stay active ?", "Stay active for incoming calls ?", {"No", "Yes"}, "Do not ask again"});
        state.activeAfterClose = answer.button == 1;
        Command("PHONE/ACTIVE-AFTER-CLOSE", state.activeAfterClose ? "1" : "0");
        state.activeAfterCloseAsked = answer.suppressed;
        Command("PHONE/ACTIVE-AFTER-CLOSE-ASKED", state.activeAfterCloseAsked ? "1" : "0");
    }
    if (state.activeAfterClose && app->GetActivationPolicy() == ActivationPolicy::Regular) {
        ios_printf("NSApplicationActivationPolicyProhibited");
        app->SetActivationPolicy(ActivationPolicy::Prohibited);
    }
    return state.activeAfterClose;
}

void PhoneIosDelegate::unhideApplication()
{
    if (app->GetActivationPolicy() == ActivationPolicy::Regular) return;
    ios_printf("NSApplicationActivationPolicyRegular");
    app->SetActivationPolicy(ActivationPolicy::Regular);
    app->Activate();
    app->Unhide();
}
