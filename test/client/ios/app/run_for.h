#pragma once
// Runs the application's main run loop for a while, so that calls scheduled after a delay run.
// The application lists itself as running: HUBLIO_RUNNING_APPS should name a test folder.
#include "platform/application/application.h"
#include "platform/main_queue/main_queue.h"

inline void RunMainLoopFor(unsigned ms)
{
    struct Idle : UApplicationDelegate {};
    static Idle idle;
    IApplication* app = PlatformApp();
    UApplicationDelegate* before = app->Delegate();
    app->SetDelegate(&idle);
    app->PerformAfterDelay(ms, [app] { app->Exit(0); });
    app->Run();
    app->SetDelegate(before);
    PlatformMainQueueDrain();
}
