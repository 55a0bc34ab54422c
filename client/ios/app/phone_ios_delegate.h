#pragma once
// The application delegate: brings the process up (the objects of the shell before launching
// finishes; the Documents folders, the ringtone lists and the core thread after), follows
// activation, and quits: a termination request becomes "CPU/SHUTDOWN" for the core, answered by
// the core's reset notification or, 2.0 s later, by the fallback, which stops the core thread and
// ends the application. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ios/app/forms_delegate.h"
#include "client/ios/app/ios_forms.h"
#include "client/ios/ios_async/async_queue.h"
#include "client/ios/ios_async/event_queue.h"
#include "client/ios/shell/delegate_state.h"
#include "client/ios/shell/shell_callable.h"
#include "platform/application/application.h"
#include "platform/serial_queue/serial_queue.h"

struct IosPhone;

class PhoneIosDelegate : public UApplicationDelegate, public IOSFormsDelegate, public UIosAsyncSignal {
public:
    explicit PhoneIosDelegate(IApplication* app);
    ~PhoneIosDelegate();
    PhoneIosDelegate(const PhoneIosDelegate&) = delete;
    PhoneIosDelegate& operator=(const PhoneIosDelegate&) = delete;

    // UApplicationDelegate
    void ApplicationWillFinishLaunching() override;
    void ApplicationDidFinishLaunching() override;
    void ApplicationWillResignActive() override;
    void ApplicationDidResignActive() override;
    void ApplicationWillBecomeActive() override;
    void ApplicationDidBecomeActive() override;
    ApplicationTerminateReply ApplicationShouldTerminate() override;
    void ApplicationWillTerminate() override;
    void ApplicationPerform(const char* method, const char* arg) override;

    // UIosAsyncSignal
    void IosAsyncSignalHandler(IosAsync* async) override;
    void* IosAsyncGetIdObj(int id) override;
    IosAsyncMethod IosAsyncResolve(const char* selector) override;

    // IOSFormsDelegate
    void formsSetLanguage() override;
    void formsSetFormsProperty(const char* key, const char* value) override;

    void init_system();
    void start_system();
    void try_start_ui();
    void forms_event_shutdown_(unsigned reason);
    void shutdown_no_response_runnable();
    void onResetNotify_();
    // Whether the application stays active after its window closes (asks the user once).
    bool hideApplication();
    void unhideApplication();

    // Answers of the UI's replies to the core (NO/YES of the Cocoa methods of the same names).
    bool applicationShouldTerminateAfterLastWindowClosed();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    DelegateState state;
    std::unique_ptr<IosEvent> ios_event;
    std::unique_ptr<IosAsync> ios_async;
    std::unique_ptr<IOSForms> forms;
    IosPhone* ios_phone = nullptr;
    // Camera and transcoding work.
    std::unique_ptr<PlatformSerialQueue> videoDispatchQueue;
    std::vector<std::string> remoteLocalNotifications, pendingLocalNotifications, presentedLocalNotifications;
    int dialer_claim = 0;

private:
    ShellLifeToken life;

public:
    // A line for the core's log.
    ShellCallable<void(const char*)> trc{life, this, &PhoneIosDelegate::trc_};
    ShellCallable<void(unsigned)> forms_event_shutdown{life, this, &PhoneIosDelegate::forms_event_shutdown_};

private:
    void trc_(const char* text);
    // Moves what standard error got into the trace file (and on to the terminal), four times a
    // second until the shutdown.
    void FlushTrace();
    void CreateFolder(const std::string& path, const char* what);
    void Command(const char* key, const char* value);

    IApplication* app;
    uint64_t shutdownRunnable = 0;
    uint64_t traceFlush = 0;
    bool coreStopped = false;
};
