#include "remote_services/executors/remote_services_uaudioio.h"

#include <cstdlib>
#include <vector>

#include "remote_services/messages/audio_messages.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"

RemoteServicesUAudioIo::RemoteServicesUAudioIo(IAudioIo* audioIo, URemoteServicesMedia* owner, IInstanceLog* log)
    : RemoteDeviceEvents(RemoteInterface::UAudioIo, log), audioIo(audioIo), owner(owner), startedDevice(nullptr), registered(false),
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
    RemoteCallOf call;
    bool callIdPresent = RemoteRead(msg, base, &call);
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUAudioIo(%p)::Message type=%s callId=%d present=%d",
                      (void*)this, mt, call.callId, callIdPresent);
    static const RemoteHandler<RemoteServicesUAudioIo> handlers[] = {
        {remote_mt::QueryDevices, &RemoteServicesUAudioIo::QueryDevices},
        {remote_mt::StartDevice, &RemoteServicesUAudioIo::StartDevice},
        {remote_mt::StopDevice, &RemoteServicesUAudioIo::StopDevice},
        {remote_mt::StartHookDevice, &RemoteServicesUAudioIo::StartHookDevice},
        {remote_mt::StopHookDevice, &RemoteServicesUAudioIo::StopHookDevice},
        {remote_mt::SendHookKey, &RemoteServicesUAudioIo::SendHookKey},
        {remote_mt::AcquireHookDevice, &RemoteServicesUAudioIo::AcquireHookDevice},
        {remote_mt::Mute, &RemoteServicesUAudioIo::Mute},
        {remote_mt::StartDualTones, &RemoteServicesUAudioIo::StartDualTones},
        {remote_mt::StopDualTones, &RemoteServicesUAudioIo::StopDualTones},
        {remote_mt::LoopTest, &RemoteServicesUAudioIo::LoopTest},
    };
    static const RemoteHandler<RemoteServicesUAudioIo> channelHandlers[] = {
        {remote_mt::CreateChannel, &RemoteServicesUAudioIo::CreateChannel},
        {remote_mt::InitializeChannel, &RemoteServicesUAudioIo::InitializeChannel},
        {remote_mt::Open, &RemoteServicesUAudioIo::OpenChannel},
        {remote_mt::Close, &RemoteServicesUAudioIo::CloseChannel},
    };
    Register();
    if (!RemoteDispatch(handlers, this, mt, msg, base) && callIdPresent)
        RemoteDispatch(channelHandlers, this, mt, msg, base);
}

void RemoteServicesUAudioIo::QueryDevices(const json_io*, u16)
{
    audioIo->AddDeviceIoUser(this);
    audioIo->QueryDevices(&queryContext);
}

void RemoteServicesUAudioIo::StartDevice(const json_io* msg, u16 base)
{
    RemoteStartDevice d;
    RemoteRead(msg, base, &d);
    audioIo->StartDevice(nullptr, nullptr, d.deviceId, d.deviceMode);
    free(startedDevice);
    startedDevice = str_dup(d.deviceId);
}

void RemoteServicesUAudioIo::StopDevice(const json_io* msg, u16 base)
{
    RemoteDeviceOf d;
    RemoteRead(msg, base, &d);
    audioIo->StopDevice(nullptr, d.deviceId);
    free(startedDevice);
    startedDevice = nullptr;
}

void RemoteServicesUAudioIo::StartHookDevice(const json_io* msg, u16 base)
{
    RemoteDeviceOf d;
    RemoteRead(msg, base, &d);
    audioIo->StartHookDevice(d.deviceId);
}

void RemoteServicesUAudioIo::StopHookDevice(const json_io* msg, u16 base)
{
    RemoteDeviceOf d;
    RemoteRead(msg, base, &d);
    audioIo->StopHookDevice(d.deviceId);
}

void RemoteServicesUAudioIo::SendHookKey(const json_io* msg, u16 base)
{
    RemoteSendHookKey k;
    RemoteRead(msg, base, &k);
    audioIo->SendHookKey(k.deviceId, (u8)k.key, (u8)k.callId, k.number, k.name);
}

