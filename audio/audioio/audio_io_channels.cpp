// Channels and the start and stop of the platform device.
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/audioio/audio_io_service.h"
#include "media/codec_facts.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/str_dup.h"

AudioChannelSlot* AudioIo::SlotOf(IAudioIoChannel* channel)
{
    for (unsigned i = 0; channel && i < slotsUsed; i++)
        if (slots[i].channel == channel) return &slots[i];
    // A channel of another service (or one already destroyed) must not touch our table.
    Debug::Instance()->Printf("AudioIo(%p) channel %p is not one of ours, ignored", static_cast<void*>(this),
                              static_cast<void*>(channel));
    return nullptr;
}

IAudioIoChannel* AudioIo::CreateChannel(UMediaIoChannel* channelUser)
{
    if (!phone) return nullptr;
    unsigned i = 0;
    while (i < slotsUsed && slots[i].channel) i++;
    if (i == slotsUsed) {
        if (slotsUsed == slotCapacity) {
            AudioChannelSlot* larger = new (std::nothrow) AudioChannelSlot[2 * slotCapacity]();
            if (!larger) return nullptr;
            memcpy(larger, slots, slotsUsed * sizeof(AudioChannelSlot));
            delete[] slots;
            slots = larger;
            slotCapacity *= 2;
        }
        slotsUsed++;
    }
    IAudioIoChannel* channel = IAudioIoChannel::Create(this, channelUser);
    slots[i] = AudioChannelSlot{channel, 0, 0, 0, 0, 0, 0, 0};
    Debug::Instance()->Printf("AudioIo(%p)::CreateChannel ch=%u audioIoChannel=%p user=%p", static_cast<void*>(this), i,
                              static_cast<void*>(channel), static_cast<void*>(channelUser));
    return channel;
}

void AudioIo::InitializeSlot(AudioChannelSlot& slot, int flag)
{
    slot.channel->Initialize(slot.coder, slot.sc, slot.packetizationMs, frameSamples8k, phone->GetMaxFrameSamples(),
                             kRates[playbackRateIndex], kRates[captureRateIndex], flag);
}

void AudioIo::InitializeChannel(IAudioIoChannel* channel, int coder, bool sc, int packetizationMs)
{
    if (!phone) return;
    AudioChannelSlot* slot = SlotOf(channel);
    if (!slot) return;
    slot->coder = coder;
    slot->sc = sc;
    slot->packetizationMs = packetizationMs;
    slot->rateIndex = SpeechFactsOf(coder).codecRate == kRates[1] ? 1 : 0;
    slot->initialized = 1;
    if (slot->opened) slot->active = 1;
    UpdateDsp(slot);
    InitializeSlot(*slot, settings ? settings->channelFlag : 0);
}

void AudioIo::ChannelOpened(IAudioIoChannel* channel)
{
    if (!phone) return;
    AudioChannelSlot* slot = SlotOf(channel);
    if (!slot) return;
    slot->opened = 1;
    if (slot->initialized && !slot->active) {
        slot->active = 1;
        UpdateDsp(slot);
        InitializeSlot(*slot, 0);
    }
}

void AudioIo::ChannelClosed(IAudioIoChannel* channel)
{
    AudioChannelSlot* slot = SlotOf(channel);
    Debug::Instance()->Printf("AudioIo(%p)::ChannelClosed audioIoChannel=%p ch(%p)=%p attached=%d opened=%d",
                              static_cast<void*>(this), static_cast<void*>(channel), static_cast<void*>(slot),
                              slot ? static_cast<void*>(slot->channel) : nullptr, slot ? slot->active : 0,
                              slot ? slot->opened : 0);
    if (!slot) return;
    slot->opened = 0;
    if (slot->active) {
        slot->active = 0;
        UpdateDsp(slot);
    }
}

void AudioIo::ChannelDestroyed(IAudioIoChannel* channel)
{
    Debug::Instance()->Printf("AudioIo(%p)::ChannelDestroyed audioIoChannel=%p", static_cast<void*>(this),
                              static_cast<void*>(channel));
    AudioChannelSlot* slot = SlotOf(channel);
    if (!slot) return;
    *slot = AudioChannelSlot{};
    if (state.Is(AudioIoState::ChannelsLeft)) Close(user);
}

void AudioIo::PostUpdate()
{
    if (ShutDown()) return;
    posts.Post(postedUpdateDsp);
}

void AudioIo::UpdateDsp(const AudioChannelSlot* skip)
{
    if (!phone) return;
    unsigned rate = 1;  // the device always runs at 16 kHz
    bool active = false;
    for (unsigned i = 0; i < slotsUsed; i++) {
        if (!slots[i].channel || !slots[i].active) continue;
        active = true;
        if (slots[i].rateIndex > rate) rate = slots[i].rateIndex;
    }
    const bool needed = active || tones.InProgress() || loopRequested;
    const bool rateChanged = rate != captureRateIndex || rate != playbackRateIndex;
    const bool wasNeeded = DeviceNeeded();
    anyActive = active;
    toneActive = tones.InProgress();
    loopActive = loopApplied = loopRequested;
    if (rateChanged) {
        captureRateIndex = playbackRateIndex = rate;
        for (unsigned i = 0; i < slotsUsed; i++)
            if (slots[i].channel && slots[i].active && &slots[i] != skip)
                InitializeSlot(slots[i], settings ? settings->channelFlag : 0);
    } else if (needed == wasNeeded) {
        return;  // the device already runs (or rests) as it should
    }
    if (needed)
        phone->StartDevice(currentDevice, deviceMode, kRates[captureRateIndex], kRates[playbackRateIndex]);
    else
        phone->StopDevice(currentDevice);
}

const char* AudioIo::StartDevice(void*, void*, const char* deviceId, int mode)
{
    Debug::Instance()->Printf("AudioIo(%p)::StartDevice %s -> %s (%d) audioPhone=%p", static_cast<void*>(this),
                              currentDevice ? currentDevice : "", deviceId ? deviceId : "", mode,
                              static_cast<void*>(phone));
    if (!phone) return nullptr;
    if (deviceId != currentDevice) {
        char* copy = str_dup(deviceId);
        free(currentDevice);
        currentDevice = copy;
    }
    deviceMode = mode;
    started = 1;
    if (DeviceNeeded())
        phone->StartDevice(currentDevice, deviceMode, kRates[captureRateIndex], kRates[playbackRateIndex]);
    return currentDevice;
}

void AudioIo::StopDevice(void*, const char* deviceId)
{
    Debug::Instance()->Printf("AudioIo(%p)::StopDevice %s (%d) audioPhone=%p", static_cast<void*>(this),
                              deviceId ? deviceId : "", deviceMode, static_cast<void*>(phone));
    if (!phone) return;
    started = 0;
    if (!DeviceNeeded()) return;
    if (tones.Finishing()) {
        tones.EndNow();
        toneActive = 0;
    }
    phone->StopDevice(deviceId);
}
