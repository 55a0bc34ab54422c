#include <sys/stat.h>

#include "client/ios/app/ios_local_address.h"
#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/ios_async/main_requests.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/launcher/launcher.h"

namespace {

constexpr unsigned reachabilityUpMs = 13000;
constexpr unsigned reachabilityDownMs = 1000;

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

void PhoneIosDelegate::updateInterfaceWithReachability(IReachability* monitor, uint32_t ipAddress)
{
    NetworkStatus status = monitor ? monitor->CurrentReachabilityStatus() : NetworkStatus::NotReachable;
    bool was = state.connectivityUp;
    state.connectivityUp = status != NetworkStatus::NotReachable;
    state.reachability_ip_address = ipAddress;
    bool wifi = status == NetworkStatus::ReachableViaWiFi;
    ios_printf("updateInterfaceWithReachability %d->%d %d %d.%d.%d.%d", was, state.connectivityUp, wifi,
               ipAddress & 0xFF, ipAddress >> 8 & 0xFF, ipAddress >> 16 & 0xFF, ipAddress >> 24 & 0xFF);
    if (state.uiStarted) {
        MainPostConnectivity(state.connectivityUp, wifi);
        CallHook(hooks.updateNoMediaCall);
    }
    if (state.connectivityUp) startReachabilityTask();
}

void PhoneIosDelegate::reachabilityChanged(IReachability* monitor)
{
    updateInterfaceWithReachability(monitor, ios_local_ipv4_address());
}

void PhoneIosDelegate::pollReachability()
{
    uint32_t address = ios_local_ipv4_address();
    if (address != state.reachability_ip_address) updateInterfaceWithReachability(internetReachability.get(), address);
}

void PhoneIosDelegate::startReachabilityTask()
{
    if (!internetReachability) {
        internetReachability = ReachabilityForInternetConnection();
        internetReachability->StartNotifier();
    }
    if (reachabilityTimer) app->CancelPerform(reachabilityTimer);
    reachabilityTimer = app->PerformAfterDelay(state.connectivityUp ? reachabilityUpMs : reachabilityDownMs, [this] {
        reachabilityTimer = 0;
        reachabilityTaskTimeout();
    });
}

void PhoneIosDelegate::stopReachabilityTask()
{
    if (reachabilityTimer) app->CancelPerform(reachabilityTimer);
    reachabilityTimer = 0;
    ios_printf("reachability background stop");
}

void PhoneIosDelegate::reachabilityTaskTimeout()
{
    if (state.callPresentation) {
        updateInterfaceWithReachability(internetReachability.get(), ios_local_ipv4_address());
        return;
    }
    ios_printf("reachability background timeout");
    CallHook(hooks.stopPolling);
}

void PhoneIosDelegate::updateKeepAlive() {}

void PhoneIosDelegate::onRegistrationCheckConfirm_()
{
    ios_printf("Registration check confirm");
    if (!state.callPresentation) stopReachabilityTask();
}

void PhoneIosDelegate::onSignallingConnected_()
{
    ios_printf("Signalling connected");
    if (state.signallingConnected) return;
    state.signallingConnected = true;
    if (state.connectivityUp) startReachabilityTask();
}

void PhoneIosDelegate::onSignallingDisconnected_()
{
    ios_printf("Signalling disconnected");
    if (!state.signallingConnected) return;
    state.signallingConnected = false;
    if (state.connectivityUp) startReachabilityTask();
    else stopReachabilityTask();
}

void PhoneIosDelegate::launchSenncomSDK_()
{
    std::string support = LauncherLocalApplicationSupport();
    std::string path = support + "/Sennheiser/SenncomSDK/LaunchSecomSDK";
    if (!Exists(path)) {
        path = support + "/EPOS/SenncomSDK/launchSecomSDK";
        if (!Exists(path)) path = support + "/Sennheiser/SenncomSDK/launchSecomSDK";
    }
    if (!Exists(path)) {
        ios_printf("SenncomSDK does not exist path=%s", path.c_str());
        return;
    }
    // Started directly with the path as its one argument: a path never goes through a shell,
    // so there is no second attempt through one.
    std::string error;
    if (LauncherLaunchApplication(path, &error)) ios_printf("Launch SenncomSDK suceeded");
    else ios_printf("Launch SenncomSDK failed %s path=%s", error.c_str(), path.c_str());
}

void PhoneIosDelegate::audioSessionMayDeactivate()
{
    for (const std::shared_ptr<CxCall>& call : state.cxCalls)
        if (call && !call->released) return;
    CallHook(hooks.audioSessionWillDeactivate);
}