void RemoteServicesUAudioIo::AcquireHookDevice(const json_io* msg, u16 base)
{
    RemoteDeviceOf d;
    RemoteRead(msg, base, &d);
    audioIo->AddHookDeviceUser(this);
    audioIo->AcquireHookDevice(d.deviceId);
}

void RemoteServicesUAudioIo::Mute(const json_io* msg, u16 base)
{
    RemoteMute m;
    RemoteRead(msg, base, &m);
    audioIo->Mute(m.microphone, m.speaker);
}

void RemoteServicesUAudioIo::StartDualTones(const json_io* msg, u16 base)
{
    RemoteStartDualTones start;
    RemoteRead(msg, base, &start);
    // As many records as there are tone objects, whatever "toneCount" claims.
    std::vector<DualTone> tones;
    for (const RemoteDualTone& t : start.tones)
        tones.push_back({t.onTimeMs, t.offTimeMs, t.frequency0, t.level0, t.frequency1, t.level1});
    audioIo->StartDualTones(start.toneFlags, (unsigned)tones.size(), tones.data());
    if (!tones.empty()) tonesStarted = true;
}

void RemoteServicesUAudioIo::StopDualTones(const json_io*, u16)
{
    audioIo->StopDualTones();
    tonesStarted = false;
}

void RemoteServicesUAudioIo::LoopTest(const json_io* msg, u16 base)
{
    RemoteLoopTest t;
    RemoteRead(msg, base, &t);
    loopTestOn = t.on;
    audioIo->LoopTest(loopTestOn);
}

void RemoteServicesUAudioIo::CreateChannel(const json_io* msg, u16 base)
{
    RemoteCallOf call;
    RemoteRead(msg, base, &call);
    UMediaIoChannel* user = channels.Replace(call.callId);
    if (!user) {
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUAudioIo(%p)::Message failed to get channel user callId=%d", (void*)this,
                          call.callId);
        return;
    }
    IAudioIoChannel* channel = audioIo->CreateChannel(user);
    if (!channel || channels.Hand(channel, call.callId)) return;
    channel->Close();
    delete channel;
}

IAudioIoChannel* RemoteServicesUAudioIo::FindChannel(const char* mt, const json_io* msg, u16 base, int* callId)
{
    RemoteCallOf call;
    RemoteRead(msg, base, &call);
    *callId = call.callId;
    IAudioIoChannel* channel = channels.Find(call.callId);
    if (!channel)
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUAudioIo(%p)::Message %s audioIoChannel not found callId=%d", (void*)this, mt,
                          call.callId);
    return channel;
}

void RemoteServicesUAudioIo::InitializeChannel(const json_io* msg, u16 base)
{
    int callId;
    IAudioIoChannel* channel = FindChannel(remote_mt::InitializeChannel, msg, base, &callId);
    if (!channel) return;
    RemoteInitializeAudioChannel c;
    RemoteRead(msg, base, &c);
    audioIo->InitializeChannel(channel, c.coder, c.sc, (int)c.packetizationMs);
}

void RemoteServicesUAudioIo::OpenChannel(const json_io* msg, u16 base)
{
    int callId;
    IAudioIoChannel* channel = FindChannel(remote_mt::Open, msg, base, &callId);
    if (!channel) return;
    channel->Open();
    owner->MediaIoChannelInitialized(channel, ToInt(MediaType::Audio), callId);
}

void RemoteServicesUAudioIo::CloseChannel(const json_io* msg, u16 base)
{
    int callId;
    if (FindChannel(remote_mt::Close, msg, base, &callId)) channels.Close(callId);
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
    RemoteMessage m(RemoteInterface::UAudioIo, remote_mt::HookDeviceMsg);
    RemoteWrite(&m, m.Root(), RemoteHookDeviceMsg{deviceId, text});
    Send(&m, "RemoteServicesUAudioIo::HookDeviceMsg:");
}

void RemoteServicesUAudioIo::HookKeyReceived(IAudioIo* io, const char* deviceId, u8 key)
{
    RemoteMessage m(RemoteInterface::UAudioIo, remote_mt::HookKeyReceived);
    RemoteWrite(&m, m.Root(), RemoteHookKeyReceived{deviceId, key});
    Send(&m, "RemoteServicesUAudioIo::HookKeyReceived:");
}
