#include "client/ios/core/ios_main.h"

#include <unistd.h>

#include "audio/coreaudio/ios_dsp_entry.h"
#include "client/ios/core/localized_text.h"
#include "client/ios/ios_async/signal_pipe.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"

ios_main* theIosMain = nullptr;

namespace {

constexpr unsigned shutdownGraceMs = 1800;

}  // namespace

ios_main::ios_main(IoMux* mux) : mux(mux), shutdownTimer(mux, this)
{
    mux->SetMainLoopExtension(this);
    int fd = MainSignalPipeReadFd();
    if (fd >= 0) {
        mux->FDUnblock(fd);
        mux->FDRegister(fd, this, false);
    }
    PostFormTexts(IosAsyncOp::forms_add_localized_text, localizedEnglish);
    Post(IosAsyncOp::forms_create, {});
    // The video transcoders' frames go to the UI like every other operation.
    VideoTranscoderSetRequests(this);
    // Keys of a viewer controlling a shared application go to the UI like every other operation.
    RemoteControlSetKeyboard(this);
    // The webcam providers' requests go the same way; the UI's camera events come back to them.
    WebcamProviderSetRequests(this);
    IosSetVideoEvents(&webcamEvents);
}

ios_main::~ios_main()
{
    VideoTranscoderSetRequests(nullptr);
    RemoteControlSetKeyboard(nullptr);
    WebcamProviderSetRequests(nullptr);
    if (IosVideoEvents() == &webcamEvents) IosSetVideoEvents(nullptr);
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
    ios_dsp_update();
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
