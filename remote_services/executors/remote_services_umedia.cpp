#include "remote_services/executors/remote_services_umedia.h"

#include "media_io/media_io_event.h"
#include "remote_services/executors/remote_media_event_record.h"
#include "remote_services/messages/media_messages.h"
#include "remote_services/messages/remote_codec_names.h"
#include "remote_services/messages/remote_media_description.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_hex.h"

namespace {

constexpr u16 defaultMinPort = 50000;
constexpr u16 defaultMaxPort = 50099;

void LogCandidates(IInstanceLog* log, const MediaIceConfig* ice)
{
    for (const IceCandidate* k = ice->candidates.first; k; k = k->next) {
        if (k->type == ICE_CANDIDATE_HOST)
            InstanceLogPrintf(log, remoteServicesLogFlag, "candidate(%d) %s:%d,%d (%s) (%u,%u)", k->type,
                              k->addr ? k->addr : "", k->rtp, k->rtcp, k->foundation ? k->foundation : "", k->rtp_prio,
                              k->rtcp_prio);
        else
            InstanceLogPrintf(log, remoteServicesLogFlag, "candidate(%d) %s:%d,%d (%s:%d,%d) (%s) (%u,%u)", k->type,
                              k->addr ? k->addr : "", k->rtp, k->rtcp, k->r_addr ? k->r_addr : "", k->r_rtp,
                              k->r_rtcp, k->foundation ? k->foundation : "", k->rtp_prio, k->rtcp_prio);
    }
}

}  // namespace

RemoteServicesUMedia::RemoteServicesUMedia(const RemoteMediaResources& resources, URemoteServicesMedia* owner,
                                           URemoteServicesConnection* connection, int id, int callId, MediaType mediaType,
                                           IInstanceLog* log)
    : resources(resources), owner(owner), connection(connection), log(log), media(nullptr), channel(nullptr),
      closingChannel(nullptr), channelType(0), channelInitialized(false), deleted(false), id(id), callId(callId),
      mediaType(mediaType)
{
    RemoteCodecAssignmentsFill();
    media = resources.provider->CreateMedia(resources.iomux, this, log, ToInt(mediaType));
}

RemoteServicesUMedia::~RemoteServicesUMedia()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUMedia(%p)::~RemoteServicesUMedia id=%d callId=%d",
                      (void*)this, id, callId);
    remove();
    owner->UMediaDeleted();
}

void RemoteServicesUMedia::CreateMedia()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUMedia(%p)::CreateMedia mediaClosing=%p media=%p mediaType=%d",
                      (void*)this, (void*)closingMedia.first, (void*)media, ToInt(mediaType));
    // The previous media stays ours until its close has completed: it may still call us. A
    // client that did not close it first would leave it open for good.
    if (media) {
        closingMedia.push_back(new ClosingMedia(media));
        if (!media->IsClosed()) media->Close();
    }
    media = resources.provider->CreateMedia(resources.iomux, this, log, ToInt(mediaType));
}

void RemoteServicesUMedia::Message(const char* mt, json_io* msg, u16 base)
{
    static const RemoteHandler<RemoteServicesUMedia> create[] = {
        {remote_mt::CreateMedia, &RemoteServicesUMedia::ClientCreateMedia},
    };
    // Every other call goes to the current media.
    static const RemoteHandler<RemoteServicesUMedia> handlers[] = {
        {remote_mt::Initialize, &RemoteServicesUMedia::ClientInitialize},
        {remote_mt::Connect, &RemoteServicesUMedia::ClientConnect},
        {remote_mt::RecordingOn, &RemoteServicesUMedia::ClientRecordingOn},
        {remote_mt::RtpDtmf, &RemoteServicesUMedia::ClientRtpDtmf},
        {remote_mt::Close, &RemoteServicesUMedia::ClientClose},
        {remote_mt::RewriteIceCredentials, &RemoteServicesUMedia::ClientRewriteIceCredentials},
        {remote_mt::CleanSrtpKeys, &RemoteServicesUMedia::ClientCleanSrtpKeys},
    };
    if (RemoteDispatch(create, this, mt, msg, base) || !media) return;
    RemoteDispatch(handlers, this, mt, msg, base);
}

