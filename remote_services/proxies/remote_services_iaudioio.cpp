#include "remote_services/proxies/remote_services_iaudioio.h"

#include "remote_services/messages/audio_messages.h"
#include "sdk/common/log/instance_log.h"

void RemoteServicesIAudioIoChannel::Open()
{
    RemoteMessage m(RemoteInterface::IAudioIoChannel, remote_mt::Open);
    Send(&m, "RemoteServicesIAudioIoChannel::Open:");
}

void RemoteServicesIAudioIoChannel::Close()
{
    RemoteMessage m(RemoteInterface::IAudioIoChannel, remote_mt::Close);
    Send(&m, "RemoteServicesIAudioIoChannel::Close:");
    // Closed, the channel is its user's alone and may outlive the proxy and its instance (the
    // connection): it sends nothing more.
    remove();
    connection = nullptr;
}

RemoteServicesIAudioIo::RemoteServicesIAudioIo(IoMux* loop, IAudioIo* local, URemoteServicesMedia* owner,
                                               IInstanceLog* log)
    : local(local), owner(owner), log(log), connection(nullptr), user(nullptr), devices(local, log),
      posts(loop, this, {"RemoteServicesIAudioIo", this, log, remoteServicesLogFlag})
{
}

// The channels belong to their users: they leave the list, and send nothing more.
RemoteServicesIAudioIo::~RemoteServicesIAudioIo()
{
    RemoteReleaseChannels(channels);
}

void RemoteServicesIAudioIo::Send(RemoteMessage* m, const char* title)
{
    m->Send(connection, log, remoteServicesLogFlag, title);
}

void RemoteServicesIAudioIo::DeviceMessage(const char* mt, const char* deviceId)
{
    RemoteMessage m(RemoteInterface::IAudioIo, mt);
    RemoteWrite(&m, m.Root(), RemoteDeviceOf{deviceId});
    Send(&m, mt);
}

void RemoteServicesIAudioIo::QueryDevices(void*)
{
    RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::QueryDevices);
    Send(&m, "RemoteServicesIAudioIo::QueryDevices:");
}

const char* RemoteServicesIAudioIo::StartDevice(void*, void*, const char* deviceId, int deviceMode)
{
    RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::StartDevice);
    RemoteWrite(&m, m.Root(), RemoteStartDevice{deviceId, deviceMode});
    Send(&m, "RemoteServicesIAudioIo::StartDevice:");
    return deviceId;
}

void RemoteServicesIAudioIo::StopDevice(void*, const char* deviceId)
{
    DeviceMessage(remote_mt::StopDevice, deviceId);
}

int RemoteServicesIAudioIo::GetDeviceIoType(const char* deviceId)
{
    // The local service knows whether the device is there; the peer said what it is.
    return local->GetDeviceIoType(deviceId) ? devices.DeviceType(deviceId) : 0;
}

void RemoteServicesIAudioIo::StartHookDevice(const char* deviceId)
{
    DeviceMessage(remote_mt::StartHookDevice, deviceId);
    local->StartHookDevice(deviceId);
}

void RemoteServicesIAudioIo::StopHookDevice(const char* deviceId)
{
    DeviceMessage(remote_mt::StopHookDevice, deviceId);
    local->StopHookDevice(deviceId);
}

void RemoteServicesIAudioIo::SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number,
                                         const char* name)
{
    RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::SendHookKey);
    RemoteWrite(&m, m.Root(), RemoteSendHookKey{deviceId, key, callId, number, name});
    Send(&m, "RemoteServicesIAudioIo::SendHookKey:");
}

void RemoteServicesIAudioIo::AcquireHookDevice(const char* deviceId)
{
    DeviceMessage(remote_mt::AcquireHookDevice, deviceId);
}

void RemoteServicesIAudioIo::Mute(bool microphone, bool speaker)
{
    RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::Mute);
    RemoteWrite(&m, m.Root(), RemoteMute{microphone, speaker});
    Send(&m, "RemoteServicesIAudioIo::Mute:");
}

void RemoteServicesIAudioIo::StartDualTones(unsigned toneFlags, unsigned toneCount, const DualTone* tones)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::StartDualTones flags=%x count=%d",
                      (void*)this, toneFlags, (int)toneCount);
    RemoteStartDualTones start{toneFlags, toneCount, {}};
    for (unsigned i = 0; tones && i < toneCount; i++) {
        const DualTone& t = tones[i];
        InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::StartDualTones %u,%u %u,%d %u,%d",
                          (void*)this, t.onTimeMs, t.offTimeMs, t.frequency0, t.level0, t.frequency1, t.level1);
        start.tones.push_back({t.onTimeMs, t.offTimeMs, t.frequency0, t.level0, t.frequency1, t.level1});
    }
    RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::StartDualTones);
    RemoteWrite(&m, m.Root(), start);
    Send(&m, "RemoteServicesIAudioIo::StartDualTones:");
}

