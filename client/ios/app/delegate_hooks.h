#pragma once
// Steps of the life cycle that other parts of the shell carry out: crash reports, push
// registration, the reachability task, USB detection and system power, webcams and headset
// polling, local notifications, link opening and the logs. Each hook is empty until its owner sets it; an
// empty hook is skipped (a value hook answers 0).
#include <functional>
#include <string>

#include "platform/reachability/reachability.h"

struct DelegateHooks {
    // After launch.
    std::function<void()> crashReportsSetUp;
    std::function<int()> push_autostart;
    std::function<void()> startReachabilityTask;
    std::function<void()> stopReachabilityTask;
    // The user-interface start.
    std::function<void()> registerForRemoteNotification;
    std::function<void()> registerForSystemPower;
    std::function<void(IReachability* monitor)> reachabilityChanged;
    // With the Mac's own IPv4 address, which the owner looks up.
    std::function<void(IReachability* monitor)> updateInterfaceWithReachability;
    // A user notification that launched the application, by its identifier.
    std::function<void(const std::string& identifier)> didActivateNotification;
    // Webcams, USB detection, video sessions and headset polling.
    std::function<void(bool force)> ReportWebcams;
    std::function<void()> StartUsbDeviceDetection;
    std::function<void()> configureVideoSessions;
    std::function<void()> startPolling;
    std::function<void()> stopPolling;
    // The core's no-media-call message after a network change.
    std::function<void()> updateNoMediaCall;
    // The audio device layer's deactivation of the audio session.
    std::function<void()> audioSessionWillDeactivate;
    // Local notifications.
    std::function<void()> badgeUpdate;
    std::function<void()> cancelAllLocalNotifications;
    // Logs: saved into Documents (or not), mailed, cleared.
    std::function<void(bool on)> save_log;
    std::function<void()> email_logs;
    std::function<void()> clearLogs;
    // The URL of an internet get-URL event.
    std::function<void(const std::string& url)> handleGetURLEvent;
};

template <typename Hook, typename... Args> auto CallHook(const Hook& hook, Args&&... args) -> decltype(hook(args...))
{
    using Result = decltype(hook(args...));
    if (!hook) return Result();
    return hook(args...);
}
