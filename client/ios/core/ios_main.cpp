#include "client/ios/core/ios_main.h"

#include <unistd.h>

#include "client/ios/core/ios_tables.h"
#include "client/ios/core/localized_text.h"
#include "client/ios/ios_async/signal_pipe.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"

ios_main* theIosMain = nullptr;

namespace {

constexpr u32 opAddLocalizedText = 0;
constexpr u32 opCreate = 1;
constexpr u32 opChangeLocalizedText = 2;
constexpr u32 opSetFormsProperty = 3;
constexpr unsigned shutdownGraceMs = 1800;
// The rows of the three form texts.
constexpr int formTextRows[3] = {24, 25, 39};

}  // namespace

ios_main::ios_main(IoMux* mux) : mux(mux), shutdownTimer(mux, this)
{
    mux->SetMainLoopExtension(this);
    int fd = MainSignalPipeReadFd();
    if (fd >= 0) {
        mux->FDUnblock(fd);
        mux->FDRegister(fd, this, false);
    }
    PostFormTexts(opAddLocalizedText, localizedEnglish);
    AsyncQueuePost(&theAsyncQueue, opCreate, {IosArg::Int(0)});
}

ios_main::~ios_main()
{
    // The UI closes the pipe once the core has finished; the core only stops reading it, so
    // that a wake the UI writes meanwhile never reaches a closed or reused descriptor.
    if (registered) mux->FDUnregister(this);
    MainSignalPipeReaderGone();
    mux->SetMainLoopExtension(nullptr);
}

void ios_main::IoContextNotify(bool readable, bool writable)
{
    byte b;
    while (read(fd, &b, 1) == 1) {}
    MainRequestTake(&theEventQueue, this);
}

void ios_main::BeforePoll(int timeoutMs)
{
    AsyncQueueSignalIfNew();
}

void ios_main::MainNetworkReset()
{
    AppPluginMain::NetworkDown();
    AppPluginMain::NetworkUp();
}

void ios_main::MainAudioSessionChange()
{
    theDebug->Printf("ios_main audio session changed");
}

void ios_main::MainGracefulShutdown()
{
    mux->Shutdown();
    shutdownTimer.Start(shutdownGraceMs);
}

void ios_main::TimerOnTimeout(ios_main_shutdown_timer* timer)
{
    mux->ShutdownTimeout();
}

void ios_main::LogFlagsChanged(TraceFlagRegistry* registry, const char* appName, const char* appDomain, u64 flags,
                               u8 disableHexdumps, UDebugLogFlags* source)
{
    SetFormsProperty("CPU/LOG-BROWSER", registry && (registry->flags >> 34 & 1) ? "1" : "0");
    SetFormsProperty("CPU/SAVE-LOG", registry && registry->AnyServiceFlags() ? "1" : "0");
}

void ios_main::Shutdown()
{
    SetFormsProperty("CPU/SHUTDOWN", "1");
}

void ios_main::SetLanguage(int language)
{
    PostFormTexts(opChangeLocalizedText, LocalizedColumn(language));
}

void ios_main::SetFormsProperty(const char* key, const char* value)
{
    AsyncQueuePost(&theAsyncQueue, opSetFormsProperty, {IosArg::Int(0), IosArg::Text(key), IosArg::Text(value)});
}

void ios_main::PostFormTexts(u32 op, int column)
{
    for (int row : formTextRows) AsyncQueuePost(&theAsyncQueue, op, {IosArg::Int(0), IosArg::Text(LocalizedText(row, column))});
}
