#include <cstring>

#include "audio/coreaudio/ios_dsp.h"
#include "audio/headset/hook_keys.h"
#include "platform/app_bridge/ios_bridge.h"

namespace {

const unsigned rateTable[2] = {8000, 16000};

u8 RateIndex(unsigned rate)
{
    return rate == rateTable[0] ? 0 : 1;
}

bool FlagValue(const char* value)
{
    return value && value[0] != '0' && value[0] != 0;
}

}  // namespace

void ios_dsp::StartDevice(const char* deviceId, int mode, unsigned rate1, unsigned rate2)
{
    ios_printf("%s StartDevice %s %u %u %u", "AUDIO", deviceId ? deviceId : "", (unsigned)mode, rate1, rate2);
    requestedRates[0] = RateIndex(rate1);
    requestedRates[1] = RateIndex(rate2);
    unsigned index = devices.IndexOf(deviceId);
    requestedId = deviceId ? deviceId : "";
    if (index != 0) {
        int type = devices.Entry(index).type;
        handset = type == TYPE_HANDSET;
        handsfree = type == TYPE_HANDSFREE;
        headset = type == TYPE_HEADSET;
    } else {
        if (handset || handsfree) headset = 0;
        else headset = !headset;
        handset = 1;
        handsfree = 0;
    }
    CodecModeChange(ringing);
    update_dsp(false);
    capture.readIndex.store(capture.writeIndex.load(std::memory_order_acquire), std::memory_order_release);
    lastSeenPlaybackRead = playback.readIndex.load(std::memory_order_acquire);
    playback.writeIndex.store(lastSeenPlaybackRead, std::memory_order_release);
    processTimer.Start(1);
}

void ios_dsp::StopDevice(const char*)
{
    if (delayedOffTimer.IsRunning() || !(handset || handsfree || headset)) return;
    ios_printf("%s StopDevice delay", "AUDIO");
    delayedOffTimer.Start(1000);
}

void ios_dsp::TimerOnTimeout(ios_dsp_delayed_off_timer*)
{
    ios_printf("%s Codec mode change after delay", "AUDIO");
    requestedId.clear();
    if (!(handset || handsfree || headset)) return;
    handset = handsfree = headset = 0;
    CodecModeChange(ringing);
    update_dsp(true);
    processTimer.Cancel();
}

void ios_dsp::CodecModeChange(bool nowRinging)
{
    delayedOffTimer.Cancel();
    u8 r = nowRinging ? 1 : 0;
    bool earpiece = handset || (handsfree && earpieceProximity);
    bool speaker = handsfree && !earpieceProximity;
    bool headsetRoute = headset && !handset;
    bool wasEarpiece = wasHandset || (wasHandsfree && wasEarpieceProximity);
    bool wasSpeaker = wasHandsfree && !wasEarpieceProximity;
    bool wasHeadsetRoute = wasHeadset && !wasHandset;
    if (r != wasRinging || earpiece != wasEarpiece || speaker != wasSpeaker || headset != wasHeadset)
        ios_printf("%s Codec mode change %i%i%i%i%i->%i%i%i%i%i %s->%s", "AUDIO", wasRinging, wasHandset, wasHandsfree,
                   wasHeadset, wasEarpieceProximity, r, handset, handsfree, headset, earpieceProximity, currentId.c_str(),
                   requestedId.c_str());
    bool allClear = !r && !handset && !handsfree && !headset;
    if (r && !wasRinging) ios_call_presentation_start();
    else if (!r && wasRinging && !handset && !handsfree && !headset) ios_call_presentation_end();
    if (earpiece && !wasEarpiece) ios_handset_start();
    else if (wasEarpiece && allClear) ios_handset_end();
    if (speaker && !wasSpeaker) ios_speakerphone_start();
    else if (wasSpeaker && allClear) ios_speakerphone_end();
    if (headsetRoute && !wasHeadsetRoute) ios_headset_start();
    else if (wasHeadsetRoute && allClear) ios_headset_end();
    ringing = r;
    wasRinging = r;
    wasHandset = handset;
    wasHandsfree = handsfree;
    wasHeadset = headset;
    wasEarpieceProximity = earpieceProximity;
}

void ios_dsp::ShellKey(const char* key, const char* value)
{
    if (!key) return;
    if (!strcmp(key, "DSP/AUDIO-DEVICES-UPDATED")) {
        ReadDevices();
        if (user) user->AudioDeviceList(nullptr);
    } else if (!strcmp(key, "DSP/HEADSET-PLUGGED")) {
        bool plugged = FlagValue(value);
        if (plugged == headsetPlugged) return;
        headsetPlugged = plugged;
        QueryDevices(nullptr);
    } else if (!strcmp(key, "DSP/HEADSET-HOOK")) {
        for (unsigned i = 0; i < devices.Count(); i++) {
            if (devices.Entry(i).type != TYPE_HEADSET) continue;
            if (user) user->HookKeyReceived(devices.Entry(i).id.c_str(), KEY_EHS_TALK);
            return;
        }
    } else if (!strcmp(key, "DSP/EARPIECE-PROXIMITY")) {
        earpieceProximity = FlagValue(value);
        CodecModeChange(ringing);
        update_dsp(false);
    } else if (!strcmp(key, "PHONE/AUDIO-FOCUS-LOSS")) {
        ios_printf("Audio focus loss %i", FlagValue(value) ? 1 : 0);
    }
}
