#include "audio/coreaudio/ios_dsp.h"

#include "platform/app_bridge/ios_bridge.h"
#include "sdk/common/loop/iomux.h"

namespace {

// The process's device; cleared when it is destroyed, so that the ringer and the shell's keys
// never reach a deleted one.
ios_dsp* theIosDsp = nullptr;

// The localized name of entry 0.
const char* DefaultDeviceName()
{
    return "Default";
}

}  // namespace

std::atomic<bool> ios_dsp::externallyManaged{false};
std::atomic<bool> ios_dsp::activated{false};
std::atomic<bool> ios_dsp::sessionHeld{false};

IAudioPhone* IAudioPhone::Create(IoMux* mux, IInstanceLog* log, int frameSamples8k, ISocketProvider* tcp,
                                 IHeadsetProvider* headsets)
{
    // The frame buffers hold 960 samples: 480 8-kHz samples at 16 kHz. The period is whole ms.
    if (frameSamples8k <= 0 || frameSamples8k > 480 || frameSamples8k % 8) {
        ios_printf("%s frame length %i refused", "AUDIO", frameSamples8k);
        delete headsets;
        return nullptr;
    }
    return new ios_dsp(mux, log, (unsigned)frameSamples8k, tcp, headsets);
}

ios_dsp::ios_dsp(IoMux* mux, IInstanceLog* log, unsigned frameSamples8k, ISocketProvider* tcp, IHeadsetProvider* headsets)
    : mux(mux),
      log(log),
      tcp(tcp),
      frameSamples8k(frameSamples8k),
      posts(mux, this, {"ios_dsp", this, nullptr, 0}),
      devices(DefaultDeviceName()),
      provider(headsets),
      delayedOffTimer(mux, this),
      processTimer(mux, this),
      pollingTimer(mux, this),
      reconnectTimer(mux, this)
{
    scratchList.mNumberBuffers = 1;
    scratchList.mBuffers[0] = {1, sizeof(scratch), scratch};
    theIosDsp = this;
    SetUpDeviceSide();
    ReadDevices();
}

ios_dsp::~ios_dsp()
{
    // The units' callbacks and the start thread use this object: none may outlive it.
    JoinStartThread();
    ReleaseUnits();
    TearDownDeviceSide();
    if (relaySocket) delete relaySocket;
    if (theIosDsp == this) theIosDsp = nullptr;
    sessionHeld = false;
}

void ios_dsp::TimerOnTimeout(ITimer* timer)
{
    if (timer == &delayedOffTimer) TimerOnTimeout(&delayedOffTimer);
    else if (timer == &processTimer) TimerOnTimeout(&processTimer);
    else if (timer == &pollingTimer) TimerOnTimeout(&pollingTimer);
    else if (timer == &reconnectTimer) TimerOnTimeout(&reconnectTimer);
}

ios_dsp* ios_dsp::Instance()
{
    return theIosDsp;
}

void ios_dsp::QueryDevices(void* context)
{
    if (!closing) PostQuery(context);
}

void ios_dsp::PostQuery(void* context)
{
    queryContexts.push_back(context);
    posts.Post(postedQuery);
}

void ios_dsp::PostedCall(unsigned call)
{
    if (call == postedClose) {
        CloseStep();
        return;
    }
    void* context = queryContexts.front();
    queryContexts.pop_front();
    AnswerQuery(context);
}

void ios_dsp::AnswerQuery(void* context)
{
    if (closing) return;
    ReadDevices();
    if (user) user->AudioDeviceList(context);
}

void ios_dsp::CloseStep()
{
    // From a later pass than the provider's completion, so that the provider is off the stack
    // when it is deleted.
    TearDownDeviceSide();
}

void ios_dsp::FinalClose()
{
    if (user) user->CloseAudioPhoneComplete();
}

void ios_dsp::Close()
{
    if (closing) return;
    closing = true;
    processTimer.Cancel();
    delayedOffTimer.Cancel();
    pollingTimer.Cancel();
    reconnectTimer.Cancel();
    // The hardware goes with the device: nothing may call back into it once it is deleted.
    JoinStartThread();
    ReleaseUnits();
    if (provider) {
        providerClosing = true;
        provider->Close();
        return;
    }
    posts.Post(postedClose);
    posts.Request();
}

void ios_dsp::CloseHeadsetProviderComplete(IHeadsetProvider* p)
{
    if (!providerClosing || p != provider) return;
    providerClosing = false;
    // The close completes after the close step and the queries posted before it.
    posts.Post(postedClose);
    posts.Request();
}