void RemoteServicesIAudioIo::StopDualTones()
{
    RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::StopDualTones);
    Send(&m, "RemoteServicesIAudioIo::StopDualTones:");
}

void RemoteServicesIAudioIo::LoopTest(bool on)
{
    RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::LoopTest);
    RemoteWrite(&m, m.Root(), RemoteLoopTest{on});
    Send(&m, "RemoteServicesIAudioIo::LoopTest:");
}

void RemoteServicesIAudioIo::AnnounceChannel(RemoteServicesIAudioIoChannel* channel)
{
    RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::CreateChannel);
    channel->Send(&m, "RemoteServicesIAudioIo::CreateChannel:");
}

IAudioIoChannel* RemoteServicesIAudioIo::CreateChannel(UMediaIoChannel* channelUser)
{
    const void* call = RemoteCallUser(channelUser);
    int callId = owner->GetCallId(call);
    int id = owner->GetMediaId(call, ToInt(MediaType::Audio));
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::CreateChannel user=%p,%p,%p id=%d callId=%d",
                      (void*)this, (void*)channelUser, call, (void*)owner, id, callId);
    if (id == -1 && RemoteWaitingChannel(channels, nullptr))
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesIAudioIo(%p)::CreateChannel already a channel with this id!", (void*)this);
    auto* channel = new RemoteServicesIAudioIoChannel(channelUser, connection, id, callId, log);
    channels.push_back(channel);
    if (id != -1) AnnounceChannel(channel);
    return channel;
}

void RemoteServicesIAudioIo::SetUMediaIoChannel(const void* call, int id)
{
    RemoteServicesIAudioIoChannel* c = RemoteWaitingChannel(channels, call);
    if (!c) return;
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesIAudioIo(%p)::SetUMediaIoChannel channel not initialized id=%d", (void*)this, id);
    c->id = id;
    AnnounceChannel(c);
}

void RemoteServicesIAudioIo::InitializeChannel(IAudioIoChannel* channel, int coder, bool sc, int packetizationMs)
{
    for (RemoteServicesIAudioIoChannel* c = channels.first; c; c = c->next) {
        if (c != channel) continue;
        RemoteMessage m(RemoteInterface::IAudioIo, remote_mt::InitializeChannel);
        RemoteWrite(&m, m.Root(), RemoteInitializeAudioChannel{c->id, c->callId, coder, sc, (unsigned)packetizationMs});
        Send(&m, "RemoteServicesIAudioIo::InitializeChannel:");
        return;
    }
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::InitializeChannel failed to find audioIoChannel=%p",
                      (void*)this, (void*)channel);
}

void RemoteServicesIAudioIo::Close(UAudioIo* closeUser)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::Close user=%p", (void*)this,
                      (void*)closeUser);
    user = closeUser;
    while (channels.first) channels.first->Close();
    // One completion, however often the close is asked for.
    if (posts.Open()) posts.Request();
}

void RemoteServicesIAudioIo::FinalClose()
{
    if (user) user->CloseAudioIoComplete();
}

void RemoteServicesIAudioIo::Message(const char* mt, json_io* msg, u16 base)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::Message type=%s", (void*)this, mt);
    static const RemoteHandler<RemoteServicesIAudioIo> handlers[] = {
        {remote_mt::HookDeviceMsg, &RemoteServicesIAudioIo::PeerHookDeviceMsg},
        {remote_mt::HookKeyReceived, &RemoteServicesIAudioIo::PeerHookKeyReceived},
    };
    if (!devices.Message(mt, msg, base)) RemoteDispatch(handlers, this, mt, msg, base);
}

void RemoteServicesIAudioIo::PeerHookDeviceMsg(const json_io* msg, u16 base)
{
    RemoteHookDeviceMsg e;
    if (RemoteRead(msg, base, &e)) local->HookDeviceMsg(e.deviceId, e.msg);
}

void RemoteServicesIAudioIo::PeerHookKeyReceived(const json_io* msg, u16 base)
{
    RemoteHookKeyReceived e;
    if (RemoteRead(msg, base, &e)) local->HookKeyReceived(e.deviceId, (u8)e.key);
}

void RemoteServicesIAudioIo::RemoteClientConnected(URemoteServicesConnection* c)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::RemoteClientConnected", (void*)this);
    connection = c;
    RemoteConnectChannels(channels, c);
    QueryDevices(nullptr);
}

void RemoteServicesIAudioIo::RemoteClientDisconnected()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::RemoteClientDisconnected", (void*)this);
    connection = nullptr;
    RemoteConnectChannels(channels, nullptr);
    devices.PeerGone();
}
