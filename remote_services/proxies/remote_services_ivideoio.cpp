#include "remote_services/proxies/remote_services_ivideoio.h"

#include <algorithm>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/messages/video_messages.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/wire/byte_writer.h"

void RemoteServicesIVideoIoChannel::Open()
{
    RemoteMessage m(RemoteInterface::IVideoIoChannel, remote_mt::Open);
    Send(&m, "RemoteServicesIVideoIoChannel::Open:");
}

void RemoteServicesIVideoIoChannel::Initialize(const void*, const char* channelId, int coder, int connType, bool)
{
    RemoteMessage m(RemoteInterface::IVideoIoChannel, remote_mt::Initialize);
    RemoteWrite(&m, m.Root(), RemoteInitializeVideoChannel{id, callId, channelId, coder, connType});
    m.Send(connection, log, remoteServicesLogFlag, "RemoteServicesIVideoIoChannel::Initialize:");
}

void RemoteServicesIVideoIoChannel::Close()
{
    if (state.Is(ProxyChannelState::Closed)) return;
    state.Move(ProxyChannelState::Closed);
    RemoteMessage m(RemoteInterface::IVideoIoChannel, remote_mt::Close);
    Send(&m, "RemoteServicesIVideoIoChannel::Close:");
    // Closed, the channel is its user's alone and may outlive the proxy and its instance (the
    // connection): it sends nothing more.
    remove();
    connection = nullptr;
    posts.Request();
}

void RemoteServicesIVideoIoChannel::FinalClose()
{
    if (user) user->MediaIoCloseComplete(this);
}

RemoteServicesIVideoIo::RemoteServicesIVideoIo(IoMux* loop, IVideoIo* local, URemoteServicesMedia* owner,
                                               IInstanceLog* log)
    : local(local), owner(owner), log(log), loop(loop), connection(nullptr), videoIoUser(nullptr),
      pieceSize(remoteDefaultPieceSize), devices(local, log),
      posts(loop, this, {"RemoteServicesIVideoIo", this, log, remoteServicesLogFlag})
{
}

// The channels belong to their users: they leave the list, and send nothing more.
RemoteServicesIVideoIo::~RemoteServicesIVideoIo()
{
    RemoteReleaseChannels(channels);
}

void RemoteServicesIVideoIo::Send(RemoteMessage* m, const char* title)
{
    m->Send(connection, log, remoteServicesLogFlag, title);
}

void RemoteServicesIVideoIo::SendIdMessage(const char* mt, unsigned id)
{
    RemoteMessage m(RemoteInterface::IVideoIo, mt);
    RemoteWrite(&m, m.Root(), RemoteApplicationOf{(int)id});
    Send(&m, mt);
}

void RemoteServicesIVideoIo::QueryDevices(void*)
{
    RemoteMessage m(RemoteInterface::IVideoIo, remote_mt::QueryDevices);
    Send(&m, "RemoteServicesIVideoIo::QueryDevices:");
}

void RemoteServicesIVideoIo::StopDevice(void*, const char* deviceId)
{
    RemoteMessage m(RemoteInterface::IVideoIo, remote_mt::StopDevice);
    RemoteWrite(&m, m.Root(), RemoteDeviceOf{deviceId});
    Send(&m, "RemoteServicesIVideoIo::StopDevice:");
}

const char* RemoteServicesIVideoIo::StartVideoDevice(const void*, void*, const char* deviceId, int width, int height,
                                                     int deviceMode)
{
    RemoteMessage m(RemoteInterface::IVideoIo, remote_mt::StartVideoDevice);
    RemoteWrite(&m, m.Root(), RemoteStartVideoDevice{deviceId, width, height, deviceMode});
    Send(&m, "RemoteServicesIVideoIo::StartVideoDevice:");
    return deviceId;
}

void RemoteServicesIVideoIo::SubscribeApplications()
{
    RemoteMessage m(RemoteInterface::IVideoIo, remote_mt::SubscribeApplications);
    Send(&m, "RemoteServicesIVideoIo::SubscribeApplications:");
}

void RemoteServicesIVideoIo::RemoteShareApplication()
{
    RemoteMessage m(RemoteInterface::IVideoIo, remote_mt::RemoteShareApplication);
    Send(&m, "RemoteServicesIVideoIo::RemoteShareApplication:");
}

void RemoteServicesIVideoIo::RemoteUnshareApplication()
{
    RemoteMessage m(RemoteInterface::IVideoIo, remote_mt::RemoteUnshareApplication);
    Send(&m, "RemoteServicesIVideoIo::RemoteUnshareApplication:");
}

void RemoteServicesIVideoIo::ShareApplication(unsigned id)
{
    SendIdMessage(remote_mt::ShareApplication, id);
}

void RemoteServicesIVideoIo::UnshareApplication(unsigned id)
{
    SendIdMessage(remote_mt::UnshareApplication, id);
}

void RemoteServicesIVideoIo::AnnounceChannel(RemoteServicesIVideoIoChannel* channel)
{
    RemoteMessage m(RemoteInterface::IVideoIo, remote_mt::CreateChannel);
    channel->Send(&m, "RemoteServicesIVideoIo::CreateChannel:");
}

