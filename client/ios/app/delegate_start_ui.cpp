#include "client/ios/app/phone_ios_delegate.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/capture_access/capture_access.h"
#include "platform/intents/intents.h"
#include "platform/main_queue/main_queue.h"

namespace {

std::vector<NotificationCategory> NotificationCategories()
{
    auto button = [](const char* id, const char* title, bool destructive) {
        NotificationAction a;
        a.identifier = id;
        a.title = title;
        a.destructive = destructive;
        return a;
    };
    NotificationAction reply = button("reply", "Reply", false);
    reply.textInput = true;
    reply.textInputButtonTitle = "Reply";
    std::vector<NotificationCategory> categories = {
        {"call", {button("accept", "Accept", false), button("reject", "Reject", true)}, {}, true},
        {"conn", {button("disconnect", "Disconnect", true)}, {}, true},
        {"missed", {button("callback", "Callback", false)}, {}, true},
        {"decision", {button("yes", "Yes", false), button("no", "No", false)}, {}, true},
        {"reply", {reply}, {}, true},
    };
    return categories;
}


}  // namespace

void PhoneIosDelegate::try_start_ui()
{
    if (!AskMicrophone() || !AskCamera()) return;
    ios_printf("Refused permissions:%s%s", state.recordPermissionGranted ? "" : " microphone",
               state.videoPermissionGranted ? "" : " video");
    RegisterNotifications();
    DonateStartCallIntent();
    state.uiStarted = true;
    ReachabilityAddObserver(this, [this](IReachability* monitor) { CallHook(hooks.reachabilityChanged, monitor); });
    CallHook(hooks.registerForSystemPower);
    StartReachability();
    if (!launchNotification.empty()) CallHook(hooks.didActivateNotification, launchNotification);
    if (state.commands) {
        forms_event_open_permalink(ShellTextUtf8(state.commands));
        state.commands.reset();
    }
}

// The answer comes on another thread; the delegate is touched on the main queue only, and only
// while it lives.
void PhoneIosDelegate::AskAccess(CaptureMedia media, bool DelegateState::*granted)
{
    std::weak_ptr<char> alive = life.Weak();
    CaptureDeviceRequestAccess(media, [this, alive, granted](bool yes) {
        PlatformMainQueueAsync([this, alive, granted, yes] {
            if (alive.expired()) return;
            if (yes) state.*granted = true;
            try_start_ui();
        });
    });
}

bool PhoneIosDelegate::AskMicrophone()
{
    if (!CaptureDeviceOffersAuthorization()) {
        state.recordPermissionGranted = true;
        return true;
    }
    switch (CaptureDeviceAuthorizationStatus(CaptureMedia::Audio)) {
    case CaptureAuthorization::Authorized: state.recordPermissionGranted = true; return true;
    case CaptureAuthorization::NotDetermined: AskAccess(CaptureMedia::Audio, &DelegateState::recordPermissionGranted); return false;
    default: return true;
    }
}

bool PhoneIosDelegate::AskCamera()
{
    if (!CaptureDeviceOffersAuthorization()) {
        state.videoPermissionGranted = true;
        return true;
    }
    switch (CaptureDeviceAuthorizationStatus(CaptureMedia::Video)) {
    case CaptureAuthorization::Authorized:
        state.videoPermissionGranted = true;
        CallHook(hooks.ReportWebcams, false);
        CallHook(hooks.StartUsbDeviceDetection);
        return true;
    case CaptureAuthorization::NotDetermined: AskAccess(CaptureMedia::Video, &DelegateState::videoPermissionGranted); return false;
    default: return true;
    }
}

void PhoneIosDelegate::RegisterNotifications()
{
    if (ILegacyUserNotificationCenter* legacy = PlatformLegacyNotificationCenter()) legacy->SetDelegate(this);
    IUserNotificationCenter* current = PlatformCurrentNotificationCenter();
    if (!current) {
        CallHook(hooks.registerForRemoteNotification);
        return;
    }
    current->SetDelegate(this);
    current->SetNotificationCategories(NotificationCategories());
    ios_printf("registerUserNotificationSettings");
    std::weak_ptr<char> alive = life.Weak();
    current->RequestAuthorization(
        notificationAuthorizationBadge | notificationAuthorizationSound | notificationAuthorizationAlert |
            notificationAuthorizationCarPlay,
        [this, alive](bool granted, const std::string& error) {
            if (!error.empty()) ios_printf("UNUserNotificationCenter requestAuthorizationWithOptions failed %s", error.c_str());
            else ios_printf("UNUserNotificationCenter requestAuthorizationWithOptions succeeded.");
            PlatformMainQueueAsync([this, alive] {
                if (!alive.expired()) CallHook(hooks.registerForRemoteNotification);
            });
        });
}

void PhoneIosDelegate::DonateStartCallIntent()
{
    if (!StartCallIntentAnswersCallRecordInitialiser()) return;
    DonateStartCallInteraction([](const std::string& error) {
        if (!error.empty()) ios_printf("donateInteractionWithCompletion failed %s", error.c_str());
        else ios_printf("donateInteractionWithCompletion success");
    });
}

void PhoneIosDelegate::StartReachability()
{
    if (!internetReachability) {
        internetReachability = ReachabilityForInternetConnection();
        internetReachability->StartNotifier();
    }
    CallHook(hooks.updateInterfaceWithReachability, internetReachability.get());
}