void RemoteServicesUMedia::ClientCreateMedia(const json_io*, u16)
{
    CreateMedia();
}

void RemoteServicesUMedia::ClientInitialize(const json_io* msg, u16 base)
{
    RemoteInitializeMedia r;
    RemoteRead(msg, base, &r);
    byte guid[16];
    if (r.recordingGuid) str::hex_to_bytes(r.recordingGuid, guid, sizeof(guid), true);
    mediaType = ToMediaType(r.mediaType);
    media->Initialize(resources.udp, resources.tcp, resources.socketContext, r.minPort ? (u16)r.minPort : defaultMinPort,
                      r.maxPort ? (u16)r.maxPort : defaultMaxPort, r.stunServers, r.turnServers, r.turnUsername,
                      r.turnPassword, ToInt(mediaType), r.stunSlow, r.turnOnly, r.iceNoHost, r.rtpOverTcp, 0, 0,
                      r.hostPbx, r.noVpnAddresses, RemoteCodecAssignments(), r.rtcpMux, resources.tls,
                      r.excludeInterfaces, r.recordingUrl, r.recordingGuid ? guid : nullptr, r.recordOn,
                      r.recordRtpStream, r.currentUserSip, r.recordingUsername, r.recordingPassword);
}

void RemoteServicesUMedia::ClientConnect(const json_io* msg, u16 base)
{
    bool noCandidates = false;
    MediaConfig* remote = RemoteReadChannels(msg, RemoteChannelsOf(msg, base), mediaType, false, &noCandidates);
    if (noCandidates)
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUMedia(%p)::Message no candidates available in Connect message", (void*)this);
    RemoteConnectRoles roles;
    RemoteRead(msg, base, &roles);
    media->Connect(remote, roles.iceRemoteRole, roles.remoteDtlsRole);
}

void RemoteServicesUMedia::ClientRecordingOn(const json_io* msg, u16 base)
{
    RemoteRecordingOn r;
    RemoteRead(msg, base, &r);
    media->RecordingOn(r.on);
}

void RemoteServicesUMedia::ClientRtpDtmf(const json_io* msg, u16 base)
{
    RemoteRtpDtmf d;
    RemoteRead(msg, base, &d);
    media->RtpDtmf((char)d.digit, (u8)d.pt);
}

void RemoteServicesUMedia::ClientClose(const json_io*, u16)
{
    if (!media->IsClosed()) media->Close();
}

void RemoteServicesUMedia::ClientRewriteIceCredentials(const json_io* msg, u16 base)
{
    RemoteIceCredentials c;
    RemoteRead(msg, base, &c);
    media->RewriteIceCredentials(c.usr, c.pwd);
}

void RemoteServicesUMedia::ClientCleanSrtpKeys(const json_io*, u16)
{
    media->CleanSrtpKeys();
}

void RemoteServicesUMedia::AddIds(RemoteMessage* m) const
{
    RemoteWrite(m, m->Root(), RemoteMediaIds{id, callId});
}

void RemoteServicesUMedia::Send(RemoteMessage* m, const char* title)
{
    m->Send(connection, log, remoteServicesLogFlag, title);
}

void RemoteServicesUMedia::MediaInitializeComplete(IMedia* m, MediaConfig* local)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUMedia(%p)::MediaInitializeComplete media=%p mediaConfig=%p",
                      (void*)this, (void*)m, (void*)local);
    if (local && local->ice) {
        MediaIceConfig* ice = local->ice;
        InstanceLogPrintf(log, remoteServicesLogFlag, "RtcpMux(%d) ICE(%s:%s) Count=%d", ice->rtcpMux,
                          ice->usr ? ice->usr : "", ice->pwd ? "****" : "", ice->count);
        RemoteTrimCandidates(ice);
        LogCandidates(log, ice);
    }
    RemoteMessage msg(RemoteInterface::UMedia, remote_mt::MediaInitializeComplete);
    AddIds(&msg);
    RemoteWriteChannels(&msg, msg.Root(), local, mediaType, true, log, remoteServicesLogFlag);
    Send(&msg, "RemoteServicesUMedia::MediaInitializeComplete:");
    if (local) {
        local->Destroy();
        delete local;
    }
}