IVideoIoChannel* RemoteServicesIVideoIo::CreateChannel(UMediaIoChannel* channelUser)
{
    const void* call = RemoteCallUser(channelUser);
    int callId = owner->GetCallId(call);
    int id = owner->GetMediaId(call, ToInt(MediaType::Video));
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIVideoIo(%p)::CreateChannel user=%p,%p id=%d callId=%d",
                      (void*)this, (void*)channelUser, call, id, callId);
    if (id == -1 && RemoteWaitingChannel(channels, nullptr))
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesIVideoIo(%p)::CreateChannel already a channel with this id!", (void*)this);
    auto* channel = new RemoteServicesIVideoIoChannel(loop, channelUser, connection, id, callId, log);
    channels.push_back(channel);
    if (id != -1) AnnounceChannel(channel);
    return channel;
}

void RemoteServicesIVideoIo::SetUMediaIoChannel(const void* call, int id)
{
    RemoteServicesIVideoIoChannel* c = RemoteWaitingChannel(channels, call);
    if (!c) return;
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesIVideoIo(%p)::SetUMediaIoChannel channel not initialized id=%d", (void*)this, id);
    c->id = id;
    AnnounceChannel(c);
}

void RemoteServicesIVideoIo::EncodeResult(IMediaEncoder*, const void* data, int len, u32 timestamp, u32 duration)
{
    int open = 0;
    for (RemoteServicesIVideoIoChannel* c = channels.first; c; c = c->next) open++;
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesIVideoIo(%p)::EncodeResult len=%d timestamp=%u duration=%d mtu=%d videoChannels=%d",
                      (void*)this, len, timestamp, (int)duration, pieceSize, open);
    if (!open || !connection || !data || len < 0) return;
    // Only the first piece is put together here: the header and the payload's first bytes. The
    // other pieces go straight from the encoder's buffer, cut where a whole frame would be cut.
    const size_t piece = (size_t)pieceSize;
    const size_t head = std::min(piece - remoteFrameBinaryHeaderSize, (size_t)len);
    firstPiece.resize(remoteFrameBinaryHeaderSize + head);
    ByteWriter w(firstPiece.data(), firstPiece.size());
    if (!RemoteBinaryFrameWriteHeader(&w, 1, 0, timestamp, duration, (size_t)len)) return;
    w.WriteBytes(data, head);
    connection->Send(firstPiece.data(), firstPiece.size());
    const byte* payload = static_cast<const byte*>(data);
    for (size_t at = head; at < (size_t)len; at += piece)
        connection->Send(payload + at, std::min(piece, (size_t)len - at));
}

void RemoteServicesIVideoIo::Close()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIVideoIo(%p)::Close user=%p", (void*)this,
                      (void*)videoIoUser);
    while (channels.first) channels.first->Close();
    // One completion, however often the close is asked for.
    if (posts.Open()) posts.Request();
}

void RemoteServicesIVideoIo::FinalClose()
{
    if (videoIoUser) videoIoUser->CloseVideoIoComplete();
}

void RemoteServicesIVideoIo::Message(const char* mt, json_io* msg, u16 base)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIVideoIo(%p)::Message type=%s", (void*)this, mt);
    // A failed camera is the local service's to handle, before the device list hears of it.
    static const RemoteHandler<RemoteServicesIVideoIo> handlers[] = {
        {remote_mt::MediaIoDeviceFailed, &RemoteServicesIVideoIo::PeerDeviceFailed},
        {remote_mt::AddAppSharingApplication, &RemoteServicesIVideoIo::PeerAddApplication},
        {remote_mt::RemoveAppSharingApplication, &RemoteServicesIVideoIo::PeerRemoveApplication},
    };
    if (!RemoteDispatch(handlers, this, mt, msg, base)) devices.Message(mt, msg, base);
}

void RemoteServicesIVideoIo::PeerDeviceFailed(const json_io* msg, u16 base)
{
    RemoteDeviceOf d;
    if (RemoteRead(msg, base, &d)) local->RemoteMediaIoDeviceFailed(d.deviceId);
}

void RemoteServicesIVideoIo::PeerAddApplication(const json_io* msg, u16 base)
{
    RemoteSharedApplication a;
    if (RemoteRead(msg, base, &a))
        local->RemoteAddAppSharingApplication((unsigned)a.id, a.name, a.desc, a.icon, a.thumbnail, a.isDesktop);
}

void RemoteServicesIVideoIo::PeerRemoveApplication(const json_io* msg, u16 base)
{
    RemoteApplicationOf a;
    if (RemoteRead(msg, base, &a)) local->RemoteRemoveAppSharingApplication((unsigned)a.id);
}

void RemoteServicesIVideoIo::RemoteClientConnected(URemoteServicesConnection* c)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIVideoIo(%p)::RemoteClientConnected", (void*)this);
    connection = c;
    RemoteConnectChannels(channels, c);
    QueryDevices(nullptr);
    SubscribeApplications();
}

void RemoteServicesIVideoIo::RemoteClientDisconnected()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIVideoIo(%p)::RemoteClientDisconnected", (void*)this);
    connection = nullptr;
    RemoteConnectChannels(channels, nullptr);
    devices.PeerGone();
}

void RemoteServicesIVideoIo::RemoteClientMtu(int mtu)
{
    // A piece must carry something (a size below one would never end the frame), and the first
    // piece the whole binary header, which the far side reads before the rest.
    if (mtu <= 0)
        pieceSize = remoteDefaultPieceSize;
    else
        pieceSize = mtu < (int)remoteFrameBinaryHeaderSize ? (int)remoteFrameBinaryHeaderSize : mtu;
}
