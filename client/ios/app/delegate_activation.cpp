#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/ios_async/main_requests.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/capture_access/capture_access.h"

void PhoneIosDelegate::ApplicationWillResignActive()
{
    ios_printf("applicationWillResignActive");
    state.didBecomeActive = false;
}

void PhoneIosDelegate::ApplicationDidResignActive()
{
    ios_printf("applicationDidResignActive %d %d", state.signallingConnected, state.connectivityUp);
    state.didEnterBackground = true;
    pendingLocalNotifications.clear();
    presentedLocalNotifications.clear();
    CallHook(hooks.badgeUpdate);
    if (forms) forms->event_pause_subscriptions(true);
}

void PhoneIosDelegate::ApplicationWillBecomeActive()
{
    ios_printf("applicationWillBecomeActive");
}

void PhoneIosDelegate::ApplicationDidBecomeActive()
{
    ios_printf("applicationDidBecomeActive %d %d", state.signallingConnected, state.connectivityUp);
    state.didBecomeActive = true;
    if (!state.uiStarted) return;
    WithdrawRemoteLocalNotifications();
    if (state.didEnterBackground) {
        state.didEnterBackground = false;
        CallHook(hooks.stopReachabilityTask);
        MainPostNetworkReset();
        NetworkStatus status =
            internetReachability ? internetReachability->CurrentReachabilityStatus() : NetworkStatus::NotReachable;
        MainPostConnectivity(state.connectivityUp, status == NetworkStatus::ReachableViaWiFi);
        if (forms) forms->event_pause_subscriptions(false);
    }
    if (VideoAuthorised()) {
        CallHook(hooks.ReportWebcams, false);
        CallHook(hooks.StartUsbDeviceDetection);
    }
    CallHook(hooks.startPolling);
}

void PhoneIosDelegate::WithdrawRemoteLocalNotifications()
{
    IUserNotificationCenter* current = PlatformCurrentNotificationCenter();
    ILegacyUserNotificationCenter* legacy = current ? nullptr : PlatformLegacyNotificationCenter();
    while (!remoteLocalNotifications.empty()) {
        const std::string id = remoteLocalNotifications.front().identifier;
        if (current) {
            current->RemovePendingNotificationRequests({id});
            current->RemoveDeliveredNotifications({id});
        } else if (legacy) {
            legacy->RemoveDeliveredNotification(id);
        }
        remoteLocalNotifications.erase(remoteLocalNotifications.begin());
    }
}

bool PhoneIosDelegate::VideoAuthorised()
{
    return !CaptureDeviceOffersAuthorization() ||
           CaptureDeviceAuthorizationStatus(CaptureMedia::Video) == CaptureAuthorization::Authorized;
}