void RemoteServicesUMedia::MediaConnectResult(IMedia* m, const char* error)
{
    RemoteMessage msg(RemoteInterface::UMedia, remote_mt::MediaConnectResult);
    RemoteWrite(&msg, msg.Root(), RemoteConnectResult{{id, callId}, error ? remoteMediaFailed : remoteMediaConnected, error});
    Send(&msg, "RemoteServicesUMedia::MediaConnectResult:");
    // What the channel's encoders sent before the transport was up never arrived: the peer's
    // first picture is the next key frame.
    if (!error && channel && channelInitialized) MediaIoEventRecv(channel, MEDIA_EVENT_FIR, nullptr);
}

void RemoteServicesUMedia::MediaEventReceived(IMedia* m, unsigned type, void* data)
{
    // Key-frame requests and losses also reach the stream's channel, as its RTP does; the sent
    // key frame's sequence numbers are for the channel's encoder only, not the client's.
    if (channel && channelInitialized) MediaIoEventRecv(channel, type, data);
    if (type == MEDIA_EVENT_KEY_FRAME_SEQUENCES) return;
    const RemoteMediaEventRecord record(type, data);
    RemoteMediaEvent e{{id, callId}, (int)type, mediaType == MediaType::Audio ? "audio" : "video"};
    const MediaChannelError* error = record.Error();
    if (type == CHANNEL_MEDIA_ERROR && error) {
        e.hasCode = true;
        e.code = (unsigned)error->code;
        e.errorText = error->errorText;
    }
    // An error event without its record is not reported.
    if (type == CHANNEL_MEDIA_ERROR && !error) return;
    RemoteMessage msg(RemoteInterface::UMedia, remote_mt::MediaEventReceived);
    RemoteWrite(&msg, msg.Root(), e);
    Send(&msg, "RemoteServicesUMedia::MediaEventReceived:");
}

void RemoteServicesUMedia::RecordingStopped(IMedia* m, const char* error)
{
    RemoteMessage msg(RemoteInterface::UMedia, remote_mt::RecordingStopped);
    RemoteWrite(&msg, msg.Root(), RemoteRecordingStopped{error, {id, callId}});
    Send(&msg, "RemoteServicesUMedia::RecordingStopped:");
}

void RemoteServicesUMedia::RecordingStarted(IMedia* m)
{
    RemoteMessage msg(RemoteInterface::UMedia, remote_mt::RecordingStarted);
    AddIds(&msg);
    Send(&msg, "RemoteServicesUMedia::RecordingStarted:");
}

void RemoteServicesUMedia::MediaCloseComplete(IMedia* m)
{
    if (connection) {
        RemoteMessage msg(RemoteInterface::UMedia, remote_mt::MediaCloseComplete);
        AddIds(&msg);
        Send(&msg, "RemoteServicesUMedia::MediaCloseComplete:");
    }
    if (m == media) {
        media = nullptr;
        delete m;
    }
    else {
        for (ClosingMedia* c = closingMedia.first; c; c = c->next) {
            if (c->media != m) continue;
            delete c;
            delete m;
            break;
        }
    }
    CheckDelete();
}

void RemoteServicesUMedia::MediaRtpRecvResult(IMedia* m, const byte* data, int len, u32 timestamp,
                                              i16 sequenceDifference, bool marker)
{
    if (channel && channelInitialized && len >= 0) channel->RtpRecv(data, (size_t)len, timestamp, sequenceDifference, marker);
}

int RemoteServicesUMedia::AvailableAudioCoder(int index)
{
    return ::AvailableAudioCoder(index);
}

int RemoteServicesUMedia::AvailableVideoCoder(int index)
{
    return ::AvailableVideoCoder(index);
}

int RemoteServicesUMedia::AvailableAppSharingCoder(int index)
{
    return ::AvailableAppSharingCoder(index);
}

int RemoteServicesUMedia::AvailableAudioCoders()
{
    return ::AvailableAudioCoders();
}

int RemoteServicesUMedia::AvailableVideoCoders()
{
    return ::AvailableVideoCoders();
}

int RemoteServicesUMedia::AvailableAppSharingCoders()
{
    return ::AvailableAppSharingCoders();
}

