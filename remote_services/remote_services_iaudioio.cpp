#include "remote_services/remote_services_iaudioio.h"

#include <cstring>

#include "remote_services/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"

void RemoteServicesIAudioIoChannel::Open()
{
    RemoteMessage m("IAudioIoChannel", "Open");
    Send(&m, "RemoteServicesIAudioIoChannel::Open:");
}

void RemoteServicesIAudioIoChannel::Close()
{
    RemoteMessage m("IAudioIoChannel", "Close");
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
    RemoteMessage m("IAudioIo", mt);
    m.String(m.Root(), "deviceId", deviceId);
    Send(&m, mt);
}

void RemoteServicesIAudioIo::QueryDevices(void*)
{
    RemoteMessage m("IAudioIo", "QueryDevices");
    Send(&m, "RemoteServicesIAudioIo::QueryDevices:");
}

const char* RemoteServicesIAudioIo::StartDevice(void*, void*, const char* deviceId, int deviceMode)
{
    RemoteMessage m("IAudioIo", "StartDevice");
    m.String(m.Root(), "deviceId", deviceId);
    m.Int(m.Root(), "deviceMode", deviceMode);
    Send(&m, "RemoteServicesIAudioIo::StartDevice:");
    return deviceId;
}

void RemoteServicesIAudioIo::StopDevice(void*, const char* deviceId)
{
    DeviceMessage("StopDevice", deviceId);
}

int RemoteServicesIAudioIo::GetDeviceIoType(const char* deviceId)
{
    // The local service knows whether the device is there; the peer said what it is.
    return local->GetDeviceIoType(deviceId) ? devices.DeviceType(deviceId) : 0;
}

void RemoteServicesIAudioIo::StartHookDevice(const char* deviceId)
{
    DeviceMessage("StartHookDevice", deviceId);
    local->StartHookDevice(deviceId);
}

void RemoteServicesIAudioIo::StopHookDevice(const char* deviceId)
{
    DeviceMessage("StopHookDevice", deviceId);
    local->StopHookDevice(deviceId);
}

void RemoteServicesIAudioIo::SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number,
                                         const char* name)
{
    RemoteMessage m("IAudioIo", "SendHookKey");
    m.String(m.Root(), "deviceId", deviceId);
    m.Int(m.Root(), "key", key);
    m.Int(m.Root(), "callId", callId);
    m.String(m.Root(), "number", number);
    m.String(m.Root(), "name", name);
    Send(&m, "RemoteServicesIAudioIo::SendHookKey:");
}

void RemoteServicesIAudioIo::AcquireHookDevice(const char* deviceId)
{
    DeviceMessage("AcquireHookDevice", deviceId);
}

void RemoteServicesIAudioIo::Mute(bool microphone, bool speaker)
{
    RemoteMessage m("IAudioIo", "Mute");
    m.Bool(m.Root(), "microphone", microphone);
    m.Bool(m.Root(), "speaker", speaker);
    Send(&m, "RemoteServicesIAudioIo::Mute:");
}

void RemoteServicesIAudioIo::StartDualTones(unsigned toneFlags, unsigned toneCount, const DualTone* tones)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::StartDualTones flags=%x count=%d",
                      (void*)this, toneFlags, (int)toneCount);
    RemoteMessage m("IAudioIo", "StartDualTones");
    m.Unsigned(m.Root(), "toneFlags", toneFlags);
    m.Unsigned(m.Root(), "toneCount", toneCount);
    u16 array = m.Array(m.Root(), "tones");
    for (unsigned i = 0; tones && i < toneCount; i++) {
        const DualTone& t = tones[i];
        InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIAudioIo(%p)::StartDualTones %u,%u %u,%d %u,%d",
                          (void*)this, t.onTimeMs, t.offTimeMs, t.frequency0, t.level0, t.frequency1, t.level1);
        u16 o = m.Object(array, nullptr);
        m.Unsigned(o, "onTimeMs", t.onTimeMs);
        m.Unsigned(o, "offTimeMs", t.offTimeMs);
        m.Unsigned(o, "frequency0", t.frequency0);
        m.Int(o, "level0", t.level0);
        m.Unsigned(o, "frequency1", t.frequency1);
        m.Int(o, "level1", t.level1);
    }
    Send(&m, "RemoteServicesIAudioIo::StartDualTones:");
}

void RemoteServicesIAudioIo::StopDualTones()
{
    RemoteMessage m("IAudioIo", "StopDualTones");
    Send(&m, "RemoteServicesIAudioIo::StopDualTones:");
}

void RemoteServicesIAudioIo::LoopTest(bool on)
{
    RemoteMessage m("IAudioIo", "LoopTest");
    m.Bool(m.Root(), "on", on);
    Send(&m, "RemoteServicesIAudioIo::LoopTest:");
}

void RemoteServicesIAudioIo::AnnounceChannel(RemoteServicesIAudioIoChannel* channel)
{
    RemoteMessage m("IAudioIo", "CreateChannel");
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
        RemoteMessage m("IAudioIo", "InitializeChannel");
        m.Int(m.Root(), "id", c->id);
        m.Int(m.Root(), "callId", c->callId);
        m.Int(m.Root(), "coder", coder);
        m.Bool(m.Root(), "sc", sc);
        m.Unsigned(m.Root(), "mediaPacketizationMs", (unsigned)packetizationMs);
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
    if (devices.Message(mt, msg, base)) return;
    // A hook event names its device: one without is no event of any device.
    const char* deviceId = msg->get_string(base, "deviceId");
    if (!deviceId) return;
    if (!strcmp(mt, "HookDeviceMsg")) local->HookDeviceMsg(deviceId, msg->get_string(base, "msg"));
    else if (!strcmp(mt, "HookKeyReceived")) local->HookKeyReceived(deviceId, (u8)msg->get_unsigned(base, "key"));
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
