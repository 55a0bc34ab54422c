#include "remote_services/remote_services_uaudioio.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "remote_services/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"

RemoteServicesUAudioIo::RemoteServicesUAudioIo(IAudioIo* audioIo, URemoteServicesMedia* owner, IInstanceLog* log)
    : RemoteDeviceEvents("UAudioIo", log), audioIo(audioIo), owner(owner), startedDevice(nullptr), registered(false),
      channels(owner, MediaType::Audio), queryContext(nullptr, nullptr, nullptr)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUAudioIo(%p)::RemoteServicesUAudioIo audioIo=%p",
                      (void*)this, (void*)audioIo);
}

RemoteServicesUAudioIo::~RemoteServicesUAudioIo()
{
    free(startedDevice);
}

void RemoteServicesUAudioIo::Message(const char* mt, json_io* msg, u16 base)
{
    bool callIdPresent = false;
    int callId = msg->get_int(base, "callId", &callIdPresent);
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUAudioIo(%p)::Message type=%s callId=%d present=%d",
                      (void*)this, mt, callId, callIdPresent);
    const char* deviceId = msg->get_string(base, "deviceId");
    Register();
    if (!strcmp(mt, "QueryDevices")) {
        audioIo->AddDeviceIoUser(this);
        audioIo->QueryDevices(&queryContext);
    }
    else if (!strcmp(mt, "StartDevice")) {
        audioIo->StartDevice(nullptr, nullptr, deviceId, msg->get_int(base, "deviceMode"));
        free(startedDevice);
        startedDevice = str_dup(deviceId);
    }
    else if (!strcmp(mt, "StopDevice")) {
        audioIo->StopDevice(nullptr, deviceId);
        free(startedDevice);
        startedDevice = nullptr;
    }
    else if (!strcmp(mt, "StartHookDevice")) {
        audioIo->StartHookDevice(deviceId);
    }
    else if (!strcmp(mt, "StopHookDevice")) {
        audioIo->StopHookDevice(deviceId);
    }
    else if (!strcmp(mt, "SendHookKey")) {
        audioIo->SendHookKey(deviceId, (u8)msg->get_int(base, "key"), (u8)msg->get_int(base, "callId"),
                             msg->get_string(base, "number"), msg->get_string(base, "name"));
    }
    else if (!strcmp(mt, "AcquireHookDevice")) {
        audioIo->AddHookDeviceUser(this);
        audioIo->AcquireHookDevice(deviceId);
    }
    else if (!strcmp(mt, "Mute")) {
        audioIo->Mute(msg->get_bool(base, "microphone"), msg->get_bool(base, "speaker"));
    }
    else if (!strcmp(mt, "StartDualTones")) {
        StartDualTones(msg, base);
    }
    else if (!strcmp(mt, "StopDualTones")) {
        audioIo->StopDualTones();
        tonesStarted = false;
    }
    else if (!strcmp(mt, "LoopTest")) {
        loopTestOn = msg->get_bool(base, "on");
        audioIo->LoopTest(loopTestOn);
    }
    else if (callIdPresent) {
        ChannelMessage(mt, msg, base, callId);
    }
}

void RemoteServicesUAudioIo::StartDualTones(json_io* msg, u16 base)
{
    // As many records as there are tone objects, whatever "toneCount" claims.
    std::vector<DualTone> tones;
    u16 array = msg->get_array(base, "tones");
    for (u16 cursor = 0; array != json_io::NONE && cursor != json_io::NONE;) {
        u16 o = msg->next_object(array, &cursor);
        if (o == json_io::NONE) continue;
        DualTone t;
        t.onTimeMs = (u16)msg->get_unsigned(o, "onTimeMs");
        t.offTimeMs = (u16)msg->get_unsigned(o, "offTimeMs");
        t.frequency0 = (u16)msg->get_unsigned(o, "frequency0");
        t.level0 = (i16)msg->get_int(o, "level0");
        t.frequency1 = (u16)msg->get_unsigned(o, "frequency1");
        t.level1 = (i16)msg->get_int(o, "level1");
        tones.push_back(t);
    }
    audioIo->StartDualTones(msg->get_unsigned(base, "toneFlags"), (unsigned)tones.size(), tones.data());
    if (!tones.empty()) tonesStarted = true;
}

