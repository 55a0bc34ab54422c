#pragma once
// The UI's stand-in on the core thread: it reads the wake-up pipe and carries out what the
// request word asks (events of the UI ring, network reset, audio-session change), wakes the
// main thread once per loop pass when operations were posted for it, runs the graceful shutdown
// with its 1800 ms grace, and passes what the services tell the UI on as operations.
#include "client/ios/ios_async/main_requests.h"
#include "sdk/common/loop/io_context.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/timer.h"
#include "services/app_plugin_main.h"

class IoMux;
class ios_main_shutdown_timer : public ITimer {
public:
    using ITimer::ITimer;
};

class ios_main : public UIoContext,
                 public IIoMainLoopExtension,
                 public UAppClientMain,
                 public UTimerSubclass<ios_main_shutdown_timer>,
                 public UMainRequests {
public:
    explicit ios_main(IoMux* mux);
    ~ios_main() override;

    void IoContextNotify(bool readable, bool writable) override;
    void BeforePoll(int timeoutMs) override;
    void TimerOnTimeout(ios_main_shutdown_timer* timer) override;
    void MainNetworkReset() override;
    void MainAudioSessionChange() override;

    void LogFlagsChanged(TraceFlagRegistry* registry, const char* appName, const char* appDomain, u64 flags,
                         u8 disableHexdumps, UDebugLogFlags* source) override;
    void Shutdown() override;
    // The three form texts in the language of the given column (clamped to the table).
    void SetLanguage(int language);

    // The UI's "CPU/SHUTDOWN": every shutdown handler is asked to stop, and told after 1800 ms
    // that its time is up.
    void MainGracefulShutdown();

private:
    void SetFormsProperty(const char* key, const char* value);
    void PostFormTexts(u32 op, int column);

    IoMux* mux;
    ios_main_shutdown_timer shutdownTimer;
};

// The ios_main of the running core, null when none. Core thread.
extern ios_main* theIosMain;
