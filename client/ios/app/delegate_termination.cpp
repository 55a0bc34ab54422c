#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/app/url_schemes.h"
#include "client/ios/core/main_thread.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/workspace/workspace.h"
#include "sdk/common/log/trace_capture.h"

namespace {

constexpr unsigned shutdownFallbackMs = 2000;

}  // namespace

ApplicationTerminateReply PhoneIosDelegate::ApplicationShouldTerminate()
{
    ios_printf("applicationShouldTerminate");
    state.applicationTermination = true;
    forms_event_shutdown(1);
    return ApplicationTerminateReply::Later;
}

void PhoneIosDelegate::ApplicationWillTerminate()
{
    ios_printf("applicationWillTerminate");
}

void PhoneIosDelegate::forms_event_shutdown_(unsigned reason)
{
    // A second request (a signal during the shutdown, the core's own request) finds the first
    // under way.
    if (state.isShutdown) return;
    state.isShutdown = true;
    Command("CPU/SHUTDOWN", "");
    shutdownRunnable = app->PerformAfterDelay(shutdownFallbackMs, [this] {
        shutdownRunnable = 0;
        ios_printf("shutdown_no_response_runnable");
        shutdown_no_response_runnable();
    });
}

void PhoneIosDelegate::onResetNotify_()
{
    ios_printf("onResetNotify");
    // The core ended without a quit request: the system starts the application again.
    if (!state.isShutdown) WorkspaceOpenURL(std::string(restartScheme) + ":");
    if (shutdownRunnable) app->CancelPerform(shutdownRunnable);
    shutdownRunnable = 0;
    shutdown_no_response_runnable();
}

void PhoneIosDelegate::shutdown_no_response_runnable()
{
    // Once: the core's late reset after the fallback finds the application ending.
    if (coreStopped) return;
    coreStopped = true;
    MainThreadStop();
    if (traceFlush) app->CancelPerform(traceFlush);
    traceFlush = 0;
    pendingLocalNotifications.clear();
    presentedLocalNotifications.clear();
    CallHook(hooks.cancelAllLocalNotifications);
    trace_capture_flush();
    trace_capture_stop();
    // A quit the core asked for (the relay's "ClosePlugin") ends without a termination request;
    // its log ends as that of one does.
    if (!state.applicationTermination) {
        ApplicationWillTerminate();
        app->Exit(0);
    }
    else app->ReplyToApplicationShouldTerminate(true);
}