void RemoteServicesUAudioIo::ChannelMessage(const char* mt, json_io* msg, u16 base, int callId)
{
    if (!strcmp(mt, "CreateChannel")) {
        UMediaIoChannel* user = channels.Replace(callId);
        if (!user) {
            InstanceLogPrintf(log, remoteServicesLogFlag,
                              "RemoteServicesUAudioIo(%p)::Message failed to get channel user callId=%d", (void*)this,
                              callId);
            return;
        }
        IAudioIoChannel* channel = audioIo->CreateChannel(user);
        if (!channel || channels.Hand(channel, callId)) return;
        channel->Close();
        delete channel;
        return;
    }
    bool initialize = !strcmp(mt, "InitializeChannel"), open = !strcmp(mt, "Open"), close = !strcmp(mt, "Close");
    if (!initialize && !open && !close) return;
    IAudioIoChannel* channel = channels.Find(callId);
    if (!channel) {
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUAudioIo(%p)::Message %s audioIoChannel not found callId=%d", (void*)this, mt,
                          callId);
        return;
    }
    if (initialize) {
        audioIo->InitializeChannel(channel, msg->get_int(base, "coder"), msg->get_bool(base, "sc"),
                                   (int)msg->get_unsigned(base, "mediaPacketizationMs"));
    }
    else if (open) {
        channel->Open();
        owner->MediaIoChannelInitialized(channel, ToInt(MediaType::Audio), callId);
    }
    else {
        channels.Close(callId);
    }
}

void RemoteServicesUAudioIo::RemoteServerConnected(URemoteServicesConnection* c)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUAudioIo(%p)::RemoteServerConnected audioIo=%p",
                      (void*)this, (void*)audioIo);
    connection = c;
    if (!c) return;
    Register();
    audioIo->AddHookDeviceUser(this);
}

void RemoteServicesUAudioIo::RemoteServerDisconnected()
{
    connection = nullptr;
    // Also without a connection: a client that started something before the session side
    // announced itself leaves nothing behind either. The service is alive while we are its
    // device user; leaving is the last call.
    if (!registered) return;
    channels.CloseAll();
    // Tones and the loop test of a client that is gone would play into the next link.
    if (tonesStarted) {
        tonesStarted = false;
        audioIo->StopDualTones();
    }
    if (loopTestOn) {
        loopTestOn = false;
        audioIo->LoopTest(false);
    }
    if (startedDevice) {
        audioIo->StopDevice(nullptr, startedDevice);
        free(startedDevice);
        startedDevice = nullptr;
    }
    registered = false;
    audioIo->RemoveHookDeviceUser(this);
    audioIo->RemoveDeviceIoUser(this);
}

void RemoteServicesUAudioIo::Register()
{
    // The audio service completes its close only once its device users have left, so it
    // outlives every call the executor makes on it.
    if (registered) return;
    registered = true;
    audioIo->AddDeviceIoUser(this);
}

void RemoteServicesUAudioIo::Send(RemoteMessage* m, const char* title)
{
    m->Send(connection, log, remoteServicesLogFlag, title);
}

void RemoteServicesUAudioIo::HookDeviceMsg(IAudioIo* io, const char* deviceId, const char* text)
{
    RemoteMessage m("UAudioIo", "HookDeviceMsg");
    m.String(m.Root(), "deviceId", deviceId);
    m.String(m.Root(), "msg", text);
    Send(&m, "RemoteServicesUAudioIo::HookDeviceMsg:");
}

void RemoteServicesUAudioIo::HookKeyReceived(IAudioIo* io, const char* deviceId, u8 key)
{
    RemoteMessage m("UAudioIo", "HookKeyReceived");
    m.String(m.Root(), "deviceId", deviceId);
    m.Unsigned(m.Root(), "key", key);
    Send(&m, "RemoteServicesUAudioIo::HookKeyReceived:");
}
