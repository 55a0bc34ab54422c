#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/data_directory.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/core/main_thread.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/app_bridge/ios_cursor.h"
#include "platform/cookie_storage/cookie_storage.h"
#include "platform/documents/documents_dir.h"
#include "platform/launcher/launcher.h"
#include "platform/tone_playback/tone_playback.h"
#include "platform/user_defaults/user_defaults.h"
#include "sdk/common/log/trace_capture.h"

namespace {

constexpr unsigned traceFlushMs = 250;
// The launcher application, which a running plug-in tells to quit.
constexpr const char* launcherBundleId = "org.hublio.launcher";

}  // namespace

void PhoneIosDelegate::CreateFolder(const std::string& path, const char* what)
{
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return;
    ios_printf("Create %s directory %s failed: %s", what, path.c_str(), strerror(errno));
}

void PhoneIosDelegate::FlushTrace()
{
    trace_capture_flush();
    traceFlush = app->PerformAfterDelay(traceFlushMs, [this] { FlushTrace(); });
}

void PhoneIosDelegate::ApplicationDidFinishLaunching()
{
    trace_capture_start();
    launchNotification = app->LaunchUserNotification();
    for (const std::string& id : LauncherRunningApplications()) {
        if (id != launcherBundleId) continue;
        ios_printf("Launcher application is running %s", id.c_str());
        app->PostDistributedNotification("KillClientLauncher", id);
        break;
    }
    // The Documents folder and its parents are the user's alone; failures are logged and the
    // start goes on.
    std::string documents = DocumentsDirectory();
    if (!CreateDocumentsDirectory())
        ios_printf("Create files directory %s failed: %s", documents.c_str(), strerror(errno));
    CreateFolder(documents + "/Downloads", "downloads");
    if (!SetDataDirectory(documents.c_str())) ios_printf("Data directory %s is too long", documents.c_str());
    FlushTrace();
    CallHook(hooks.crashReportsSetUp);
    SetWebStorageDefaults(documents);
    start_system();
    CallHook(hooks.startReachabilityTask);
    ios_printf("didFinishLaunching %s %d", launchNotification.empty() ? "launch" : launchNotification.c_str(),
               CallHook(hooks.push_autostart));
    app->Activate();
}

void PhoneIosDelegate::SetWebStorageDefaults(const std::string& documents)
{
    UserDefaultsSetString("WebKitLocalStorageDatabasePathPreferenceKey", documents + "/LocalStorage");
    UserDefaultsSetString("WebDatabaseDirectory", documents + "/WebDatabase");
    UserDefaultsSynchronize();
    HttpCookieStorageSetAcceptPolicy(CookieAcceptPolicy::Always);
}

void PhoneIosDelegate::start_system()
{
    std::string documents = DocumentsDirectory();
    CreateFolder(documents + "/Ringtones", "ringtones");
    CreateFolder(documents + "/NotificationTones", "notification tones");
    RingtoneListsBuild();
    state.defaultTunesData = std::string("<tunes>") + RingtoneListText() + "</tunes>";
    state.defaultTonesData = std::string("<tones>") + NotificationToneListText() + "</tones>";
    ios_tunes_xml = state.defaultTunesData.c_str();
    ios_tones_xml = state.defaultTonesData.c_str();
    if (!ios_cursor_image) FillCursorCache();
    MainThreadStart();
    ios_event->Enqueue(eventUiStarted, {IosArg::Flag(false)});
    try_start_ui();
    forms->event_pause_subscriptions(state.didEnterBackground);
    CallHook(hooks.configureVideoSessions);
}

void PhoneIosDelegate::FillCursorCache()
{
    // Filled once per process: application sharing reads it from other threads afterwards.
    static IosCursorImage image;
    double hotX = 0, hotY = 0;
    PlatformPointingHandCursor(&image.rgba, &image.width, &image.height, &hotX, &hotY);
    ios_cursor_hotspot = {hotX * 2, hotY * 2};
    ios_cursor_image = &image;
}