void RemoteServicesUMedia::MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker)
{
    if (media) media->RtpSend(data, (int)len, timestamp, 0, flag, marker);
}

void RemoteServicesUMedia::MediaIoRtpSend(const byte* data, size_t len, u32 timestamp, bool flag, bool marker)
{
    MediaIoRtpSend(data, len, timestamp, flag ? 1 : 0, marker);
}

void RemoteServicesUMedia::MediaIoRtpForward(const u8* data, size_t len, u32 timestamp, int sequenceGap, bool marker)
{
    if (media) media->RtpForward(data, (int)len, timestamp, (i16)sequenceGap, marker);
}

void RemoteServicesUMedia::MediaIoRtcpSend(const u8* data, size_t len)
{
    if (media) media->RtcpSend(data, (int)len);
}

void RemoteServicesUMedia::MediaIoFullIntraRequest()
{
    if (media) media->RequestKeyFrame();
}

void RemoteServicesUMedia::MediaIoError(int code, const char* text)
{
    // The client hears of it as of its media's own errors.
    MediaEventReceived(media, CHANNEL_MEDIA_ERROR,
                       new MediaChannelError(code, text, mediaType == MediaType::Audio ? "Audio" : "Video"));
}

bool RemoteServicesUMedia::SetMediaIoChannel(IMediaIoChannel* c, int type)
{
    // The channel held is recorded by its device executor, whose close is the only way to it: a
    // further one (of the other kind, as the media was retyped) is refused rather than the held
    // one freed behind its record.
    if (channel && channel != c) {
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUMedia(%p)::SetMediaIoChannel refused mediaIoChannel=%p, holding %p", (void*)this,
                          (void*)c, (void*)channel);
        return false;
    }
    channel = c;
    channelType = type;
    channelInitialized = false;
    return true;
}

void RemoteServicesUMedia::MediaIoChannelInitialized(IMediaIoChannel* c)
{
    if (c == channel) channelInitialized = true;
}

void RemoteServicesUMedia::CloseMediaIoChannel(IMediaIoChannel* c)
{
    if (!c || c != channel) return;
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesUMedia(%p)::CloseMediaIoChannel mediaIoChannel=%p,%p closing=%p mediaType=%d",
                      (void*)this, (void*)c, (void*)channel, (void*)closingChannel, ToInt(mediaType));
    channelInitialized = false;
    c->Close();
    // The channel's own kind decides, not the media type an "Initialize" may have changed.
    if (channelType == 0) {
        MediaIoCloseComplete(c);
        return;
    }
    closingChannel = c;
    channel = nullptr;
}

void RemoteServicesUMedia::MediaIoCloseComplete(IMediaIoChannel* c)
{
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesUMedia(%p)::MediaIoCloseComplete del=%d media=%p,%p,%p ch=%p,%p mediaType=%s",
                      (void*)this, deleted, (void*)media, (void*)closingMedia.first, (void*)c, (void*)channel,
                      (void*)closingChannel, mediaType == MediaType::Audio ? "audio" : "video");
    if (c && c == channel) channel = nullptr;
    else if (c && c == closingChannel) closingChannel = nullptr;
    else return;
    delete c;
    CheckDelete();
}

void RemoteServicesUMedia::Delete()
{
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesUMedia(%p)::Delete del=%d media=%p,%p mediaIoChannel=%p,%p mediaType=%d",
                      (void*)this, deleted, (void*)media, (void*)closingMedia.first, (void*)channel,
                      (void*)closingChannel, ToInt(mediaType));
    if (deleted) return;
    deleted = true;
    CheckDelete();
}

void RemoteServicesUMedia::RemoteServerConnected(URemoteServicesConnection* c)
{
    connection = c;
    if (!c && media && !media->IsClosed()) media->Close();
}

void RemoteServicesUMedia::RemoteServerDisconnected()
{
    connection = nullptr;
    deleted = true;
    if (media && !media->IsClosed()) media->Close();
    CheckDelete();
}

void RemoteServicesUMedia::CheckDelete()
{
    if (deleted && !media && !closingMedia.first && !channel && !closingChannel) delete this;
}
