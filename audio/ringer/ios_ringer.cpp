#include "audio/ringer/ios_ringer.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "audio/coreaudio/coreaudio_property.h"
#include "audio/coreaudio/ios_dsp.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/tone_playback/tone_playback.h"
#include "sdk/common/loop/iomux.h"

namespace {

constexpr AudioObjectPropertyAddress devicesAddress = {kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                                       kAudioObjectPropertyElementMain};

// The part of a ringer device id after its first line feed, or all of it.
const char* OutputDeviceId(const char* deviceId)
{
    if (!deviceId) return nullptr;
    const char* lf = strchr(deviceId, '\n');
    return lf ? lf + 1 : deviceId;
}

void ReportRinging(bool on)
{
    if (ios_dsp* dsp = ios_dsp::Instance()) dsp->CodecModeChange(on);
}

}  // namespace

IRinger* IRinger::Create(IoMux* mux, IInstanceLog* log)
{
    return new ios_ringer(mux, log);
}

ios_ringer::ios_ringer(IoMux* mux, IInstanceLog* log)
    : mux(mux), log(log), user(nullptr), logName("RINGER"), ringtones(RingtoneListText(), "tune"),
      tones(NotificationToneListText(), "tone"), closing(false), pipeWrite(-1), pipeValid(false), listening(false),
      playing(false), ringing(false), posts(mux, this, {"ios_ringer", this, log, 0x8000})
{
    name[0] = 0;
    int fds[2];
    if (pipe(fds) != 0) {
        ios_printf("%s cannot create device change pipe", logName);
    } else {
        for (int f : fds) {
            int flags = fcntl(f, F_GETFL);
            if (flags < 0) ios_printf("%s cannot fcntl(F_GETFL)", logName);
            else if (fcntl(f, F_SETFL, flags | O_NONBLOCK) < 0) ios_printf("%s cannot fcntl(F_SETFL)", logName);
            fcntl(f, F_SETFD, FD_CLOEXEC);
        }
        mux->FDRegister(fds[0], this, false);
        pipeWrite = fds[1];
        pipeValid = true;
    }
    listening = AudioObjectAddPropertyListener(kAudioObjectSystemObject, &devicesAddress, DeviceListenerProc, this) == 0;
    EnumerateDevices();
}

ios_ringer::~ios_ringer() {}

OSStatus ios_ringer::DeviceListenerProc(AudioObjectID, UInt32 count, const AudioObjectPropertyAddress* addresses,
                                        void* context)
{
    ios_ringer* r = (ios_ringer*)context;
    byte b = 0;
    for (UInt32 i = 0; i < count; i++)
        if (addresses[i].mSelector == kAudioHardwarePropertyDevices && write(r->pipeWrite, &b, 1) != 1)
            ios_printf("%s device change pipe full", r->logName);
    return 0;
}

void ios_ringer::IoContextNotify(bool readable, bool)
{
    byte b;
    if (fd >= 0 && read(fd, &b, 1) == 1 && !closing) Post(queryDevices, nullptr);
}

void ios_ringer::Post(Query query, void* context)
{
    if (closing) return;
    contexts[query].push_back(context);
    posts.Post(query);
}

void ios_ringer::QueryDevices(void* context)
{
    Post(queryDevices, context);
}

void ios_ringer::QueryRingtones(void* context)
{
    Post(queryRingtones, context);
}

void ios_ringer::QueryNotificationTones(void* context)
{
    Post(queryTones, context);
}

void ios_ringer::PostedCall(unsigned call)
{
    void* context = contexts[call].front();
    contexts[call].pop_front();
    if (call == queryDevices) EnumerateDevices();
    if (!user) return;
    switch (call) {
    case queryDevices: user->RingerDeviceList(context); break;
    case queryRingtones: user->RingtoneList(context); break;
    case queryTones: user->NotificationToneList(context); break;
    }
}

void ios_ringer::FinalClose()
{
    if (user) user->CloseRingerComplete();
}

const char* ios_ringer::GetDeviceId(unsigned index)
{
    return index < devices.size() ? devices[index].id.c_str() : nullptr;
}

const char* ios_ringer::GetDeviceName(unsigned index)
{
    return index < devices.size() ? devices[index].name.c_str() : nullptr;
}

void ios_ringer::EnumerateDevices()
{
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &devicesAddress, 0, nullptr, &size) != 0) return;
    std::vector<AudioObjectID> objects(size / sizeof(AudioObjectID));
    if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &devicesAddress, 0, nullptr, &size, objects.data()) != 0)
        size = 0;
    objects.resize(size / sizeof(AudioObjectID));
    devices.clear();
    AudioObjectID systemOutput = 0;
    UInt32 outSize = sizeof(systemOutput);
    AudioObjectPropertyAddress systemAddress = {kAudioHardwarePropertyDefaultSystemOutputDevice,
                                                kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
    if (OSStatus error = AudioObjectGetPropertyData(kAudioObjectSystemObject, &systemAddress, 0, nullptr, &outSize,
                                                    &systemOutput)) {
        ios_printf("%s couldn't get default system output device %i", logName, (int)error);
        systemOutput = 0;
    }
    for (AudioObjectID object : objects) {
        Device d{std::string(), std::string(), object};
        UInt32 transport = 0;
        if (!AudioStringProperty(object, kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, &d.name) ||
            !AudioStringProperty(object, kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeOutput, &d.id) ||
            AudioChannelCount(object, kAudioObjectPropertyScopeOutput) == 0 ||
            !AudioU32Property(object, kAudioDevicePropertyTransportType, kAudioObjectPropertyScopeGlobal, &transport) ||
            transport == kAudioDeviceTransportTypeAggregate)
            continue;
        if (object == systemOutput) devices.insert(devices.begin(), std::move(d));
        else devices.push_back(std::move(d));
    }
}

const char* ios_ringer::ResolveName(const ToneListReader& list, const char* ident)
{
    if (!ident) return nullptr;
    if (strncasecmp(ident, "file://", 7) == 0) return ident;
    return list.TitleOf(ident, name, sizeof(name)) ? name : nullptr;
}

void ios_ringer::StopSound()
{
    if (!playing) return;
    ringtone_stop();
    playing = false;
}

void ios_ringer::RingtoneStart(const char* deviceId, int, const char* ident)
{
    StopSound();
    if (!ringing) {
        ringing = true;
        ReportRinging(true);
    }
    ringtone_play_ringtone(OutputDeviceId(deviceId), ResolveName(ringtones, ident), 1);
    playing = true;
}

void ios_ringer::NotificationTonePlay(const char* deviceId, int, const char* ident)
{
    StopSound();
    ringtone_play_notification_tone(OutputDeviceId(deviceId), ResolveName(tones, ident), 1);
    playing = true;
}

void ios_ringer::RingtoneStop()
{
    StopSound();
    if (ringing) {
        ringing = false;
        ReportRinging(false);
    }
}

void ios_ringer::Close()
{
    if (closing) return;
    closing = true;
    // The listener goes first: it may be writing to the pipe on its own thread until then.
    if (listening) AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &devicesAddress, DeviceListenerProc, this);
    listening = false;
    if (pipeValid) {
        mux->FDClose(this);
        close(pipeWrite);
        pipeWrite = -1;
        pipeValid = false;
    }
    devices.clear();
    posts.Request();
}
