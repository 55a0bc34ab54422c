#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "audio/coreaudio/ios_dsp.h"
#include "platform/app_bridge/ios_bridge.h"
#include "sdk/common/loop/iomux.h"

namespace {

constexpr AudioObjectPropertyAddress devicesAddress = {kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                                       kAudioObjectPropertyElementMain};

enum : byte { pipeDevicesChanged = 0, pipeEventsNow = 1, pipeEventsDelayed = 2 };

}  // namespace

void ios_dsp::SetUpDeviceSide()
{
    int fds[2];
    if (pipe(fds) != 0) {
        ios_printf("%s cannot create device change pipe", "AUDIO");
    } else {
        pipeValid = true;
        for (int f : fds) {
            int flags = fcntl(f, F_GETFL);
            if (flags < 0) ios_printf("%s cannot fcntl(F_GETFL)", "AUDIO");
            else if (fcntl(f, F_SETFL, flags | O_NONBLOCK) < 0) ios_printf("%s cannot fcntl(F_SETFL)", "AUDIO");
            fcntl(f, F_SETFD, FD_CLOEXEC);
        }
        mux->FDUnblock(fds[0]);
        mux->FDRegister(fds[0], this, false);
        pipeWrite = fds[1];
    }
    if (provider) provider->Initialize(this);
    listening = AudioObjectAddPropertyListener(kAudioObjectSystemObject, &devicesAddress, DeviceListenerProc, this) == 0;
}

void ios_dsp::TearDownDeviceSide()
{
    // The listener goes first: it may be writing to the pipe on its own thread until then.
    if (listening) AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &devicesAddress, DeviceListenerProc, this);
    listening = false;
    delete provider;
    provider = nullptr;
    relayProvider = nullptr;  // one of the providers just deleted
    if (pipeValid) {
        mux->FDClose(this);
        close(pipeWrite.exchange(-1));
        pipeValid = false;
    }
    devices.Clear();
}

OSStatus ios_dsp::DeviceListenerProc(AudioObjectID, UInt32 count, const AudioObjectPropertyAddress* addresses, void* context)
{
    for (UInt32 i = 0; i < count; i++)
        if (addresses[i].mSelector == kAudioHardwarePropertyDevices) ((ios_dsp*)context)->WritePipe(pipeDevicesChanged);
    return 0;
}

void ios_dsp::EventsPending(IHeadsetProvider*, bool delayed)
{
    WritePipe(delayed ? pipeEventsDelayed : pipeEventsNow);
}

void ios_dsp::WritePipe(byte b)
{
    int fd = pipeWrite.load();
    if (fd >= 0 && write(fd, &b, 1) != 1) ios_printf("%s device change pipe full", "AUDIO");
}

void ios_dsp::IoContextNotify(bool readable, bool)
{
    byte b;
    while (fd >= 0 && read(fd, &b, 1) == 1) {
        if (b == pipeEventsNow) {
            if (provider) provider->ProcessEvents();
            pollingTimer.Cancel();
        } else if (b == pipeEventsDelayed) {
            if (!pollingTimer.IsRunning()) pollingTimer.Start(100);
        } else if (!closing) {
            PostQuery(nullptr);
        }
    }
}

void ios_dsp::TimerOnTimeout(ios_dsp_polling_timer*)
{
    if (!closing && provider) provider->ProcessEvents();
}

void ios_dsp::ReadDevices()
{
    HeadsetDevices headsets;
    if (!devices.Read(&headsets)) return;
    if (!provider) return;
    if (headsets.names.empty()) {
        provider->UsbDevicesChanged(0, nullptr, nullptr, nullptr);
        return;
    }
    std::vector<const char*> names;
    for (const std::string& n : headsets.names) names.push_back(n.c_str());
    provider->UsbDevicesChanged((unsigned)names.size(), names.data(), headsets.vendorIds.data(), headsets.productIds.data());
}

std::string ios_dsp::InputPart(const char* deviceId)
{
    std::string id = deviceId ? deviceId : "";
    return id.substr(0, id.find('\n'));
}

void ios_dsp::StartHookDevice(const char* deviceId)
{
    if (provider) provider->StartHookDevice(InputPart(deviceId).c_str());
}

void ios_dsp::StopHookDevice(const char* deviceId)
{
    if (provider) provider->StopHookDevice(InputPart(deviceId).c_str());
}

void ios_dsp::SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number, const char* name)
{
    if (provider) provider->SendHookKey(InputPart(deviceId).c_str(), key, callId, number, name);
}

void ios_dsp::Mute(bool on)
{
    ios_set_microphone_mute(on);
    if (provider) provider->Mute(on);
}

void ios_dsp::HookKeyReceived(const char* deviceName, u8 key)
{
    unsigned index = devices.FindHeadset(deviceName);
    bool found = index < devices.Count();
    ios_printf("%s HookKeyReceived %u %02x %s", "AUDIO", found ? 1u : 0u, key, deviceName ? deviceName : "");
    if (found && user) user->HookKeyReceived(devices.Entry(index).id.c_str(), key);
}
